#pragma once
// The SSTP grammar of the server: reading one request, answering it, the script cleaning, the
// cookie store, the black list and the request log. No windows.h: the transport (sockets, window
// messages), the message pump and the main window reach it through the virtual hooks and events
// below, so the whole grammar also builds natively for the sanitizers and the fuzzer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "balloonscript/scriptorigin.h"
#include "foundation/tstringlistex.h"
#include "net/sstprequest.h"

using tnotifyevent = std::function<void(void* sender)>;
// The request in hand and its flags: 1 "nodescript" (SEND) or "substitute" (COMMUNICATE), 2
// "notranslate" (SEND).
using tsstprequestflagsevent = std::function<void(const tsstprequest& request, int32_t flags)>;
using tsstprequestevent = std::function<void(const tsstprequest& request)>;

class tsstpgrammar {
public:
    // Option flag values.
    static constexpr int32_t FlagNoDescript = 1;
    static constexpr int32_t FlagNoTranslate = 2;
    // A request of this many bytes or more is refused over TCP.
    static constexpr size_t RequestLimit = 16384;
    // Caps of the cookie store: per peer, in total, and the length of a name and of a value.
    static constexpr int CookiesPerPeer = 64;
    static constexpr int CookiesTotal = 4096;
    static constexpr size_t CookieNameLimit = 128;
    static constexpr size_t CookieValueLimit = 1024;
    // The longest a SEND waits for its choice, whatever the script does.
    static constexpr uint32_t DefaultChoiceWaitLimitMs = 300000;

    // `programfolder` holds "sstpcookies.lst" and "sstpblack.lst", `logfolder` "sstp.log"; both
    // end with their separator. Empty folders: nothing is read or written (tests).
    tsstpgrammar(std::string programfolder = std::string(), std::string logfolder = std::string());
    virtual ~tsstpgrammar();
    tsstpgrammar(const tsstpgrammar&) = delete;
    tsstpgrammar& operator=(const tsstpgrammar&) = delete;

    // Parses and answers one request. Mode 0 (TCP): the reply is sent on the socket and the
    // socket closed, through the hooks, and the reply is also returned; mode 1 (direct): the reply
    // is returned and no socket is used.
    std::string HandleRequest(const tstringlistex& lines, intptr_t socket, int mode);
    // Removes the tags a sender may not use; works on the interpreter's own tokens.
    static std::string SanitizeScript(const std::string& script);
    // The tokens the interpreter runs, each tag without its arguments.
    static std::vector<std::string> ScriptTokens(const std::string& script);
    // True when the (cleaned) script shows a choice: a "\q" token outside any argument.
    static bool ScriptAwaitsChoice(const std::string& script);
    // Splits a request text at CR LF; a last piece without CR LF is dropped, a text without any
    // CR LF is one line.
    static void SplitRequestLines(const std::string& text, tstringlistex& lines);

    void ClearRequest();
    // Whether `address` is this machine's own (a direct request is served as from there).
    static bool IsLocalPeer(const std::string& address) { return tsstprequest::IsLocalPeer(address); }
    // Whether the peer in hand is this machine, and the origin its scripts play with.
    bool PeerIsLocal() const { return IsLocalPeer(peeraddress); }
    tscriptorigin PeerOrigin() const { return PeerIsLocal() ? tscriptorigin::localsstp : tscriptorigin::remotesstp; }
    void BlackListPeer();
    bool BlackListed(const std::string& address) const;
    std::string FindCookie(const std::string& name) const;
    bool StoreCookie(const std::string& name, const std::string& value);
    // Keeps the last `loglimit` lines of "sstp.log".
    void TrimLog();
    // "stamp,peer,method,detail".
    static std::string LogLine(const std::string& stamp, const std::string& peer, const std::string& method,
                               const std::string& detail);
    // The stamp of a log line: the short date, the time and the weekday tag, from the clock.
    virtual std::string LogStamp() const;

    // Events the owner binds.
    tnotifyevent ondisconnect;
    tsstprequestflagsevent oncommunicate;
    tsstprequestevent ongive;
    tsstprequestflagsevent onreceived;
    tnotifyevent onaccept;
    tsstprequestevent onnotify;
    // Asked while a SEND waits for its choice: true once the choice cannot come any more (the
    // script ended, was dropped or replaced without reaching a choice, or the program quits).
    std::function<bool()> choicegone;

