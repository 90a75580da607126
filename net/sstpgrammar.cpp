/*
 * Serves SSTP requests. The request arrives split at CR LF. The request line picks a handler from
 * a method table, and each handler reads its headers into a tsstprequest, calls the owner's
 * callback and builds the status reply while filling a log record. HandleRequest then appends that
 * record to sstp.log and, for mode 0, sends the reply and closes the client. Cookies and the
 * blacklist are line lists kept in files in the program folder. Scripts are sanitized pass after
 * pass until a pass changes nothing, and a SEND whose script holds "\q" keeps its reply until a
 * choice result arrives, the peer leaves or time runs out.
 */
#include "net/sstpgrammar.h"

#include <cstdio>

#include "core/clock.h"
#include "core/scopeexit.h"
#include "foundation/atomicfile.h"
#include "foundation/filebytes.h"
#include "foundation/textcodes.h"
#include "foundation/texthelpers.h"
#include "foundation/timehelpers.h"
#include "balloonscript/scripttags.h"
#include "balloonscript/scripttokenizer.h"

namespace {

// The separator for stored lists, log lines and reply lines, and what a removed script tag leaves
// behind.
const char kCrlf[] = "\r\n";

// A value placed into a reply or a stored line keeps no line break and no NUL.
std::string LineSafe(const std::string& text)
{
    // The unwanted bytes are dropped, not replaced, so "a\r\nb" becomes "ab".
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    return out;
}

// A header is its exact name, ":" and one blank; the value is the rest of the line.
bool Header(const std::string& line, const char* name, std::string& value)
{
    // The name is compared case-sensitively and the blank is required, so "Charset:utf-8" is not a
    // Charset header.
    const size_t n = std::char_traits<char>::length(name);
    if (line.size() < n + 2 || line.compare(0, n, name) != 0 || line[n] != ':' || line[n + 1] != ' ')
        return false;
    value = line.substr(n + 2);
    return true;
}

// Calls `read(name, value)` for each header after the request line: a line of a name without
// ":", then ":" and one blank; the value is the rest of the line.
template <typename Read>
void ForEachHeader(const tstringlistex& lines, Read read)
{
    for (int32_t i = 1; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon + 1 >= line.size() || line[colon + 1] != ' ')
            continue;
        read(line.substr(0, colon), line.substr(colon + 2));
    }
}

// Stores the value of a header "Reference0" to "Reference7" in its slot.
void ReadReference(const std::string& name, const std::string& value, std::string (&reference)[8])
{
    // A repeated header overwrites its slot; names outside the eight exact ones match nothing.
    for (int r = 0; r < 8; ++r)
        if (name == "Reference" + std::to_string(r))
            reference[r] = value;
}

// The decimal value of a header, 0 when it is not a whole number.
uintptr_t WindowNumber(const std::string& text)
{
    // Any non-digit gives 0. Callers treat 0 as no window given, which a request in a mode other
    // than 0 is refused for.
    if (text.empty() || text.size() > 20)
        return 0;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return static_cast<uintptr_t>(value);
}

std::string Status(const std::string& prefix, const char* status)
{
    // Status("SSTP/1.4", "200 OK") gives "SSTP/1.4 200 OK" and an empty line that ends the reply.
    return prefix + " " + status + "\r\n\r\n";
}

// The charset the request names in its "Charset" headers (the last one known wins); Shift_JIS
// when it names none.
std::string RequestCharset(const tstringlistex& lines)
{
    // Values are compared in lower case, so "EUC" selects EUC-JP. An unknown name leaves the
    // earlier choice in place.
    std::string charset = "Shift_JIS";
    for (int32_t i = 0; i < lines.Count(); ++i) {
        std::string value;
        if (!Header(lines[i], "Charset", value))
            continue;
        const std::string v = LowerText(value);
        if (v == "utf-8")
            charset = "UTF-8";
        else if (v == "euc" || v == "euc-jp")
            charset = "EUC-JP";
        else if (v == "jis" || v == "iso-2022-jp")
            charset = "ISO-2022-JP";
        else if (v == "ascii")
            charset = "ASCII";
    }
    return charset;
}

// The tags the tag table removes from a script sent by SSTP; "\j" as well when the script also
// jumps to a web address.
bool RemovedTag(const std::string& token, bool webjump)
{
    return SstpRemovesTag(token) || (webjump && SstpRemovesWebJump(token));
}

