#include "net/sstpserver.h"

#include "core/clock.h"
#include "core/scopeexit.h"
#include "foundation/filesystem.h"
#include "foundation/texthelpers.h"
#include "foundation/timehelpers.h"
#include "foundation/tprofiler.h"

namespace {

const char kConflict[] = "SSTP/0.0 409 Conflict\r\n\r\n";
const char kBlackListed[] = "SSTP/0.0 541 Black Listed\r\n\r\n";
const char kUnavailable[] = "SSTP/0.0 503 Service Unavailable\r\n\r\n";
const char kTooLarge[] = "SSTP/1.0 400 Bad Request\r\n\r\n";
const char kTimeout[] = "SSTP/1.0 408 Request Timeout\r\n\r\n";

}  // namespace

tsstpserver::tsstpserver(const std::string& programfolder)
    : TComponent("sstp"), tsstpgrammar(programfolder, programfolder + "log\\"), listener_(new ttcpipserver())
{
    listener_->OnRead = [this](ttcpipserver&, SOCKET s) { ClientRead(s); };
    listener_->OnAccept = [this](ttcpipserver&, SOCKET s) { AcceptPeer(s); };
    listener_->OnDisconnect = [this](ttcpipserver&, SOCKET s) { ClientClosed(s); };
    addresslookup_ = std::async(std::launch::async, LookUpLocalAddress);
    settings_.reset(new tprofiler(programfolder + "profile\\sstp.txt"));
    SetPort("9801");
    localenabled = settings_->ReadBool("local.enabled", true);
    remoteenabled = settings_->ReadBool("remote.enabled", true);
    loglimit = settings_->ReadInteger("loglimit", 512);
    LoadLists();
    TrimLog();
}

tsstpserver::~tsstpserver()
{
    // The lookup needs Winsock, which the listener's end may stop.
    if (addresslookup_.valid())
        addresslookup_.wait();
    listener_->OnDisconnect = nullptr;
    listener_->Close();
    listener_.reset();
    settings_->WriteInteger("loglimit", loglimit);
    settings_->WriteBool("local.enabled", localenabled);
    settings_->WriteBool("remote.enabled", remoteenabled);
    settings_->WriteString("port", porttext_);
    // Released here, the store saves itself through a temporary file; a failure is recorded
    // for the exit path instead of thrown.
    settings_.reset();
}

const std::string& tsstpserver::LocalAddress()
{
    if (addresslookup_.valid()) {
        const tlocaladdress found = addresslookup_.get();
        if (found.error)
            listener_->SocketError(found.error);
        localaddress_ = found.address;
    }
    return localaddress_;
}

void tsstpserver::SetPort(const std::string& port)
{
    porttext_ = port;
    listener_->porttext = port;
}

bool tsstpserver::StartServer()
{
    listener_->Listen();
    return listener_->state == ttcpipserver::listening;
}

void tsstpserver::Refuse(SOCKET s, const char* line)
{
    listener_->SendText(s, line);
    listener_->CloseClient(s);
}

void tsstpserver::AcceptPeer(SOCKET s)
{
    if (accepting) {
        Refuse(s, kConflict);
        return;
    }
    const tscopeflag guard(accepting);
    const std::string address = listener_->PeerAddress(s);
    if (address.empty() || BlackListed(address))
        Refuse(s, kBlackListed);
    else if (IsLocalPeer(address) ? !localenabled : !remoteenabled)
        Refuse(s, kUnavailable);
    else if (busy || inservice || waiting || inhand)
        Refuse(s, kConflict);
    else {
        peeraddress = address;
        clientaddress_ = address;
        inservice = true;
        handling = false;
        client = static_cast<intptr_t>(s);
        timeoutcount = 2;
        receivebuffer.clear();
        if (onaccept)
            onaccept(this);
    }
}

void tsstpserver::ClientRead(SOCKET s)
{
    const std::string bytes = listener_->ReceiveText(s);
    // Bytes from a socket that is not the one in service, or after its request, are read and
    // dropped.
    if (!inservice || client != static_cast<intptr_t>(s) || handling)
        return;
    Receive(s, bytes);
}

void tsstpserver::Receive(SOCKET s, const std::string& bytes)
{
    receivebuffer += bytes;
    if (receivebuffer.size() >= RequestLimit) {
        Refuse(s, kTooLarge);
        return;
    }
    if (!EndsWith(receivebuffer, "\r\n\r\n"))
        return;
    // Another request is in hand (a direct one waiting for its choice): this one is not handled
    // inside it, where it would take over the first one's fields. And a host that became busy
    // since the connection was accepted (the goodbye of a Quit plays, a dialog is open) refuses
    // it as it refuses a peer that connects now: the Quit is not cancelled by a peer that
    // happened to connect a moment before it.
    if (inhand || busy) {
        Refuse(s, kConflict);
        return;
    }
    tstringlistex lines;
    SplitRequestLines(receivebuffer, lines);
    receivebuffer.clear();
    ClearRequest();
    const tscopeflag guard(handling);
    const tscopeflag held(inhand);
    peeraddress = clientaddress_;
    HandleRequest(lines, static_cast<intptr_t>(s), 0);
    // HandleRequest closed the connection (ClientClosed reset the service) unless it was gone.
    if (client == static_cast<intptr_t>(s)) {
        client = -1;
        inservice = false;
    }
}

std::string tsstpserver::HandleDirect(const tstringlistex& lines, uintptr_t window)
{
    ClearRequest();
    replywindow = window;
    const tscopeflag held(inhand);
    return HandleRequest(lines, -1, 1);
}

void tsstpserver::ClientClosed(SOCKET s)
{
    if (!inservice || client != static_cast<intptr_t>(s))
        return;
    receivebuffer.clear();
    client = -1;
    inservice = false;
    if (ondisconnect)
        ondisconnect(this);
}

void tsstpserver::RequestTimeout()
{
    if (!inservice || client < 0)
        return;
    const SOCKET s = static_cast<SOCKET>(client);
    listener_->SendText(s, kTimeout);
    listener_->CloseClient(s);
    receivebuffer.clear();
    client = -1;
    inservice = false;
}

std::string tsstpserver::LogStamp() const
{
    const LocalTime t = Clock().Now();
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDay = static_cast<WORD>(t.day);
    st.wDayOfWeek = static_cast<WORD>(t.day_of_week - 1);
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    char date[80] = {};
    char time[80] = {};
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date) ||
        !GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, sizeof time))
        return tsstpgrammar::LogStamp();
    return std::string(date) + " " + time + " " + WeekdayTag(t.day_of_week);
}

void tsstpserver::SendReply(intptr_t socket, const std::string& reply)
{
    listener_->SendText(static_cast<SOCKET>(socket), reply);
}

void tsstpserver::CloseClient(intptr_t socket)
{
    listener_->CloseClient(static_cast<SOCKET>(socket));
}

bool tsstpserver::MainWindowVisible() const
{
    return !mainwindow || IsWindowVisible(mainwindow);
}

void tsstpserver::WaitStep()
{
    PumpMessages();
    Sleep(1);
}