    // Kept from the requests beyond their end (filled by the grammar, read by the owner). A
    // COMMUNICATE with "Port" leaves where the talk goes back; the window of a direct request or
    // of "HWnd" hears the reply and the script's messages.
    std::string communicatereplyaddress, communicatereplyport;
    uintptr_t replywindow = 0;
    // The named scripts of the last request's "Entry" headers, which choices and jumps play later.
    tstringlistex entrylist;
    // The origin of the request that filled the entry list: its scripts are that sender's text
    // whoever plays them later (a choice, a jump, the install and headline flows), and keep its
    // rights, not those of the peer in hand by then.
    tscriptorigin entryorigin = tscriptorigin::remotesstp;
    // The SEND in hand waits for its choice.
    bool awaitschoice = false;

    // Written by the owner.
    std::string notifyanswer;
    std::string choiceresult;
    std::string versiontext;
    std::string firstname, secondname;
    bool allowunspecifiedsend = true;
    bool busy = false;
    unsigned codepage = 0;
    uint32_t choicewaitlimitms = DefaultChoiceWaitLimitMs;

    // The server's own state.
    bool quiet = false;
    bool waiting = false;
    bool accepting = false;
    bool inservice = false;
    intptr_t client = -1;
    int32_t timeoutcount = 0;
    std::string peeraddress;
    int32_t loglimit = 512;
    bool localenabled = true;
    bool remoteenabled = true;
    tstringlistex cookielist;
    tstringlistex blacklist;

    const std::string& ProgramFolder() const { return programfolder_; }
    const std::string& LogFolder() const { return logfolder_; }

protected:
    // The transport of mode 0. SendReply and CloseClient act on the socket; ClientInService tells
    // whether the socket is still the client being served (a peer may close while a SEND waits).
    // The hooks to the sockets and the main window are pure: the server (net/sstpserver.h) gives
    // each; tests stand in through tests/net/sstpgrammarstandin.h.
    virtual void SendReply(intptr_t socket, const std::string& reply) = 0;
    virtual void CloseClient(intptr_t socket) = 0;
    virtual bool ClientInService(intptr_t socket) const;
    // Whether the main window shows (a SEND to an invisible window is refused).
    virtual bool MainWindowVisible() const = 0;
    // One step of the choice wait: the pending window messages once, then 1 ms of sleep.
    virtual void WaitStep() = 0;
    // Appends one line to "sstp.log"; a failed write drops the line.
    virtual void AppendLogLine(const std::string& line);
    // Writes the cookie and black lists (whole files through a temporary name).
    void SaveCookies() const;
    void SaveBlackList() const;
    void LoadLists();

    std::string programfolder_;
    std::string logfolder_;

private:
    // The request's line in "sstp.log": its method and detail; no line while `method` is empty.
    struct trequestlog {
        std::string method;
        std::string detail;
    };
    // One method: the request line begins with `name`. A local-only method is no method at all to
    // any other peer: 400 and no log line.
    struct tmethodrow {
        const char* name;
        bool localonly;
        std::string (tsstpgrammar::*handle)(const tstringlistex& lines, intptr_t socket, int mode,
                                            const std::string& prefix, tsstprequest& request, trequestlog& log);
    };
    static const tmethodrow kMethods[];

    std::string HandleMethod(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                             tsstprequest& request, trequestlog& log);
    std::string HandleCommunicate(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                                  tsstprequest& request, trequestlog& log);
    std::string HandleNotify(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                             tsstprequest& request, trequestlog& log);
    std::string HandleGive(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                           tsstprequest& request, trequestlog& log);
    std::string HandleExecute(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                              tsstprequest& request, trequestlog& log);
    std::string HandleSend(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                           tsstprequest& request, trequestlog& log);
    std::string WaitForChoice(intptr_t socket, int mode, const std::string& prefix);
    std::string Decode(const std::string& text) const;

    std::string charset_;
    std::string command_;
    std::string ifghost_;
};
