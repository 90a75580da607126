#pragma once
// One SSTP request as the grammar read it, handed whole to the owner's events. It lasts as long as
// the request is served: what must outlive it (the entry list and its origin, the address a talk
// goes back to, the reply window) the grammar keeps, copied from here.
#include <string>

#include "balloonscript/scriptorigin.h"
#include "foundation/tstringlistex.h"

struct tsstprequest {
    // The address of this machine; a direct request is served as from there.
    static constexpr const char* LocalPeer = "127.0.0.1";
    // Whether `address` is this machine's own.
    static bool IsLocalPeer(const std::string& address) { return address == LocalPeer; }

    // The peer that sent the request.
    std::string peeraddress;
    // The values of its headers, decoded where the method uses them.
    std::string Sender, Event, Script, Sentence, Surface, Document, Songname;
    std::string Reference[8];
    // The named scripts of its "Entry" headers, cleaned: names and scripts alternate.
    tstringlistex entries;

    bool PeerIsLocal() const { return IsLocalPeer(peeraddress); }
    // The origin the request's scripts play with.
    tscriptorigin PeerOrigin() const { return PeerIsLocal() ? tscriptorigin::localsstp : tscriptorigin::remotesstp; }
};
