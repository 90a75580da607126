// The main window's SSTP side: direct SSTP by WM_COPYDATA 9801, the handlers of the server's
// events, the connection time-out and quiet mode, and the named scripts of "Entry" headers.
#include "host/mainform/mainformsstp.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "foundation/systemhelpers.h"
#include "foundation/textcodes.h"
#include "foundation/texthelpers.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/mainformheadlinesite.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/mainform/mainformstage.h"
#include "host/dialogs/versiondialogs.h"
#include "net/sstpserver.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The dwData tag that a WM_COPYDATA must carry for WMCopyData to treat it as a direct SSTP
// request; any other copy data gets 0.
constexpr ULONG_PTR kSstpCopyData = 9801;
// A direct request larger than this is not read.
constexpr DWORD kDirectRequestLimit = 1 << 20;

const char kNameWord[] = "\x96\xbc\x91\x4f";           // "名前"
const char kRememberWord[] = "\x8a\x6f\x82\xa6\x82\xc4";  // "覚えて"

}  // namespace

void tmainformsstp::SetServerBusy(bool busy)
{
    // The server is kept busy while a goodbye plays, whatever the caller passes. WatchGoodbye runs
    // after every call.
    if (form_.sstp())
        form_.sstp()->busy = busy || form_.GoodbyePlaying();
    form_.WatchGoodbye();
}

bool tmainformsstp::SstpWaitingForChoice()
{
    // Without a server there is never a wait, so the player does not block on a choice.
    return form_.sstp() && form_.sstp()->waiting;
}

std::string tmainformsstp::SstpChoiceResult()
{
    return form_.sstp() ? form_.sstp()->choiceresult : std::string();
}

void tmainformsstp::SetSstpChoiceResult(const std::string& result)
{
    if (form_.sstp())
        form_.sstp()->choiceresult = result;
}

void tmainformsstp::EndSstpChoiceWait()
{
    if (form_.sstp())
        form_.sstp()->waiting = false;
}

std::string tmainformsstp::FindSstpEntry(const std::string& key)
{
    return form_.FindSstpEntry(key);
}

tscriptorigin tmainformsstp::SstpEntryOrigin()
{
    return form_.SstpEntryOrigin();
}

