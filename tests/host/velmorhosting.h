#pragma once
// The harness of the tests that run velmor.exe for real: a program folder made from the staged one,
// whose ghost runs the logging test module, a host started from it and found through the shared
// memory "Sakura", and the lines of that table.
#include "core/handles.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "foundation/tprofilerfmo.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmorhosting {

using testing_support::BinaryPath;
using testing_support::TestFolder;
using testing_support::TestModule;

inline const char* const kTable =
    "!version SHIORI/2.5\n"
    "[OnBoot]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]hello\\e\n"
    "[OnClose]\nSHIORI/2.5 200 OK\nSentence: \\h\\s[0]bye\\-\n";

inline std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Keys as the keyboard gives them to the focused window: each a key and whether it goes down.
inline void Keys(std::initializer_list<std::pair<WORD, bool>> strokes)
{
    std::vector<INPUT> inputs;
    for (const auto& stroke : strokes) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = stroke.first;
        input.ki.dwFlags = stroke.second ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

inline bool WaitFor(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// How many times the part stands in the text, counted without overlaps.
inline int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size()))
        ++n;
    return n;
}

// Makes the window the one that takes the keyboard: the foreground window, and the focus of its
// own thread on it or a child of it. The second comes a moment after the first, once the window's
// thread has handled its activation; a key sent between the two reaches no window of the program.
// A real double click at a point of the window's client area (SendInput: both clicks at once, as
// the user's quick double click).
inline void DoubleClickAt(HWND window, POINT at)
{
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    INPUT clicks[4]{};
    const DWORD flags[4] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 4; ++i) {
        clicks[i].type = INPUT_MOUSE;
        clicks[i].mi.dwFlags = flags[i];
    }
    SendInput(4, clicks, sizeof(INPUT));
}

// The screen's pixels of a rectangle, row by row, as the user sees them (colours without alpha).
inline std::vector<COLORREF> ScreenPixels(const RECT& r)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return {};
    std::vector<COLORREF> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<const DWORD*>(bits)[i] & 0xffffff;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

inline bool TakeKeys(HWND window, int ms = 5000)
{
    SetForegroundWindow(window);
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return WaitFor(
        [&] {
            // The host may hand the foreground on meanwhile (its log-off path gives it to its
            // application window): asked again, as a user would click again.
            if (GetForegroundWindow() != window)
                SetForegroundWindow(window);
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) && info.hwndFocus &&
                   (info.hwndFocus == window || IsChild(window, info.hwndFocus));
        },
        ms);
}

// The lines of the shared table.
inline std::vector<std::string> TableLines()
{
    tprofilerfmo table("Sakura");
    std::vector<std::string> lines;
    for (int i = 0; i < table.Lines().Count(); ++i)
        lines.push_back(table.Lines()[i]);
    return lines;
}

inline std::string TableValue(const std::string& key)
{
    tprofilerfmo table("Sakura");
    return table.GetString(key, "");
}

// A program folder of its own: the staged programs, DLLs, languages and package, with the
// default ghost's module replaced by the logging test module.
class tprogramfolder {
public:
    explicit tprogramfolder(const std::string& name) : folder(name)
    {
        namespace fs = std::filesystem;
        const fs::path stage = BinaryPath("stage");
        for (const fs::directory_entry& entry : fs::directory_iterator(stage)) {
            const std::string leaf = entry.path().filename().string();
            if (leaf == "profile" || leaf == "log" || leaf == "temp")
                continue;
            fs::copy(entry.path(), fs::path(folder.Path()) / leaf, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        master = folder.File("ghost\\tovani\\ghost\\master");
        fs::remove(master + "\\shiori.dll");
        module.reset(new TestModule("testshiori", master, "shiori.dll"));
        module->SetTable(kTable);
        // Not a first start: the ghost says "OnBoot".
        fs::create_directories(master + "\\profile");
        folder.Write("ghost\\tovani\\ghost\\master\\profile\\mainform.txt", "firstboot,0\r\n");
        fs::create_directories(folder.File("profile"));
    }

    std::string Exe() const { return folder.File("velmor.exe"); }
    std::string Settings() const { return folder.Read("profile\\mainform.txt"); }
    std::string Received() const { return module->Received(); }

    TestFolder folder;
    std::string master;
    std::unique_ptr<TestModule> module;
};

// A second ghost in the program folder: a copy of the first under other names, with its own
// descript.txt lines added.
inline void AddGhost(const tprogramfolder& program, const std::string& folder, const std::string& name, const std::string& kero,
              const std::string& more = std::string())
{
    namespace fs = std::filesystem;
    fs::copy(program.folder.File("ghost\\tovani"), program.folder.File("ghost\\" + folder), fs::copy_options::recursive);
    program.folder.Write("ghost\\" + folder + "\\ghost\\master\\descript.txt",
                         "charset,Shift_JIS\r\ntype,ghost\r\nname," + name + "\r\nsakura.name," + name + "\r\nkero.name," + kero + "\r\n" + more);
}

// One top-level window as seen at one moment.
struct twindowseen {
    HWND window = nullptr;
    std::string classname, title;
    bool visible = false;
    RECT rect{0, 0, 0, 0};
    int opacity = 255;
};

// The opacity the system shows the window with: 255 unless it is layered with less.
inline int Opacity(HWND window)
{
    BYTE alpha = 255;
    COLORREF key = 0;
    DWORD flags = 0;
    if ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) && GetLayeredWindowAttributes(window, &key, &alpha, &flags) &&
        (flags & LWA_ALPHA))
        return alpha;
    return 255;
}