// One cleaning pass; true when it changed anything.
bool CleanPass(std::string& script)
{
    // Decided once per pass over the whole script, so removing a web jump's "\j" can depend on
    // text anywhere in it.
    const bool webjump = PosIgnoreCase("\\j[http://", script) > 0;
    std::string out;
    out.reserve(script.size());
    bool changed = false;
    size_t position = 0;
    while (position < script.size()) {
        const size_t start = position;
        // Reads one token and moves `position` past it only; the tag's arguments are not consumed
        // yet.
        const std::string token = ReadScriptToken(script, position);
        if (RemovedTag(token, webjump)) {
            // The tag goes; what followed it is read again as script.
            out += kCrlf;
            changed = true;
            continue;
        }
        // A control byte 0x01 outside any argument goes, with the backslash before it.
        if (token == "\x01" || token == "\\\x01") {
            changed = true;
            continue;
        }
        // A kept tag's arguments are consumed as well, and the whole span is copied byte for byte
        // from the source.
        ReadTagArguments(FindScriptTag(token).argument, script, position);
        out.append(script, start, position - start);
    }
    // An unchanged script is left as it was; the return value tells SanitizeScript whether to run
    // another pass.
    if (changed)
        script.swap(out);
    return changed;
}

void AppendLine(tstringlistex& list, const std::string& line)
{
    list.Add(line);
}

bool WriteList(const std::string& path, const tstringlistex& list)
{
    std::string text;
    for (int32_t i = 0; i < list.Count(); ++i)
        text += list[i] + kCrlf;
    // Each entry is followed by CR LF and the file is replaced through WriteFileAtomic.
    return WriteFileAtomic(path, text);
}

void ReadList(const std::string& path, tstringlistex& list)
{
    // Cleared first, so a missing or unreadable file yields an empty list. LF and CR LF endings
    // both work, blank lines are dropped and a last line without an end is kept.
    list.Clear();
    std::string bytes;
    if (ReadFileBytes(path, bytes) != FileRead::ok)
        return;
    size_t p = 0;
    while (p < bytes.size()) {
        size_t q = bytes.find('\n', p);
        if (q == std::string::npos)
            q = bytes.size();
        std::string line = bytes.substr(p, q - p);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            AppendLine(list, line);
        p = q + 1;
    }
}

}  // namespace

tsstpgrammar::tsstpgrammar(std::string programfolder, std::string logfolder)
    : programfolder_(std::move(programfolder)), logfolder_(std::move(logfolder))
{
}

tsstpgrammar::~tsstpgrammar() = default;

void tsstpgrammar::LoadLists()
{
    // The file names are appended straight to the folder. With no folder, the lists keep what they
    // already hold.
    if (programfolder_.empty())
        return;
    ReadList(programfolder_ + "sstpcookies.lst", cookielist);
    ReadList(programfolder_ + "sstpblack.lst", blacklist);
}

void tsstpgrammar::SaveCookies() const
{
    if (!programfolder_.empty())
        WriteList(programfolder_ + "sstpcookies.lst", cookielist);
}

void tsstpgrammar::SaveBlackList() const
{
    if (!programfolder_.empty())
        WriteList(programfolder_ + "sstpblack.lst", blacklist);
}

void tsstpgrammar::SplitRequestLines(const std::string& text, tstringlistex& lines)
{
    lines.Clear();
    // Text without any CR LF is one line. Otherwise only text before a CR LF becomes a line, so
    // "A\r\nB" gives just "A".
    if (text.find(kCrlf) == std::string::npos) {
        if (!text.empty())
            lines.Add(text);
        return;
    }
    size_t p = 0;
    for (;;) {
        const size_t q = text.find(kCrlf, p);
        if (q == std::string::npos)
            break;
        lines.Add(text.substr(p, q - p));
        p = q + 2;
    }
}

void tsstpgrammar::ClearRequest()
{
    notifyanswer.clear();
    choiceresult.clear();
    communicatereplyaddress.clear();
    communicatereplyport.clear();
    replywindow = 0;
}

void tsstpgrammar::BlackListPeer()
{
    // An empty address or one already listed adds nothing; each real addition rewrites the file.
    if (peeraddress.empty() || BlackListed(peeraddress))
        return;
    blacklist.Add(peeraddress);
    SaveBlackList();
}

