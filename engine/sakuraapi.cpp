#include "engine/sakuraapi.h"

#include <windows.h>

#include <vector>

#include "core/handles.h"
#include "engine/numbertext.h"

namespace {

// Sends the message "Sakura" with a time limit; false when the window is
// gone, hung or too slow.
bool AskHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
    result = 0;
    return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                               TVanethInterfaceSakuraAPI::kMessageTimeoutMs, &result) != 0;
}

bool WriteSlot(HANDLE process, DWORD_PTR address, const void* bytes, size_t size) {
    SIZE_T written = 0;
    return WriteProcessMemory(process, reinterpret_cast<LPVOID>(address), bytes, size, &written) &&
           written == size;
}

}  // namespace

void ListSakuraHosts(TSakuraHostList& out) {
    const tkernelhandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, "Sakura"));
    if (!mapping.get()) return;
    const tfileview view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view.get()) return;
    // The mapping's real extent, whatever the size word at its start claims.
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(view.get(), &info, sizeof info) == 0) return;
    TSakuraHostList listed;
    ParseSakuraHosts(static_cast<const unsigned char*>(view.get()), info.RegionSize, listed);
    for (const auto& host : listed)
        if (IsWindow(reinterpret_cast<HWND>(host.first))) out.insert(host);
}

std::string CutAtCharacter(const std::string& text, size_t max) {
    size_t end = 0;
    while (end < text.size()) {
        size_t step = IsVanethLeadByte(text[end]) && end + 1 < text.size() ? 2 : 1;
        if (end + step > max) break;
        end += step;
    }
    return text.substr(0, end);
}

std::string TVanethInterfaceSakuraAPI::Request(const std::string& text) {
    SendEvent("ShioriEcho", text);
    return std::string();
}

bool TVanethInterfaceSakuraAPI::SendEvent(const std::string& event, const std::string& reference0) {
    HWND target = reinterpret_cast<HWND>(window);
    if (!IsWindow(target)) return false;
    UINT message = RegisterWindowMessageA("Sakura");
    if (message == 0) return false;

    // The process is the window's own: a window that names another process
    // as its host is not written to.
    DWORD windowProcess = 0;
    if (GetWindowThreadProcessId(target, &windowProcess) == 0 || windowProcess == 0) return false;
    DWORD_PTR answer = 0;
    if (!AskHost(target, message, 138, 0, answer) || answer != windowProcess) return false;

    // All nine slot addresses first, so that a host that answers badly gets
    // nothing written at all.
    std::vector<DWORD_PTR> slots;
    for (LPARAM slot = -1; slot <= 7; ++slot) {
        DWORD_PTR address = 0;
        if (!AskHost(target, message, 139, slot, address) || address == 0) return false;
        slots.push_back(address);
    }

    const tkernelhandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, windowProcess));
    if (!process.get()) return false;
    const std::vector<char> zeros(kSlotClear, 0);
    for (DWORD_PTR address : slots)
        if (!WriteSlot(process.get(), address, zeros.data(), zeros.size())) return false;
    // The cleared slots supply the ending zeros.
    const std::string name = CutAtCharacter(event, kMaxText);
    const std::string text = CutAtCharacter(reference0, kMaxText);
    if (!name.empty() && !WriteSlot(process.get(), slots[0], name.data(), name.size())) return false;
    if (!text.empty() && !WriteSlot(process.get(), slots[1], text.data(), text.size())) return false;

    DWORD_PTR ignored = 0;
    AskHost(target, message, 256, 0, ignored);
    return true;
}
