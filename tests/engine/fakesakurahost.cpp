// A stand-in for a running host, for the attach tests: it lists itself in the
// shared memory "Sakura", answers the message "Sakura" (138 process id, 139
// slot addresses, 256 raise the event) and appends every raised event with
// its slots to "events.dat" in the folder named by its first argument.
//   fakesakurahost <folder> <name> [honest|badpid|zeroslot|hang]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kSlotSize = 8193;
constexpr size_t kGuardSize = 64;
constexpr char kGuardByte = '\xEE';

// Nine slots (Event, Reference0 to Reference7), each followed by guard bytes
// that a client must never touch.
struct TSlot {
    char bytes[kSlotSize];
    char guard[kGuardSize];
};
TSlot slots[9];

UINT sakuraMessage = 0;
std::string folder;
std::string mode = "honest";

void FillSlots() {
    for (auto& slot : slots) {
        std::memset(slot.bytes, 'J', sizeof slot.bytes);
        std::memset(slot.guard, kGuardByte, sizeof slot.guard);
    }
}

void AppendEvent() {
    std::string record;
    bool guardsWhole = true;
    for (size_t i = 0; i < 9; ++i) {
        if (i) record += '\x01';
        record += std::string(slots[i].bytes, strnlen(slots[i].bytes, kSlotSize));
        for (char c : slots[i].guard) guardsWhole = guardsWhole && c == kGuardByte;
    }
    record += guardsWhole ? "\x02guards whole\n" : "\x02guards broken\n";
    std::FILE* f = std::fopen((folder + "\\events.dat").c_str(), "ab");
    if (f) {
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
    FillSlots();
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == sakuraMessage && sakuraMessage != 0) {
        if (wParam == 138) {
            // A host busy for longer than a client waits.
            if (mode == "hang") Sleep(8000);
            DWORD pid = GetCurrentProcessId();
            return static_cast<LRESULT>(mode == "badpid" ? pid + 4 : pid);
        }
        if (wParam == 139) {
            if (lParam < -1 || lParam > 7) return 0;
            if (mode == "zeroslot" && lParam == 3) return 0;
            return reinterpret_cast<LRESULT>(slots[lParam + 1].bytes);
        }
        if (wParam == 256) {
            AppendEvent();
            return 0;
        }
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Adds this host's keys to the table, keeping what other hosts wrote.
HANDLE Register(HWND window, const std::string& name) {
    const DWORD size = 65536;
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, "Sakura");
    if (!mapping) return nullptr;
    auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (!view) return mapping;
    uint32_t used = 0;
    std::memcpy(&used, view, 4);
    std::string text;
    if (used > 4 && used <= size) text.assign(reinterpret_cast<char*>(view) + 4, used - 4);
    text.resize(strnlen(text.c_str(), text.size()));
    const std::string id = "fake" + std::to_string(GetCurrentProcessId());
    text += id + ".hwnd\x01" + std::to_string(reinterpret_cast<uintptr_t>(window)) + "\r\n";
    text += id + ".name\x01" + name + "\r\n";
    uint32_t total = static_cast<uint32_t>(text.size() + 4);
    if (total + 1 <= size) {
        std::memcpy(view, &total, 4);
        std::memcpy(view + 4, text.data(), text.size());
        view[4 + text.size()] = 0;
    }
    UnmapViewOfFile(view);
    return mapping;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    folder = argv[1];
    const std::string name = argv[2];
    if (argc > 3) mode = argv[3];
    FillSlots();
    sakuraMessage = RegisterWindowMessageA("Sakura");

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FakeSakuraHost";
    RegisterClassA(&windowClass);
    // A message-only window: it answers messages with or without a display.
    HWND window = CreateWindowExA(0, "FakeSakuraHost", "fake host", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    if (!window) return 3;
    HANDLE mapping = Register(window, name);
    if (!mapping) return 4;

    // The test waits for this file before it starts pavit.
    std::FILE* ready = std::fopen((folder + "\\ready.txt").c_str(), "wb");
    if (!ready) return 5;
    std::fprintf(ready, "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fclose(ready);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    CloseHandle(mapping);
    return 0;
}