bool tsstpgrammar::BlackListed(const std::string& address) const
{
    return blacklist.IndexOf(address) >= 0;
}

std::string tsstpgrammar::FindCookie(const std::string& name) const
{
    // Lines read peer, 0x01, name, 0x01, value. The trailing 0x01 in the key keeps name "ab" from
    // matching a cookie named "abc". The newest cookie comes first, since StoreCookie inserts at
    // 0.
    const std::string key = peeraddress + '\x01' + name + '\x01';
    for (int32_t i = 0; i < cookielist.Count(); ++i) {
        const std::string& line = cookielist[i];
        if (line.compare(0, key.size(), key) == 0)
            return NthControlAField(line, 2);
    }
    return std::string();
}

bool tsstpgrammar::StoreCookie(const std::string& name, const std::string& value)
{
    // The length of the character set is given explicitly so NUL is included; any of these bytes
    // would break the line format, so such a cookie is refused.
    if (name.empty() || name.size() > CookieNameLimit || value.size() > CookieValueLimit)
        return false;
    for (const std::string* s : {&name, &value})
        if (s->find_first_of(std::string("\x01\r\n\0", 4)) != std::string::npos)
            return false;
    const std::string peer = peeraddress + '\x01';
    const std::string key = peer + name + '\x01';
    int32_t ofpeer = 0;
    // The loop walks backwards so Delete(i) never shifts a line not yet visited. It removes the
    // cookie being replaced and counts the peer's others.
    for (int32_t i = cookielist.Count() - 1; i >= 0; --i) {
        const std::string& line = cookielist[i];
        if (line.compare(0, peer.size(), peer) != 0)
            continue;
        if (line.compare(0, key.size(), key) == 0)
            cookielist.Delete(i);
        else
            ++ofpeer;
    }
    // The caps drop the peer's oldest cookie, then the oldest of all.
    for (int32_t i = cookielist.Count() - 1; i >= 0 && ofpeer >= CookiesPerPeer; --i) {
        // New cookies go in at index 0, so walking from the end meets the peer's oldest first.
        if (cookielist[i].compare(0, peer.size(), peer) == 0) {
            cookielist.Delete(i);
            --ofpeer;
        }
    }
    // Trims from the end until one slot is free for the line inserted next.
    while (cookielist.Count() >= CookiesTotal)
        cookielist.Delete(cookielist.Count() - 1);
    cookielist.Insert(0, key + value);
    SaveCookies();
    return true;
}

void tsstpgrammar::TrimLog()
{
    // A negative limit keeps the whole log.
    if (logfolder_.empty() || loglimit < 0)
        return;
    const std::string path = logfolder_ + "sstp.log";
    std::string bytes;
    if (ReadFileBytes(path, bytes) != FileRead::ok)
        return;
    // The start of the last `loglimit` lines, found from the end in one pass.
    size_t cut = bytes.size();
    // A final line end is ignored so the last line is not counted as empty. For "a\nb\nc\n" with a
    // limit of 2, the newlines at 3 and then 1 are found and the file keeps "b\nc\n". A file with
    // no more lines than the limit is left untouched.
    if (cut > 0 && bytes[cut - 1] == '\n')
        --cut;
    int32_t kept = 0;
    size_t start = 0;
    bool trimmed = false;
    while (cut > 0) {
        const size_t nl = bytes.rfind('\n', cut - 1);
        if (nl == std::string::npos)
            break;
        if (++kept >= loglimit) {
            start = nl + 1;
            trimmed = true;
            break;
        }
        cut = nl;
    }
    // A limit of 0 empties the file whatever the loop found.
    if (loglimit == 0) {
        start = bytes.size();
        trimmed = true;
    }
    if (trimmed)
        WriteFileAtomic(path, bytes.substr(start));
}

std::string tsstpgrammar::LogLine(const std::string& stamp, const std::string& peer, const std::string& method,
                                  const std::string& detail)
{
    // LineSafe runs on the joined line, so no field can split a log entry.
    return LineSafe(stamp + "," + peer + "," + method + "," + detail);
}

std::string tsstpgrammar::LogStamp() const
{
    const LocalTime t = Clock().Now();
    char text[64];
    // Zero-padded fields with a four-digit year and a trailing blank before the weekday tag.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text + WeekdayTag(t.day_of_week);
}

