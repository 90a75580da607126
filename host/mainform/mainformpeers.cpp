/*
 * Keeps this host's entries in the shared memory table "Sakura" and reads the other hosts' entries
 * from it. Each table line is a key, a '\x01' byte and a value. A host's four keys share one
 * identifier, the MD5 of its decimal window handle, followed by ".path", ".hwnd", ".name" or
 * ".keroname". ListPeers fills a list with "name,handle" entries. FindPeerHwnd reads peerlist as
 * last filled, which NotifyOtherGhosts refreshes first. SendToHostInstances uses the
 * running-instance file instead of the table.
 */
#include "host/mainform/mainformpeers.h"

#include "foundation/instancelist.h"
#include "foundation/olvar.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofilerfmo.h"
#include "host/mainform/_mainform.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"

#include <cstdlib>

namespace {

// What the shared table's identifiers are made of.
std::string HandleText(HWND window)
{
    return std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(window)));
}

}  // namespace

void tmainformpeers::SendToHostInstances(UINT message, WPARAM wparam, LPARAM lparam, HWND self)
{
    tstringlistex list;
    try {
        list.LoadFromFile(InstanceListFile());
    } catch (...) {
        // A missing or unreadable instance file means nothing is sent, and no error reaches the
        // caller.
        return;
    }
    for (int i = 0; i < list.Count(); ++i) {
        HWND window = InstanceHandleOf(list[i]);
        if (window == self || !tprimaryform::IsHostWindow(window))
            continue;
        DWORD_PTR ignored = 0;
        // SMTO_ABORTIFHUNG skips hung windows and the timeout bounds each send, so one stalled
        // host cannot hold the loop. The reply is discarded.
        SendMessageTimeoutA(window, message, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_BLOCK, kInstanceMessageTimeoutMs,
                            &ignored);
    }
}

std::string tmainformpeers::SharedMemoryId() const
{
    return Md5Text(HandleText(form_.Handle()));
}

void tmainformpeers::RegisterInSharedMemory(bool all_keys)
{
    tprofilerfmo table("Sakura");
    if (!table.Mapped())
        return;
    // A block whose creator has not yet given it its size gets the full size.
    if (table.Size() < 4)
        table.SetSize(65536);
    // Keys of hosts that ended without removing them: their window is gone (or is no host's).
    // This host's own keys are never stale, whatever another program wrote into its ".hwnd".
    const std::string id = SharedMemoryId();
    const tstringlistex lines = table.Lines();
    for (int i = 0; i < lines.Count(); ++i) {
        // A line without '\x01' is taken whole as the key, because find gives npos and substr then
        // keeps everything.
        const std::string key = lines[i].substr(0, lines[i].find('\x01'));
        if (!EndsWith(key, ".hwnd"))
            continue;
        const std::string value = lines[i].find('\x01') == std::string::npos ? std::string() : lines[i].substr(lines[i].find('\x01') + 1);
        // Drops the five characters of ".hwnd" to get the owning host's identifier: "abc.hwnd"
        // gives "abc".
        const std::string stale = key.substr(0, key.size() - 5);
        if (stale == id || tprimaryform::IsHostWindow(InstanceHandleOf(value)))
            continue;
        for (const char* suffix : {".path", ".hwnd", ".name", ".keroname"})
            table.Delete(stale + suffix);
    }
    // With all_keys false, only ".hwnd" and ".name" are rewritten, and ".path" and ".keroname"
    // keep whatever they held.
    if (all_keys)
        table.SetString(id + ".path", form_.ProgramFolder());
    table.SetInteger(id + ".hwnd", static_cast<int32_t>(reinterpret_cast<intptr_t>(form_.Handle())));
    table.SetString(id + ".name", form_.ghost().sakuraname);
    if (all_keys)
        table.SetString(id + ".keroname", form_.ghost().keroname);
}

void tmainformpeers::UnregisterFromSharedMemory()
{
    tprofilerfmo table("Sakura");
    if (!table.Mapped())
        return;
    const std::string id = SharedMemoryId();
    for (const char* suffix : {".path", ".hwnd", ".name", ".keroname"})
        table.Delete(id + suffix);
}

void tmainformpeers::ListPeers(tstringlistex& list)
{
    list.Clear();
    tprofilerfmo table("Sakura");
    const std::string self = SharedMemoryId();
    const tstringlistex& lines = table.Lines();
    for (int i = 0; i < lines.Count(); ++i) {
        const size_t separator = lines[i].find('\x01');
        const std::string key = lines[i].substr(0, separator);
        if (!EndsWith(key, ".name"))
            continue;
        // ".name" is also five characters long, so the same cut yields the identifier.
        const std::string id = key.substr(0, key.size() - 5);
        if (id == self)
            continue;
        const std::string handle = table.GetString(id + ".hwnd", "");
        if (handle.empty())
            continue;
        // A peer counts only when its identifier is the one its handle gives and its window is
        // a live host's.
        if (Md5Text(handle) != id || !tprimaryform::IsHostWindow(InstanceHandleOf(handle)))
            continue;
        const std::string name = separator == std::string::npos ? std::string() : lines[i].substr(separator + 1);
        list.Add(name + "," + handle);
    }
}

intptr_t tmainformpeers::FindPeerHwnd(const std::string& name)
{
    for (int i = 0; i < peerlist.Count(); ++i) {
        const std::string& line = peerlist[i];
        const size_t comma = line.find(',');
        // The name is everything before the first comma. A line without a comma is compared whole
        // and, if it matches, gives -1.
        if (line.substr(0, comma) != name)
            continue;
        if (comma == std::string::npos)
            return -1;
        const std::string number = line.substr(comma + 1);
        // Only plain decimal digits are accepted, so an empty or signed handle text gives -1.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return static_cast<intptr_t>(std::strtoll(number.c_str(), nullptr, 10));
    }
    return -1;
}

void tmainformpeers::NotifyOtherGhosts()
{
    ListPeers(peerlist);
    // The peer list is refreshed even without a module, so FindPeerHwnd sees the current peers
    // either way.
    if (!form_.shiorihost())
        return;
    ShioriRequest request("NOTIFY OtherGhostName SHIORI/2.3");
    for (int i = 0; i < peerlist.Count(); ++i)
        request.Add("Ghost", peerlist[i].substr(0, peerlist[i].rfind(',')));
    request.Add("Charset", "Shift_JIS");
    form_.shiorihost()->SendRequest(request.Text());
}
