// The main window's place among the running hosts: its four keys in the shared memory "Sakura",
// the other ghosts listed there (the peers) and the messages to every running host.
#pragma once

#include "foundation/tstringlistex.h"

#include <windows.h>

#include <cstdint>
#include <string>

class Tmainform;

class tmainformpeers {
public:
    explicit tmainformpeers(Tmainform& form) : form_(form) {}

    // Sends the message, with a time limit, to every window of the running-instance file that is
    // a live host window other than `self`.
    static void SendToHostInstances(UINT message, WPARAM wparam, LPARAM lparam, HWND self);
    // The host's own identifier in the shared memory (MD5 text of the decimal handle).
    std::string SharedMemoryId() const;
    // Writes this host's four keys; removes the keys of hosts whose ".hwnd" is no live window.
    void RegisterInSharedMemory(bool all_keys = true);
    void UnregisterFromSharedMemory();
    // The other running ghosts from the shared memory: name + "," + handle.
    void ListPeers(tstringlistex& list);
    // The handle of the peer of that name in `peerlist`, -1 when there is none.
    intptr_t FindPeerHwnd(const std::string& name);
    // Lists the peers again and tells the module their names ("OtherGhostName").
    void NotifyOtherGhosts();
    // The peers as last listed (a script's talk to another ghost looks its window up here).
    tstringlistex peerlist;

private:
    Tmainform& form_;
};