void tsstpgrammar::AppendLogLine(const std::string& line)
{
    if (logfolder_.empty())
        return;
    // A log that cannot be written loses the line; the request is served all the same.
    if (FILE* f = std::fopen((logfolder_ + "sstp.log").c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fwrite(kCrlf, 1, 2, f);
        std::fclose(f);
    }
}

bool tsstpgrammar::ClientInService(intptr_t socket) const
{
    return inservice && client == socket;
}

std::string tsstpgrammar::Decode(const std::string& text) const
{
    // Uses the charset chosen for the request in hand by RequestCharset.
    return DecodeCharset(text, charset_, codepage);
}

std::string tsstpgrammar::SanitizeScript(const std::string& script)
{
    std::string s = script;
    // Each pass reads the tokens anew, so nothing a removal brings together survives.
    while (CleanPass(s)) {
    }
    return s;
}

std::vector<std::string> tsstpgrammar::ScriptTokens(const std::string& script)
{
    std::vector<std::string> tokens;
    size_t position = 0;
    while (position < script.size()) {
        // Tag arguments are skipped, so a "\q" inside an argument is never a token here.
        tokens.push_back(ReadScriptToken(script, position));
        ReadTagArguments(FindScriptTag(tokens.back()).argument, script, position);
    }
    return tokens;
}

bool tsstpgrammar::ScriptAwaitsChoice(const std::string& script)
{
    for (const std::string& token : ScriptTokens(script))
        if (token == "\\q")
            return true;
    return false;
}

std::string tsstpgrammar::HandleRequest(const tstringlistex& requestlines, intptr_t socket, int mode)
{
    // Mode 1 requests always count as the local peer.
    if (mode == 1)
        peeraddress = tsstprequest::LocalPeer;
    // Per-request state is cleared before the handlers fill it again.
    command_.clear();
    ifghost_.clear();
    entrylist.Clear();
    entryorigin = PeerOrigin();
    // Taken before handling, so the log records when the request arrived, not when a choice wait
    // ended.
    const std::string stamp = LogStamp();

    tstringlistex lines;
    lines.Assign(requestlines);
    std::string reply;
    tsstprequest request;
    request.peeraddress = peeraddress;
    trequestlog log;
    // At least three lines and "SSTP/" in the request line are needed; otherwise the reply uses
    // version 0.0.
    if (lines.Count() < 3 || lines[0].find("SSTP/") == std::string::npos) {
        reply = "SSTP/0.0 400 Bad Request\r\n\r\n";
    } else {
        const std::string& line0 = lines[0];
        // The three characters after "SSTP/": "SEND SSTP/1.4" gives "SSTP/1.4".
        const std::string prefix = "SSTP/" + LineSafe(line0.substr(line0.find("SSTP/") + 5, 3));
        charset_ = RequestCharset(lines);
        reply = HandleMethod(lines, socket, mode, prefix, request, log);
    }
    // A handler that sets no method leaves no log line.
    if (!log.method.empty())
        AppendLogLine(LogLine(stamp, peeraddress, log.method, log.detail));
    awaitschoice = false;
    // Only mode 0 sends and closes here, and only while the socket is still in service; other
    // modes get the reply as the return value.
    if (mode == 0 && ClientInService(socket)) {
        if (!reply.empty())
            SendReply(socket, reply);
        CloseClient(socket);
    }
    return reply;
}

std::string tsstpgrammar::HandleCommunicate(const tstringlistex& lines, intptr_t, int mode, const std::string& prefix,
                                            tsstprequest& request, trequestlog& log)
{
    int32_t flags = 0;
    // Headers are stored raw and decoded only once the request is accepted, so a refused request
    // logs its raw Sentence.
    ForEachHeader(lines, [&](const std::string& name, const std::string& v) {
        ReadReference(name, v, request.Reference);
        if (name == "Sender")
            request.Sender = v;
        else if (name == "Surface")
            request.Surface = v;
        else if (name == "Sentence")
            request.Sentence = v;
        else if (name == "Port") {
            communicatereplyport = v;
            // A Port header makes this peer the address for the reply.
            communicatereplyaddress = peeraddress;
        } else if (name == "Option" || name == "Options") {
            if (LowerText(v).find("substitute") != std::string::npos)
                flags |= FlagNoDescript;
        } else if (name == "HWnd")
            replywindow = WindowNumber(v);
    });
    std::string reply;
    // Outside mode 0 a reply window is required.
    const bool accepted = !request.Sender.empty() && !request.Sentence.empty() && (mode == 0 || replywindow != 0);
    if (accepted) {
        request.Sender = Decode(request.Sender);
        request.Sentence = Decode(request.Sentence);
        if (oncommunicate)
            oncommunicate(request, flags);
        reply = Status(prefix, "200 OK");
    } else {
        reply = Status(prefix, "400 Bad Request");
    }
    log.method = "COMMUNICATE";
    log.detail = request.Sentence;
    return reply;
}

std::string tsstpgrammar::HandleNotify(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                                       tsstprequest& request, trequestlog& log)
{
    ForEachHeader(lines, [&](const std::string& name, const std::string& v) {
        if (name == "Sender")
            request.Sender = v;
        else if (name == "Event")
            request.Event = v;
        ReadReference(name, v, request.Reference);
    });
    std::string reply;
    if (!request.Sender.empty() && !request.Event.empty()) {
        if (onnotify)
            onnotify(request);
        // Nobody answered: the same request is served as a SEND of version 1.4, and logged as one.
        if (notifyanswer.empty())
            return HandleSend(lines, socket, mode, "SSTP/1.4", request, log);
        reply = Status(prefix, "200 OK");
    } else {
        reply = Status(prefix, "400 Bad Request");
    }
    log.method = "NOTIFY";
    log.detail = request.Event;
    // The detail is the event followed by all eight reference slots, empty ones included.
    for (const std::string& r : request.Reference)
        log.detail += " " + r;
    log.detail += " " + request.Script;
    return reply;
}

std::string tsstpgrammar::HandleGive(const tstringlistex& lines, intptr_t, int mode, const std::string& prefix,
                                     tsstprequest& request, trequestlog& log)
{
    ForEachHeader(lines, [&](const std::string& name, const std::string& v) {
        if (name == "Sender")
            request.Sender = v;
        else if (name == "Document")
            request.Document = v;
        else if (name == "Songname")
            request.Songname = v;
        else if (name == "HWnd")
            replywindow = WindowNumber(v);
    });
    std::string reply;
    // Sender plus a Document or a Songname, and outside mode 0 a window.
    const bool accepted = !request.Sender.empty() && (!request.Document.empty() || !request.Songname.empty()) &&
                          (mode == 0 || replywindow != 0);
    if (accepted) {
        request.Sender = Decode(request.Sender);
        request.Document = Decode(request.Document);
        request.Songname = Decode(request.Songname);
        if (ongive)
            ongive(request);
        reply = Status(prefix, "200 OK");
    } else {
        reply = Status(prefix, "400 Bad Request");
    }
    // A GIVE of nothing leaves no line.
    const std::string given = !request.Document.empty() ? request.Document : request.Songname;
    if (!given.empty())
        log = {"GIVE", given};
    return reply;
}

std::string tsstpgrammar::HandleSend(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                                     tsstprequest& request, trequestlog& log)
{
    // Worked out once: the "nodescript" option and the HWnd header are honoured only from the
    // local peer.
    const bool local = PeerIsLocal();
    int32_t flags = 0;
    ForEachHeader(lines, [&](const std::string& name, const std::string& v) {
        if (name == "Sender") {
            request.Sender = v;
        } else if (name == "IfGhost") {
            // IfGhost must come before Script, since each Script header is checked against the
            // names read so far. "a,b" requires both names; "a" with no comma is checked as the
            // second name with an empty first.
            ifghost_ = Decode(v);
        } else if (name == "Script") {
            const size_t comma = ifghost_.find(',');
            const std::string first = comma == std::string::npos ? std::string() : ifghost_.substr(0, comma);
            const std::string second = comma == std::string::npos ? ifghost_ : ifghost_.substr(comma + 1);
            if ((ifghost_.empty() && allowunspecifiedsend) || (first == firstname && second == secondname))
                request.Script = v;
        } else if (name == "Option") {
            const std::string o = LowerText(v);
            if (o.find("nodescript") != std::string::npos && local)
                flags |= FlagNoDescript;
            if (o.find("notranslate") != std::string::npos)
                flags |= FlagNoTranslate;
        } else if (name == "Entry") {
            const std::string entry = Decode(v);
            const size_t comma = entry.find(',');
            // An entry needs a comma; both halves are sanitized before they are stored.
            if (comma == std::string::npos)
                return;
            const std::string name = SanitizeScript(entry.substr(0, comma));
            const std::string script = SanitizeScript(entry.substr(comma + 1));
            // Names and scripts alternate in the list: a pair goes in whole or not at all.
            if (!name.empty() && !script.empty()) {
                request.entries.Add(name);
                request.entries.Add(script);
            }
        } else if (name == "HWnd" && local) {
            replywindow = WindowNumber(v);
        }
    });
    // The entries outlive the request: choices and jumps play them later.
    entrylist.Assign(request.entries);
    std::string reply;
    // Invisible: 512, and no log line is written, since the method is set only while the window
    // shows.
    if (!MainWindowVisible()) {
        reply = Status(prefix, "512 Invisible");
    } else {
        const bool accepted = !request.Sender.empty() && !request.Script.empty() && (mode == 0 || replywindow != 0);
        if (accepted) {
            request.Sender = Decode(request.Sender);
            request.Script = SanitizeScript(Decode(request.Script));
            // Judged on the sanitized script. The result is cleared before the callback so that
            // only an answer to this script ends the wait.
            awaitschoice = ScriptAwaitsChoice(request.Script);
            choiceresult.clear();
            if (onreceived)
                onreceived(request, flags);
            reply = awaitschoice ? WaitForChoice(socket, mode, prefix) : Status(prefix, "200 OK");
        } else if (!ifghost_.empty() || !allowunspecifiedsend) {
            reply = Status(prefix, "420 Refuse");
        } else {
            reply = Status(prefix, "400 Bad Request");
        }
        log.detail = request.Script;
    }
    // Logged when the main window shows once the SEND is served (the choice wait may have hidden it).
    if (MainWindowVisible())
        log.method = "SEND";
    return reply;
}

std::string tsstpgrammar::WaitForChoice(intptr_t socket, int mode, const std::string& prefix)
{
    // Lowered however the wait ends (the program's end leaves it by an exception).
    const tscopeflag guard(waiting);
    // Unsigned subtraction keeps the elapsed time right across a tick counter wrap.
    const uint32_t start = Clock().TickCount();
    while (choiceresult.empty()) {
        // The peer went away: nobody is left to answer.
        if (mode == 0 && !ClientInService(socket))
            break;
        // The owner's `choicegone` check and the time limit both end the wait as "timeout".
        if ((choicegone && choicegone()) || Clock().TickCount() - start >= choicewaitlimitms) {
            choiceresult = "timeout";
            break;
        }
        WaitStep();
    }
    // "timeout" and an empty result give 204 and "break" gives 210; any other result is sent as
    // one cleaned line after the status line.
    const std::string result = LineSafe(choiceresult);
    if (result.empty() || result == "timeout")
        return Status(prefix, "204 No Content");
    if (result == "break")
        return Status(prefix, "210 Break");
    return prefix + " 200 OK\r\n" + result + "\r\n\r\n";
}

namespace {

// What one EXECUTE command answers. `argument` is the text in the first brackets of the command
// as sent.
struct texecuterow {
    const char* word;
    bool whole;       // the command equals the word; else it holds it
    bool localonly;   // from any other peer: 400
    // Builds the whole reply from the server, the status prefix and the bracket argument.
    std::string (*run)(tsstpgrammar& server, const std::string& prefix, const std::string& argument);
};

std::string ExecuteGetVersion(tsstpgrammar& s, const std::string& prefix, const std::string&)
{
    return prefix + " 200 OK\r\n\r\n" + LineSafe(s.versiontext) + "\r\n\r\n";
}

std::string ExecuteQuiet(tsstpgrammar& s, const std::string& prefix, const std::string&)
{
    s.quiet = true;
    return Status(prefix, "200 OK");
}

std::string ExecuteRestore(tsstpgrammar& s, const std::string& prefix, const std::string&)
{
    s.quiet = false;
    return Status(prefix, "200 OK");
}

std::string ExecuteGetName(tsstpgrammar& s, const std::string& prefix, const std::string&)
{
    return prefix + " 200 OK\r\n\r\n" + LineSafe(s.firstname + "," + s.secondname) + "\r\n\r\n";
}

std::string ExecuteSetCookie(tsstpgrammar& s, const std::string& prefix, const std::string& argument)
{
    // Expects "name,value": "setcookie[k,v]" stores k. Without a comma the name is empty, so
    // StoreCookie refuses it and the reply is 400.
    const size_t comma = argument.find(',');
    const std::string name = comma == std::string::npos ? std::string() : argument.substr(0, comma);
    const std::string value = comma == std::string::npos ? std::string() : argument.substr(comma + 1);
    if (argument.empty() || !s.StoreCookie(name, value))
        return Status(prefix, "400 Bad Request");
    return Status(prefix, "200 OK");
}

std::string ExecuteGetCookie(tsstpgrammar& s, const std::string& prefix, const std::string& argument)
{
    if (argument.empty())
        return Status(prefix, "400 Bad Request");
    // Looked up for the peer in hand only; an unknown name gives 204.
    const std::string value = LineSafe(s.FindCookie(argument));
    if (value.empty())
        return Status(prefix, "204 No Content");
    return prefix + " 200 OK\r\n\r\n" + value + "\r\n\r\n";
}

// Rows are tried in order and the first match decides. Contains-matches see the whole lowered
// command, brackets included.
const texecuterow kExecute[] = {
    {"getversion", true, false, ExecuteGetVersion},
    {"quiet", true, true, ExecuteQuiet},
    {"restore", true, true, ExecuteRestore},
    {"getname", true, false, ExecuteGetName},
    {"setcookie", false, false, ExecuteSetCookie},
    {"getcookie", false, false, ExecuteGetCookie},
};

std::string BracketArgument(const std::string& command)
{
    // From the first "[" to the first "]": "SetCookie[a,b]" gives "a,b". It is cut from the
    // command as sent, so its case is kept, while matching uses the lowered copy.
    const size_t open = command.find('[');
    const size_t close = command.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::string();
    return command.substr(open + 1, close - open - 1);
}

}  // namespace

std::string tsstpgrammar::HandleExecute(const tstringlistex& lines, intptr_t, int mode, const std::string& prefix,
                                        tsstprequest& request, trequestlog& log)
{
    ForEachHeader(lines, [&](const std::string& name, const std::string& v) {
        if (name == "Sender")
            request.Sender = v;
        else if (name == "Command")
            command_ = v;
        else if (name == "HWnd" && PeerIsLocal())
            replywindow = WindowNumber(v);
    });
    // Logged before any check, so refused commands are logged too.
    log = {"EXECUTE", command_};
    // Mode 1 needs a reply window, and HandleExecute takes one only from the local peer.
    if (request.Sender.empty() || command_.empty() || (mode == 1 && replywindow == 0))
        return Status(prefix, "400 Bad Request");
    request.Sender = Decode(request.Sender);
    const std::string command = LowerText(command_);
    for (const texecuterow& row : kExecute) {
        // "whole" rows must equal the lowered command; the others need only contain the word.
        const bool match = row.whole ? command == row.word : command.find(row.word) != std::string::npos;
        if (!match)
            continue;
        if (row.localonly && !PeerIsLocal())
            return Status(prefix, "400 Bad Request");
        return row.run(*this, prefix, BracketArgument(command_));
    }
    return Status(prefix, "501 Not Implemented");
}

// The methods in the order the request line is tried against them.
const tsstpgrammar::tmethodrow tsstpgrammar::kMethods[] = {
    {"COMMUNICATE", true, &tsstpgrammar::HandleCommunicate},
    {"NOTIFY", false, &tsstpgrammar::HandleNotify},
    {"GIVE", true, &tsstpgrammar::HandleGive},
    {"EXECUTE", false, &tsstpgrammar::HandleExecute},
    {"SEND", false, &tsstpgrammar::HandleSend},
};

std::string tsstpgrammar::HandleMethod(const tstringlistex& lines, intptr_t socket, int mode, const std::string& prefix,
                                       tsstprequest& request, trequestlog& log)
{
    // The request line must start with the method name. Local-only rows from another peer fall
    // through to the next row and, failing all, to 400.
    for (const tmethodrow& row : kMethods)
        if (StartsWith(lines[0], row.name) && (!row.localonly || PeerIsLocal()))
            return (this->*row.handle)(lines, socket, mode, prefix, request, log);
    return Status(prefix, "400 Bad Request");
}
