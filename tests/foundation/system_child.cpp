// The second process of the system-helper tests. Each command does one thing and reports on
// stdout (flushed line by line, since a pipe is fully buffered otherwise).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/datafilecodec.h"
#include "foundation/guardedcall.h"
#include "foundation/instancelist.h"
#include "core/programend.h"
#include "foundation/systemhelpers.h"
#include "foundation/tprofiler.h"
#include "foundation/tprofilerfmo.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Hex(const void* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<const unsigned char*>(data)[i];
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A guarded fault is survived; the unguarded one after it still ends the program as any crash.
int FaultCommand()
{
    HMODULE module = LoadLibraryA("faulter.dll");
    auto read = reinterpret_cast<int (*)(INT_PTR)>(reinterpret_cast<void*>(GetProcAddress(module, "fault_read")));
    if (!read)
        return 2;
    if (!GuardedCall([&] { read(0); }))
        Say("recovered");
    read(0);
    Say("not reached");
    return 0;
}

// Claims the single-copy mutex, says whether it won, and keeps it until the event is set.
int ClaimCommand(const std::string& name, const std::string& release_event)
{
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (release_event + ".go").c_str());
    if (go)
        WaitForSingleObject(go, 10000);  // start together with the other copies
    bool already = false;
    HANDLE mutex = ClaimSingleCopyMutex(name, already).release();
    Say(mutex ? "won" : (already ? "lost" : "error"));
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, release_event.c_str());
    if (release)
        WaitForSingleObject(release, 30000);
    if (mutex)
        CloseHandle(mutex);
    return 0;
}

LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        Say("copydata " + std::to_string(data->dwData) + " " + std::to_string(data->cbData) + " " +
            Hex(data->lpData, data->cbData));
        return 1;
    }
    if (message == WM_USER + 77) {
        Say("message " + std::to_string(wparam) + " " + std::to_string(lparam));
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND MakeWindow(const std::string& class_name)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = SinkProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = class_name.c_str();
    RegisterClassA(&wc);
    return CreateWindowExA(0, class_name.c_str(), "sink", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// A window that reports what it receives; ends when its input ends or after a minute.
int SinkCommand(const std::string& class_name)
{
    HWND window = MakeWindow(class_name);
    if (!window)
        return 3;
    Say(std::to_string(reinterpret_cast<INT_PTR>(window)));
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 60000) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return 0;
}

// A window whose thread never handles a message again.
int HungCommand(const std::string& class_name)
{
    HWND window = MakeWindow(class_name);
    if (!window)
        return 3;
    Say(std::to_string(reinterpret_cast<INT_PTR>(window)));
    Sleep(60000);
    return 0;
}

int FmoSetCommand(const std::string& name, const std::string& key, const std::string& value)
{
    tprofilerfmo table(name);
    if (!table.Mapped())
        return 3;
    table.SetString(key, value);
    Say("set");
    return 0;
}

int FmoGetCommand(const std::string& name, const std::string& key)
{
    tprofilerfmo table(name);
    Say("[" + table.GetString(key, "<none>") + "]");
    return 0;
}

// Many changes in a row, each of its own key, to race another writer.
int FmoManyCommand(const std::string& name, const std::string& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        tprofilerfmo table(name);
        table.SetString(prefix + std::to_string(i), "v");
    }
    Say("done");
    return 0;
}

// Waits for the event "<name>.go", so that several copies start together.
void WaitToGo(const std::string& name)
{
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (name + ".go").c_str());
    if (go) {
        WaitForSingleObject(go, 10000);
        CloseHandle(go);
    }
}

// Loads the ".det" file of `base` (with the key registry of the current folder) `count` times;
// every load must give the line "id,<expected>".
int DetLoadCommand(const std::string& base, const std::string& expected, int count, const std::string& start)
{
    WaitToGo(start);
    int wrong = 0, ended = 0;
    for (int i = 0; i < count; ++i) {
        try {
            tstringlistex lines;
            LoadDataFile(lines, base);
            if (lines.Count() != 1 || lines[0] != "id," + expected)
                ++wrong;
        } catch (const ProgramEnd&) {
            ++ended;
        }
    }
    Say("wrong " + std::to_string(wrong) + " ended " + std::to_string(ended));
    return 0;
}

// Saves one settings file `count` times, each save one line of its own.
int SaveManyCommand(const std::string& path, const std::string& tag, int count, const std::string& start)
{
    WaitToGo(start);
    int ended = 0;
    for (int i = 0; i < count; ++i) {
        try {
            tprofiler store(path);
            store.WriteString(tag + std::to_string(i % 25), std::to_string(i));
            store.Flush();
        } catch (const ProgramEnd&) {
            ++ended;
        }
    }
    Say("ended " + std::to_string(ended));
    return 0;
}

// A library whose start-up routine faults, loaded inside a guard; then a new thread must start.
int GuardedLoadCommand()
{
    HMODULE module = reinterpret_cast<HMODULE>(1);
    const bool completed = GuardedCall([&] { module = LoadLibraryA("faultinit.dll"); });
    Say(std::string("guarded load ") + (completed ? "completed" : "faulted") + (module ? " module" : " no module"));
    HANDLE thread = CreateThread(nullptr, 0, [](void*) -> DWORD { return 7; }, nullptr, 0, nullptr);
    const bool ran = thread && WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
    Say(ran ? "new thread ran" : "new thread hung");
    return 0;
}

// Registers a window of its own in the running-instance list `count` times, says "done" and
// stays (so that its window stays alive) until the event `release` is set.
int RegisterCommand(int count, const std::string& release)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    Say("window " + std::to_string(static_cast<long long>(reinterpret_cast<INT_PTR>(window))));
    WaitToGo(release);
    for (int i = 0; i < count; ++i)
        RegisterInstanceWindow(window);
    Say("done");
    HANDLE done = OpenEventA(SYNCHRONIZE, FALSE, release.c_str());
    if (done)
        WaitForSingleObject(done, 30000);
    DestroyWindow(window);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string command = argv[1];
    auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
    if (command == "fault")
        return FaultCommand();
    if (command == "claim")
        return ClaimCommand(arg(2), arg(3));
    if (command == "sink")
        return SinkCommand(arg(2));
    if (command == "hung")
        return HungCommand(arg(2));
    if (command == "fmo-set")
        return FmoSetCommand(arg(2), arg(3), arg(4));
    if (command == "fmo-get")
        return FmoGetCommand(arg(2), arg(3));
    if (command == "fmo-many")
        return FmoManyCommand(arg(2), arg(3), std::atoi(arg(4).c_str()));
    if (command == "det-load")
        return DetLoadCommand(arg(2), arg(3), std::atoi(arg(4).c_str()), arg(5));
    if (command == "save-many")
        return SaveManyCommand(arg(2), arg(3), std::atoi(arg(4).c_str()), arg(5));
    if (command == "guarded-load")
        return GuardedLoadCommand();
    if (command == "register")
        return RegisterCommand(std::atoi(arg(2).c_str()), arg(3));
    return 2;
}
