#pragma once
// Fetches one file with an HTTP/1.0 GET, directly or through a proxy, into a target file, and
// logs every exchange in "http.log". One download at a time: Start, then Wait (which pumps the
// window messages until the connection has closed); the owner counts `timeoutcount` down once a
// second and calls Abort when it runs out. Everything runs on the GUI thread, driven by the TCP
// client's window notifications; only the server's name is looked up apart, inside the wait, so
// the deadline and the time-out count the lookup too.
//
// What reaches the target file: nothing until a success status (200-206) has been read; from
// then on every byte of the body, written as it arrives. Any other status ends the download as
// soon as its header is complete: the connection is closed there, its body never read. A download that ends in any other way
// (another status, a body shorter or longer than its "Content-Length", a body past `bodylimit`,
// a write that failed, an abort, the deadline) deletes the file it created, so a target file that
// exists after a failed download was never touched by it.
//
// Every download is bounded: the body ends at its "Content-Length" (the connection is closed
// there, whether the server closes it or not), a body without one at `bodylimit`, and the whole
// download at `deadlinems` after its start (for Fetch, after the first start: the redirections
// share it), however steadily bytes arrive. The owner's
// `timeoutcount` only catches a download that makes no progress.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tstringlistex.h"

class ttcpipclient;
class tcustomwsocket;

class thttpdownloader {
public:
    enum State : uint8_t { idle = 0, connecting = 1, requestsent = 2, receiving = 3 };
    // Set at the start, at the connection and at every read.
    static constexpr int32_t TimeoutSeconds = 20;
    // A response header longer than this ends the download (no response).
    static constexpr size_t HeaderLimit = 65536;
    // Fetch follows at most this many "302" answers for one file.
    static constexpr int RedirectLimit = 5;
    // The bounds a download has unless its owner sets others for the use in hand.
    static constexpr int64_t DefaultBodyLimit = int64_t(64) << 20;
    static constexpr uint32_t DefaultDeadlineMs = 10 * 60 * 1000;

    // `logfolder` (with its trailing "\") receives "http.log", which is deleted here; empty: the
    // program's log folder.
    explicit thttpdownloader(std::string logfolder = std::string());
    ~thttpdownloader();
    thttpdownloader(const thttpdownloader&) = delete;
    thttpdownloader& operator=(const thttpdownloader&) = delete;

    // Starts the download of `host` + `path`. False when host or path is empty or the
    // connection could not even be begun (the close steps, with "No Route.", have then run).
    bool Start();
    // Pumps the window messages until the download has ended. It also ends (aborting the
    // download) when `quitting` says so or WM_QUIT arrives (which is posted again for the main
    // loop); without a `quitting`, the application's own quitting state is asked.
    void Wait(const std::function<bool()>& quitting = nullptr);
    // Ends the download in hand: the connection is closed (its close steps run), the state is
    // idle, success off, and the target file this download created is deleted.
    void Abort();
    // Start and Wait, again after each "302" (at most RedirectLimit times) while the next
    // download starts; all of them share one deadline, counted from the first start. `started`
    // runs after each start (the owner starts its time-out there).
    // True when the last download succeeded.
    bool Fetch(const std::function<void()>& started = nullptr, const std::function<bool()>& quitting = nullptr);

    // A TCP client is allocated for the download in hand.
    bool ClientExists() const { return client_ != nullptr; }
    // The path of "http.log".
    const std::string& LogPath() const { return logpath_; }

    std::function<void(thttpdownloader&)> ondata;        // bytes arrived
    std::function<void(thttpdownloader&)> onconnect;     // connected, request sent
    std::function<void(thttpdownloader&)> ondisconnect;  // ended; success and status are known

    bool nocache = false;      // send "Pragma: no-cache"
    std::string referer;       // empty: "http://" + host + path
    std::string useragent;
    int32_t timeoutcount = TimeoutSeconds;
    // The most body bytes a download takes: a longer body, or a declared "Content-Length" above
    // it, ends the download as a failure (`overlong`).
    int64_t bodylimit = DefaultBodyLimit;
    // Milliseconds from the start after which the download is aborted as a failure (`expired`),
    // counted by Wait and at every read.
    uint32_t deadlinems = DefaultDeadlineMs;
    // The server, optionally followed by ":" and its port (kept in the proxy request line and
    // the default Referer, never sent in "Host: ").
    std::string host;
    std::string port = "80";   // the port connected to (the proxy's when a proxy is used)
    std::string proxyhost;     // empty: direct
    std::string proxyusername, proxypassword;
    std::string path;          // absolute, beginning with "/"
    std::string targetfile;    // empty: the body is not kept
    std::string finalfile;     // for the owner; not used here

    tstringlistex requestlines;   // as sent, without CR LF; no proxy credentials
    tstringlistex responselines;  // status line and header lines
    bool headercomplete = false;
    uint8_t state = idle;
    bool bodystarted = false;
    bool success = false;
    // A success status whose body ended short of its "Content-Length".
    bool truncated = false;
    // A success status whose body went past its "Content-Length" or past `bodylimit`.
    bool overlong = false;
    // The download ran into its deadline.
    bool expired = false;
    std::string status = "000";  // "000" until a response header arrived
    // The last wait ended because the program quits (WM_QUIT arrived or `quitting` said so);
    // cleared by the next start.
    bool quitseen = false;
    // The bytes received and not yet written (only before the header ends or without a target).
    std::string pendingdata;

    // The parts of an absolute address ("http://host:port/path"); an address without a path
    // gives "/".
    struct taddress {
        std::string host, port, path;
    };
    static taddress ParseLocation(const std::string& location);

private:
    void Connected();
    void Read();
    void Consume(const std::string& bytes);
    void Closed();
    void Reap();
    void Failed();
    // The body ended at its "Content-Length": closes the connection, unless more bytes wait.
    void BodyComplete();
    bool PastDeadline() const;
    void Retire();
    // Appends the text (whole lines with their CR LF) to "http.log"; a failed write drops it.
    void Log(const std::string& text);
    // Writes what waits in the write buffer to the target file.
    bool FlushBody();
    void CloseTarget();
    void DeleteCreatedTarget();

    std::string logpath_;
    std::unique_ptr<ttcpipclient> client_;
    // Clients whose own handlers may still be on the stack: freed once no handler of a client
    // runs (at the next start, at the end of a wait, after an abort) or with the downloader.
    std::vector<std::unique_ptr<ttcpipclient>> retired_;
    int depth_ = 0;
    // The open target file (a system file handle; null when none).
    void* file_ = nullptr;
    // The target file was created by this download (and may be deleted by it).
    bool created_ = false;
    bool writefailed_ = false;
    bool closed_ = true;
    bool statusseen_ = false;
    size_t headerscan_ = 0;
    int64_t contentlength_ = -1;
    int64_t bodybytes_ = 0;
    // The tick count at the start of the download in hand.
    uint32_t starttick_ = 0;
    // Body bytes not yet written: written in chunks, and at the end.
    std::string writebuffer_;
    static constexpr size_t ReadSize = 65536;
    static constexpr size_t ReadBound = 1 << 20;
    static constexpr size_t WriteChunk = 262144;
};