// The top-level windows of a process (0: of every process), as they are now.
inline std::vector<twindowseen> WindowsOf(DWORD process)
{
    struct tfind {
        DWORD process;
        std::vector<twindowseen> found;
    } find{process, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            tfind& f = *reinterpret_cast<tfind*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (f.process != 0 && owner != f.process)
                return TRUE;
            twindowseen seen;
            seen.window = window;
            char text[256] = {};
            GetClassNameA(window, text, sizeof text);
            seen.classname = text;
            text[0] = 0;
            GetWindowTextA(window, text, sizeof text);
            seen.title = text;
            seen.visible = IsWindowVisible(window) != FALSE;
            GetWindowRect(window, &seen.rect);
            seen.opacity = Opacity(window);
            f.found.push_back(seen);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// The visible top-level windows of a process.
inline std::set<HWND> VisibleWindowsOf(DWORD process)
{
    std::set<HWND> shown;
    for (const twindowseen& seen : WindowsOf(process))
        if (seen.visible)
            shown.insert(seen.window);
    return shown;
}

// The process's visible top-level window of the class (and caption, when given); null when none.
inline HWND ShownWindowOf(DWORD process, const std::string& classname, const std::string& caption = std::string())
{
    for (const twindowseen& w : WindowsOf(process))
        if (w.visible && w.classname == classname && (caption.empty() || w.title == caption))
            return w.window;
    return nullptr;
}

// Every host a test starts ends with the test program, even when the program itself is stopped.
inline HANDLE HostJob()
{
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made)
            SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return made;
    }();
    return job;
}

class thost {
public:
    explicit thost(const std::string& exe, const std::string& arguments = std::string())
    {
        std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
        const std::string dir = exe.substr(0, exe.find_last_of('\\'));
        STARTUPINFOA si{};
        si.cb = sizeof si;
        started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &info) != FALSE;
        if (started) {
            if (HostJob())
                AssignProcessToJobObject(HostJob(), info.hProcess);
            CloseHandle(info.hThread);
        }
        folder = Lower(dir + "\\");
    }
    ~thost()
    {
        if (started && Running()) {
            TerminateProcess(info.hProcess, 1);
            WaitForSingleObject(info.hProcess, 5000);
        }
        if (started)
            CloseHandle(info.hProcess);
    }

    bool Running() const { return WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD ExitCode(int ms = 20000) const
    {
        WaitForSingleObject(info.hProcess, static_cast<DWORD>(ms));
        DWORD code = 12345;
        GetExitCodeProcess(info.hProcess, &code);
        return code;
    }

    // Waits until the host's keys are in the shared memory (written right after start-up).
    bool WaitListed(int ms = 60000)
    {
        return WaitFor([this] {
            for (const std::string& line : TableLines()) {
                const size_t separator = line.find('\x01');
                const std::string key = line.substr(0, separator);
                if (key.size() > 5 && key.compare(key.size() - 5, 5, ".path") == 0 && Lower(line.substr(separator + 1)) == folder) {
                    id = key.substr(0, key.size() - 5);
                    window = reinterpret_cast<HWND>(static_cast<intptr_t>(std::atoll(TableValue(id + ".hwnd").c_str())));
                    // Keys a killed host of the same folder left behind are not this host's.
                    DWORD process = 0;
                    if (window && GetWindowThreadProcessId(window, &process) && process == info.dwProcessId)
                        return true;
                }
            }
            return false;
        }, ms);
    }

    LRESULT Ask(WPARAM wparam, LPARAM lparam) const
    {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(window, RegisterWindowMessageA("Sakura"), wparam, lparam, SMTO_BLOCK, 15000, &answer);
        return static_cast<LRESULT>(answer);
    }

    PROCESS_INFORMATION info{};
    bool started = false;
    std::string folder;
    std::string id;
    HWND window = nullptr;
};

// Raises an event in the host's ghost through the message slots: the name in the Event slot, then
// wParam 256 of the "Sakura" message.
inline bool RaiseThroughSlots(const thost& host, const std::string& event)
{
    const tkernelhandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, host.info.dwProcessId));
    if (!process.get())
        return false;
    const std::string bytes = event + '\0';
    SIZE_T written = 0;
    if (!WriteProcessMemory(process.get(), reinterpret_cast<void*>(host.Ask(139, -1)), bytes.data(), bytes.size(), &written))
        return false;
    host.Ask(256, 0);
    return true;
}

// A file dropped on the window, as the shell hands it over: the drop block lies in the receiving
// program's memory, which frees it with DragFinish.
inline bool DropOn(const thost& host, const std::string& path)
{
    const tkernelhandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, host.info.dwProcessId));
    if (!process.get())
        return false;
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = FALSE;
    std::string block(reinterpret_cast<const char*>(&header), sizeof header);
    block += path;
    block.append(2, '\0');
    void* remote = VirtualAllocEx(process.get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    if (!remote || !WriteProcessMemory(process.get(), remote, block.data(), block.size(), &written))
        return false;
    return PostMessageA(host.window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != FALSE;
}

}  // namespace velmorhosting