void tmainformsstp::PostReplyMessage(int message, int wparam, int lparam)
{
    // With no server, no reply window, or a handle that no longer names a window, nothing is
    // posted.
    if (!form_.sstp() || !form_.sstp()->replywindow)
        return;
    const HWND window = reinterpret_cast<HWND>(form_.sstp()->replywindow);
    if (IsWindow(window))
        PostMessageA(window, static_cast<UINT>(message), static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
}

tmainformsstp::tmainformsstp(Tmainform& form) : form_(form) {}

tmainformsstp::~tmainformsstp()
{
    // The sweep timer is stopped first so that it cannot fire into an object being destroyed. The
    // handlers are cleared before the clients are freed, so no callback can reach this object
    // afterwards.
    sweeptimer_.SetEnabled(false);
    // Clients still connecting when the program ends are dropped without a word to anyone.
    for (auto& talk : talks_) {
        talk->client->OnConnect = nullptr;
        talk->client->OnDisconnect = nullptr;
        talk->client->OnError = nullptr;
    }
    talks_.clear();
}

void tmainformsstp::CommunicateByTcp(const std::string& request)
{
    // Finished and expired talks are freed first, so they do not count against MaxTalks below.
    SweepTalks();
    if (!form_.sstp())
        return;
    const std::string address = form_.sstp()->communicatereplyaddress;
    const std::string port = form_.sstp()->communicatereplyport;
    // The address is the peer's own, in dots: no name is ever looked up.
    if (address.empty() || inet_addr(address.c_str()) == INADDR_NONE)
        return;
    // The port must be one to five decimal digits, and the range test then rejects 0 and anything
    // above 65535. For example, "80" passes, "99999" fails, and "08" becomes 8, which is sent on
    // as "8".
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return;
    const long number = std::strtol(port.c_str(), nullptr, 10);
    if (number < 1 || number > 65535)
        return;
    // Once MaxTalks (8) clients are held, a new request is dropped, not queued.
    if (talks_.size() >= MaxTalks)
        return;

    auto talk = std::make_unique<ttalk>();
    // The ttalk itself lives on the heap, so this pointer stays valid after the unique_ptr is
    // moved into talks_; the handlers capture it.
    ttalk* const t = talk.get();
    t->client = std::make_unique<ttcpipclient>();
    t->started = GetTickCount();
    ttcpipclient& client = *t->client;
    client.host = address;
    client.port = std::to_string(number);
    // The request is captured by value so that it outlives this call. The client sends it once it
    // connects and then disconnects without reading anything.
    client.OnConnect = [request](ttcpipclient& c, SOCKET) {
        c.SendText(request);
        c.Disconnect();
    };
    // The client is freed by the sweep, never here inside its own handler.
    client.OnDisconnect = [this, t](ttcpipclient&, SOCKET) { FinishTalk(*t); };
    client.OnError = [this, t](tcustomwsocket&, int, const std::string&) { FinishTalk(*t); };
    // If Connect fails at once, the handlers are cleared and the talk is destroyed when this
    // function returns, so no callback is left holding t.
    if (!client.Connect()) {
        client.OnConnect = nullptr;
        client.OnDisconnect = nullptr;
        client.OnError = nullptr;
        return;
    }
    talks_.push_back(std::move(talk));
    // The sweep polls at most once a second, or more often when the time-out is shorter. With 5000
    // ms the interval is 1000, so an expired talk is freed within about a second of its time-out.
    sweeptimer_.OnTimer = [this](TTimer&) { SweepTalks(); };
    sweeptimer_.SetInterval(std::min<uint32_t>(1000, talktimeoutms));
    sweeptimer_.SetEnabled(true);
}

void tmainformsstp::FinishTalk(ttalk& talk)
{
    // Only a mark: deleting the client here would destroy it while its own OnDisconnect or OnError
    // is still running.
    talk.finished = true;
    // Freed at the next tick, out of the client's handler.
    sweeptimer_.SetInterval(10);
    sweeptimer_.SetEnabled(true);
}

void tmainformsstp::SweepTalks()
{
    const uint32_t now = GetTickCount();
    for (size_t i = 0; i < talks_.size();) {
        ttalk& talk = *talks_[i];
        // The unsigned subtraction stays right across the tick count's wrap: a talk started at
        // 0xFFFFF000 is 0x2000 ms old at 0x1000.
        if (talk.finished || now - talk.started >= talktimeoutms) {
            // The handlers are cleared before the erase, so a client torn down in the middle of a
            // connection cannot call FinishTalk with a freed ttalk.
            talk.client->OnConnect = nullptr;
            talk.client->OnDisconnect = nullptr;
            talk.client->OnError = nullptr;
            // i is not advanced after an erase, because the next talk has moved into slot i.
            talks_.erase(talks_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // The timer runs only while talks are held. Otherwise the 10 ms interval set by FinishTalk
    // returns to the normal poll.
    if (talks_.empty()) {
        sweeptimer_.SetEnabled(false);
    } else {
        sweeptimer_.SetInterval(std::min<uint32_t>(1000, talktimeoutms));
        sweeptimer_.SetEnabled(true);
    }
}

void Tmainform::BindSstp()
{
    // sstp_ points to the server that Own creates from the program folder; each server callback
    // below is routed to the matching sstp handler of the form.
    sstp_ = &Own<tsstpserver>(programfolder_);
    sstp_->onaccept = [this](void*) { sstpaccept(); };
    sstp_->ondisconnect = [this](void*) { sstpdisconnect(); };
    sstp_->onreceived = [this](const tsstprequest& request, int32_t flags) { sstpreceived(request, flags); };
    sstp_->onnotify = [this](const tsstprequest& request) { sstpnotify(request); };
    sstp_->oncommunicate = [this](const tsstprequest& request, int32_t flags) { sstpcommunicate(request, flags); };
    sstp_->ongive = [this](const tsstprequest& request) { sstpgive(request); };
    // The choice cannot come once the script stopped playing without one, or the program ends.
    sstp_->choicegone = [this] {
        return player_->playerstate == tscriptplayer::idle || player_->closingflag || stage_->Quitting();
    };
    servertimeouttimer_->OnTimer = [this](TTimer&) { servertimeouttimerTimer(); };
    sstprestoretimer_->OnTimer = [this](TTimer&) { sstprestoretimerTimer(); };
}

void Tmainform::HandSstpValues()
{
    // Requests are converted to the language's code page.
    sstp_->codepage = static_cast<unsigned>(codepage_);
    sstp_->mainwindow = Handle();
    sstp_->firstname = ghost().sakuraname;
    sstp_->secondname = ghost().keroname;
    sstp_->allowunspecifiedsend = sstpallowunspecifiedsend_;
    // EXECUTE GetVersion answers the about box's phase.
    sstp_->versiontext = versiondialog().phasevalue;
}

void Tmainform::serverstarttimerTimer()
{
    // The values are handed over again at every try, so a name or code page that changes before
    // the server listens is picked up.
    HandSstpValues();
    // The timer stops once the server listens. A port still held (by a copy of the program that is
    // ending, say) is tried again at the next tick, so that the host answers once it is free.
    if (sstp_->StartServer())
        serverstarttimer_->SetEnabled(false);
}

void Tmainform::sstpaccept()
{
    // Accept starts the connection time-out and disconnect stops it, so this timer runs only while
    // a client is connected.
    servertimeouttimer_->SetEnabled(true);
}

void Tmainform::sstpdisconnect()
{
    servertimeouttimer_->SetEnabled(false);
}

void Tmainform::servertimeouttimerTimer()
{
    // Each tick counts one down. While a choice is awaited the time-out never fires, however low
    // the count goes; otherwise a count of 3 fires it on the third tick.
    sstp_->timeoutcount -= 1;
    if (!sstp_->awaitschoice && sstp_->timeoutcount <= 0) {
        sstp_->RequestTimeout();
        servertimeouttimer_->SetEnabled(false);
    }
}

void Tmainform::sstprestoretimerTimer()
{
    // One-shot: quiet mode ends at the first tick, and the timer is then stopped.
    sstprestoretimer_->SetEnabled(false);
    sstp_->quiet = false;
}

bool Tmainform::SstpQuiet() const
{
    // With no server the host is never quiet.
    return sstp_ && sstp_->quiet;
}

bool Tmainform::SstpBusy() const
{
    const tscriptplayer& p = *player_;
    // Busy while the network or a modal dialog holds the player, while the player is in any state
    // other than idle or playing, while a choice is awaited, while a request is in hand, or while
    // a goodbye plays. WMCopyData refuses direct requests at these times.
    return p.networkbusy || p.modalbusy || (p.playerstate != tscriptplayer::idle && p.playerstate != tscriptplayer::playing) ||
           sstp_->waiting || sstp_->inhand || GoodbyePlaying();
}

void Tmainform::sstpreceived(const tsstprequest& request, int32_t flags)
{
    sstpreceived(request, flags, request.PeerOrigin());
}

void Tmainform::sstpreceived(const tsstprequest& request, int32_t flags, tscriptorigin origin)
{
    // Disabling and then enabling restarts the quiet timer, so each request that arrives while
    // quiet puts off the end of quiet mode again.
    if (sstp_->quiet) {
        sstprestoretimer_->SetEnabled(false);
        sstprestoretimer_->SetEnabled(true);
    }
    // A minimized host does not play sent scripts.
    if (minimized()) {
        // Dropped; a SEND waiting for its choice hears "timeout" at once.
        if (sstp_->awaitschoice)
            sstp_->choiceresult = "timeout";
        return;
    }
    player_->sendermark = (flags & tsstpgrammar::FlagNoDescript)
                              ? std::string("nodescript")
                              : "from " + request.Sender + " (" + request.peeraddress + ")";
    PlaySentScript(request.Script, origin, (flags & tsstpgrammar::FlagNoTranslate) != 0);
    // A SEND whose script went idle without a choice, and that still has no result, is answered
    // "timeout" instead of being left to wait.
    if (sstp_->awaitschoice && player_->playerstate == tscriptplayer::idle && sstp_->choiceresult.empty())
        sstp_->choiceresult = "timeout";
}

void Tmainform::sstpnotify(const tsstprequest& sent)
{
    const bool local = sent.PeerIsLocal();
    // Sender gets a " (local)" or " (external)" suffix and SecurityLevel the matching word, both
    // decided by the peer. Only the non-empty references among the eight are passed on.
    teventrequest request(sent.Event);
    request.Header("Sender", sent.Sender + (local ? " (local)" : " (external)"));
    request.Header("SecurityLevel", local ? "local" : "external");
    for (int n = 0; n < 8; ++n)
        if (!sent.Reference[n].empty())
            request.Reference(n, sent.Reference[n]);
    const std::string answer = AskEvent(request);
    const tscriptorigin origin = sent.PeerOrigin();
    // The expanded answer is kept on the server for the reply, while the unexpanded script is what
    // plays.
    sstp_->notifyanswer = stage_->ExpandVariables(answer);
    PlayScript(answer, origin);
}

void Tmainform::sstpcommunicate(const tsstprequest& request, int32_t)
{
    // A hidden host neither answers nor learns.
    if (!Visible())
        return;
    std::string sentence = request.Sentence;
    const std::string sender = request.Sender;
    // atoi gives 0 when the field that NthControlAField returns for 2 is absent or not a number.
    const int age = std::atoi(NthControlAField(sentence, 2).c_str());
    // A sentence containing both kNameWord and kRememberWord arms name teaching. The next sentence
    // is then taken whole as the user's name and is replaced by "[#set username]" before the
    // shiori host sees it.
    if (PosIgnoreCase(kNameWord, sentence) > 0 && PosIgnoreCase(kRememberWord, sentence) > 0) {
        teachname_ = true;
    } else if (teachname_) {
        username_ = sentence;
        teachname_ = false;
        sentence = "[#set username]";
    }
    if (!shiorihost_)
        return;
    const std::string answer =
        shiorihost_->CommunicateSentence(sender, sentence, request.Reference, age, request.Surface);
    // The answer plays with local SSTP origin, whoever the peer is.
    PlayScript(answer, tscriptorigin::localsstp);
}

void Tmainform::sstpgive(const tsstprequest& request)
{
    if (!Visible())
        return;
    // A document takes priority over a song name, and only one of them is acted on per request.
    if (!request.Document.empty()) {
        std::string text = ConvertTextCode(request.Document, TextCodeSjis);
        // A final CRLF is added when it is missing, so the last line ends like the others before
        // the text is split into lines.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
            text += "\r\n";
        tstringlistex lines;
        CrlfTextToList(text, lines);
        CollectRecentWords(shiorihost_.get(), lines, recentwords);
    } else if (!request.Songname.empty()) {
        PlayScript(AskEvent("OnMusicPlay", {request.Songname}), tscriptorigin::localsstp);
    }
}

void Tmainform::switchblacklistingbuttonClick()
{
    // No server, an unknown peer, or a local peer means nothing is blacklisted.
    if (!sstp_ || sstp_->peeraddress.empty() || sstp_->PeerIsLocal())
        return;
    // The address is listed before the answer plays: a request arriving meanwhile changes the
    // remembered peer.
    const std::string peer = sstp_->peeraddress;
    const std::string answer = AskEvent("OnSSTPBlacklisting", {peer});
    sstp_->BlackListPeer();
    // Once cleared, a second click does nothing until a new request records a peer.
    sstp_->peeraddress.clear();
    PlayScript(answer);
}

tscriptorigin Tmainform::SstpEntryOrigin() const
{
    // Without a server, an entry counts as remote.
    return sstp_ ? sstp_->entryorigin : tscriptorigin::remotesstp;
}

std::string Tmainform::FindSstpEntry(const std::string& name) const
{
    if (!sstp_)
        return std::string();
    const tstringlistex& entries = sstp_->entrylist;
    // Names and scripts alternate: only names are compared.
    for (int32_t i = 0; i + 1 < entries.Count(); i += 2)
        if (entries[i] == name)
            return ReplaceAll(entries[i + 1], " ", "\\ ");
    return std::string();
}

LRESULT Tmainform::WMCopyData(WPARAM wparam, LPARAM lparam)
{
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    // Copy data with another tag, or copy data that arrives before the server exists, is refused
    // with 0.
    if (!data || data->dwData != kSstpCopyData || !sstp_)
        return 0;
    // A busy host refuses the request with 0; 1 is returned only once the request has been
    // handled.
    if (SstpBusy())
        return 0;
    std::string text;
    if (data->lpData && data->cbData > 0) {
        // At most 1 MiB is copied, and the text stops at the first NUL, so a request followed by a
        // NUL and trailing bytes yields just the request.
        const DWORD size = data->cbData < kDirectRequestLimit ? data->cbData : kDirectRequestLimit;
        text.assign(static_cast<const char*>(data->lpData), size);
        const size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
    }
    tstringlistex lines;
    tsstpgrammar::SplitRequestLines(text, lines);
    // wparam is handed to HandleDirect as an unsigned number, and the reply then goes to whatever
    // window replywindow names.
    const std::string reply = sstp_->HandleDirect(lines, static_cast<uintptr_t>(wparam));
    const HWND window = reinterpret_cast<HWND>(sstp_->replywindow);
    // Only a live window hears the reply, and a hung one does not hold the host.
    if (window && IsWindow(window))
        SendCopyData(window, reply);
    return 1;
}
