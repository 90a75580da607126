/*
 * Wraps window-system and kernel calls: finding and messaging windows, region files, mutexes,
 * screen and monitor geometry, folders, version, program start and clipboard. The window search
 * passes a SeekState through EnumWindows and stops at the first match. Monitor geometry depends on
 * BindOptionalApis having bound two user32 entries; without them every monitor query falls back to
 * the whole screen. Program start and shell open go through function pointers that tests may
 * replace and nullptr restores.
 */
#include "foundation/systemhelpers.h"

#include <cstring>
#include <vector>

#include "foundation/atomicfile.h"
#include "core/exceptions.h"
#include "foundation/filehelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/windowregion.h"

#include <shellapi.h>

namespace {

// ---- window search ----

struct SeekState {
    // The wanted class name and filters, and the result field that SeekWindow fills on the first
    // match.
    const std::string* class_name;
    bool visible_only;
    bool unowned_only;
    HWND found;
};

BOOL CALLBACK SeekWindow(HWND window, LPARAM param)
{
    SeekState& state = *reinterpret_cast<SeekState*>(param);
    char name[256];
    // GetClassNameA returns the length without the terminating zero, so the comparison is over
    // exactly those bytes; 0 means the call failed and the window is skipped.
    const int n = GetClassNameA(window, name, sizeof name);
    if (n <= 0 || std::string(name, static_cast<size_t>(n)) != *state.class_name)
        return TRUE;
    if (state.visible_only && !IsWindowVisible(window))
        return TRUE;
    if (state.unowned_only && GetWindow(window, GW_OWNER) != nullptr)
        return TRUE;
    state.found = window;
    // FALSE stops EnumWindows, so only the first matching window in enumeration order is kept.
    return FALSE;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM param)
{
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// ---- optional entry points ----

using MonitorFromWindowFunc = HMONITOR(WINAPI*)(HWND, DWORD);
using GetMonitorInfoFunc = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
tmodulehandle g_user32;
MonitorFromWindowFunc g_monitor_from_window = nullptr;
GetMonitorInfoFunc g_get_monitor_info = nullptr;

RECT WorkArea()
{
    // The whole screen is the starting value of the rectangle the system call is asked to fill.
    RECT r{0, 0, ScreenWidth(), ScreenHeight()};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

bool RealRunner(const std::string& command_line)
{
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    // CreateProcessA may write into its command-line buffer, so it gets a writable copy rather
    // than the caller's string.
    std::string cmd = command_line;
    if (cmd.empty() || !CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // The thread and process handles are closed when this returns; the started program keeps
    // running without them.
    const tkernelhandle thread(pi.hThread), process(pi.hProcess);
    return true;
}

ProgramRunner g_runner = RealRunner;

bool RealShellOpener(HWND owner, const std::string& file, const std::string& parameters)
{
    if (file.empty())
        return false;
    const HINSTANCE result = ShellExecuteA(owner, "open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                                           nullptr, SW_SHOWNORMAL);
    // ShellExecuteA reports success with a value above 32 and failure with an error code of 32 or
    // less.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

ShellOpener g_opener = RealShellOpener;

}  // namespace

// ---- Windows and messages ----

HWND twindowseeker::FindByClassName(const std::string& class_name) const
{
    SeekState state{&class_name, visible_only_, unowned_only_, nullptr};
    EnumWindows(SeekWindow, reinterpret_cast<LPARAM>(&state));
    // A null found field means no window matched.
    return state.found ? state.found : WindowNotFound();
}

bool IsPopupMenuOpen()
{
    twindowseeker seeker;
    seeker.SetVisibleOnly(true);
    return seeker.FindByClassName("#32768") != WindowNotFound();
}

void MoveWindowTo(HWND window, int left, int top)
{
    RECT rect{};
    // When GetWindowRect fails, the rectangle is not trusted and the window is still moved.
    if (!window || (GetWindowRect(window, &rect) && rect.left == left && rect.top == top))
        return;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SendCopyData(HWND window, const std::string& text, UINT timeout_ms)
{
    // The text travels with its terminating zero byte; the empty text is that one byte.
    COPYDATASTRUCT data;
    data.dwData = 9801;
    data.cbData = static_cast<DWORD>(text.size() + 1);
    data.lpData = const_cast<char*>(text.c_str());
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                               SMTO_NORMAL | SMTO_ABORTIFHUNG, timeout_ms, &result) != 0;
}

void BroadcastToTopWindows(UINT message, WPARAM wparam, UINT timeout_ms)
{
    // Collected first: a window that answers may create or destroy windows.
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        DWORD_PTR result = 0;
        // The reply is ignored: a window that does not answer within timeout_ms, or is hung, is
        // skipped and the next one gets the message.
        SendMessageTimeoutA(window, message, wparam, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, timeout_ms, &result);
    }
}

bool SetWallpaper(const std::string& path)
{
    const UINT flags = SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE;
    // The path is passed as the untyped parameter, hence the const_cast; the system only reads it.
    const bool ok = SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()), flags) != 0;
    if (path.empty())
        BroadcastToTopWindows(WM_WININICHANGE, 0);
    return ok;
}

void SaveRegionToFile(HRGN region, const std::string& path)
{
    // The first call, with no buffer, returns the size the data needs; the second call must fill
    // exactly that many bytes, or the region is treated as unreadable.
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::string bytes(size, '\0');
    if (size == 0 || GetRegionData(region, size, reinterpret_cast<RGNDATA*>(&bytes[0])) != size)
        throw EInOutError("cannot read the region for " + path);
    if (!WriteFileAtomic(path, bytes))
        throw EInOutError("cannot write " + path);
}

tregion LoadRegionFromFile(const std::string& path)
{
    tfilehandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        throw EInOutError("cannot open " + path);
    LARGE_INTEGER size{};
    std::string bytes;
    // Files above 64 MiB are refused before any allocation, and this also keeps the size within
    // the DWORD given to ReadFile.
    bool ok = GetFileSizeEx(file.get(), &size) != 0 && size.QuadPart <= 64 * 1024 * 1024;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() || (ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    // The file handle is closed before the bytes are checked; from here on only the buffer is
    // used.
    file.reset();
    if (!ok)
        throw EInOutError("cannot read " + path);
    // Region caches live in shell folders that come from archives: check the header against the
    // file before the system reads the rectangles it promises.
    if (bytes.size() < sizeof(RGNDATAHEADER))
        return nullptr;
    RGNDATAHEADER header;
    std::memcpy(&header, bytes.data(), sizeof header);
    // nCount is bounded by the bytes actually present: with a 32-byte header and 16-byte
    // rectangles, an 80-byte file allows at most 3.
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES ||
        header.nCount > (bytes.size() - sizeof header) / sizeof(RECT))
        return nullptr;
    // One region call over the whole list, as a picture's outline is made (a rectangle list is
    // united one rectangle at a time by some systems). The rectangles must come as the system
    // writes them: bands from the top, left to right, none touching another.
    std::vector<RegionRun> runs(header.nCount);
    if (header.nCount)
        std::memcpy(runs.data(), bytes.data() + sizeof header, header.nCount * sizeof(RECT));
    int32_t width = 0, height = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RegionRun& r = runs[i];
        if (r.left >= r.right || r.top >= r.bottom)
            return nullptr;
        if (i > 0) {
            const RegionRun& p = runs[i - 1];
            const bool same_band = r.top == p.top && r.bottom == p.bottom;
            // Within one band a rectangle must start at or right of the previous one's right edge;
            // a new band must start at or below the previous band's bottom. So (0,0,10,5) then
            // (10,0,20,5) passes, and (5,0,20,5) in the same band is refused.
            if (same_band ? r.left < p.right : r.top < p.bottom)
                return nullptr;
        }
        // The largest right and bottom edges give the extent passed to RegionFromRuns.
        width = r.right > width ? r.right : width;
        height = r.bottom > height ? r.bottom : height;
    }
    return RegionFromRuns(runs, width, height);
}

// ---- Mutexes ----

std::string MutexObjectName(const std::string& name)
{
    return ReplaceAllPlain(name, "\\", "_");
}

tkernelhandle CreateExeMutex()
{
    return tkernelhandle(CreateMutexA(nullptr, FALSE, LowerExeName().c_str()));
}

tkernelhandle CreateNamedMutex(const std::string& name)
{
    return tkernelhandle(CreateMutexA(nullptr, FALSE, MutexObjectName(name).c_str()));
}

bool NamedMutexExists(const std::string& name)
{
    const tkernelhandle h(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, MutexObjectName(name).c_str()));
    return bool(h);
}

void ReleaseMutexHandle(HANDLE mutex)
{
    if (mutex)
        ReleaseMutex(mutex);
}

tkernelhandle ClaimSingleCopyMutex(const std::string& name, bool& already)
{
    already = false;
    tkernelhandle h(CreateMutexA(nullptr, FALSE, MutexObjectName(name).c_str()));
    // Read at once, before anything else can change the thread's last error.
    const DWORD error = GetLastError();
    if (!h) {
        // A mutex of another user's session or an object of another kind with that name.
        already = error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // The name was already taken: the handle just opened is closed on return and only `already`
    // reports it.
    if (error == ERROR_ALREADY_EXISTS) {
        already = true;
        return nullptr;
    }
    return h;
}

// ---- Geometry ----

void BindOptionalApis()
{
    // Binds at most once; a second call while user32 is held does nothing.
    if (g_user32)
        return;
    g_user32.reset(LoadLibraryA("user32.dll"));
    if (!g_user32)
        return;
    g_monitor_from_window =
        reinterpret_cast<MonitorFromWindowFunc>(reinterpret_cast<void*>(GetProcAddress(g_user32.get(), "MonitorFromWindow")));
    g_get_monitor_info =
        reinterpret_cast<GetMonitorInfoFunc>(reinterpret_cast<void*>(GetProcAddress(g_user32.get(), "GetMonitorInfoA")));
}

void FreeOptionalApis()
{
    g_monitor_from_window = nullptr;
    g_get_monitor_info = nullptr;
    g_user32.reset();
}

int ScreenWidth()
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int ScreenHeight()
{
    return GetSystemMetrics(SM_CYSCREEN);
}

int WorkAreaLeft()
{
    return WorkArea().left;
}

int WorkAreaTop()
{
    return WorkArea().top;
}

int WorkAreaRight()
{
    return WorkArea().right;
}

int WorkAreaBottom()
{
    return WorkArea().bottom;
}

RECT MonitorRectOf(HWND window)
{
    RECT screen{0, 0, ScreenWidth(), ScreenHeight()};
    if (!g_monitor_from_window || !g_get_monitor_info)
        return screen;
    HMONITOR monitor = g_monitor_from_window(window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !g_get_monitor_info(monitor, &info))
        return screen;
    return info.rcMonitor;
}

bool IsPrimaryMonitorOf(HWND window)
{
    const RECT r = MonitorRectOf(window);
    // The primary monitor's rectangle begins at 0,0, so any other origin means another monitor.
    return r.left == 0 && r.top == 0;
}

int WorkAreaBottomOf(HWND window)
{
    // Off the primary monitor, the whole monitor's bottom stands in for a work area.
    return IsPrimaryMonitorOf(window) ? WorkAreaBottom() : MonitorRectOf(window).bottom;
}

RECT WorkAreaRectOf(HWND window)
{
    return IsPrimaryMonitorOf(window) ? WorkArea() : MonitorRectOf(window);
}

int MonitorCenterX(HWND window)
{
    const RECT r = MonitorRectOf(window);
    return r.left + (r.right - r.left) / 2;
}

int CursorX()
{
    POINT p{0, 0};
    GetCursorPos(&p);
    return p.x;
}

int CursorY()
{
    POINT p{0, 0};
    GetCursorPos(&p);
    return p.y;
}

COLORREF DesktopColor()
{
    return GetSysColor(COLOR_DESKTOP);
}

// ---- Folders, programs and the system ----

std::string WindowsFolder()
{
    char buffer[MAX_PATH + 1];
    const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    // GetWindowsDirectoryA returns 0 on failure and at least the buffer size when the buffer is
    // too small; in both cases no bytes are kept from the buffer.
    std::string folder(buffer, n < sizeof buffer ? n : 0);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string TempFolder()
{
    char buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    std::string folder(buffer, n < sizeof buffer ? n : 0);
    // A failed call keeps the folder empty rather than turning it into "\".
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string TempFileName()
{
    char buffer[MAX_PATH + 1];
    // A unique number of 0 makes the system choose the name and create the empty file.
    if (!GetTempFileNameA(TempFolder().c_str(), "tmp0", 0, buffer))
        return std::string();
    return buffer;
}

bool PdhAvailable()
{
    return IsExistingFile(WindowsFolder() + "system32\\pdh.dll");
}

std::string OsNameOf(DWORD platform, DWORD major, DWORD minor)
{
    switch (platform) {
    case VER_PLATFORM_WIN32s:
        return "32s";
    case VER_PLATFORM_WIN32_WINDOWS:
        // For example, 4.90 gives "ME", 4.10 gives "98", and 4.0 or any major other than 4 gives
        // "95"; on NT, only major 5 gives "2000".
        if (major == 4 && minor >= 90)
            return "ME";
        if (major != 4 || minor == 0)
            return "95";
        return "98";
    case VER_PLATFORM_WIN32_NT:
        return major == 5 ? "2000" : "NT";
    default:
        return "??";
    }
}

std::string OsName()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info))
        return "??";
#pragma GCC diagnostic pop
    return OsNameOf(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

bool KeyIsDown(int virtual_key)
{
    // The high bit of GetAsyncKeyState is set while the key is down at the moment of the call.
    return (GetAsyncKeyState(virtual_key) & 0x8000) != 0;
}

uint32_t PerfCounterLow()
{
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // Only the low 32 bits are kept, so the value wraps around and fits only differences taken
    // over short spans.
    return static_cast<uint32_t>(counter.QuadPart & 0xFFFFFFFFu);
}

bool RunProgram(const std::string& command_line)
{
    return g_runner(command_line);
}

ProgramRunner SetProgramRunner(ProgramRunner runner)
{
    ProgramRunner previous = g_runner;
    // A null runner puts RealRunner back, so g_runner is never null.
    g_runner = runner ? runner : RealRunner;
    return previous;
}

bool ShellOpen(HWND owner, const std::string& file, const std::string& parameters)
{
    return g_opener(owner, file, parameters);
}

ShellOpener SetShellOpener(ShellOpener opener)
{
    ShellOpener previous = g_opener;
    g_opener = opener ? opener : RealShellOpener;
    return previous;
}

bool SetClipboardText(HWND owner, const std::string& text, UINT timeout_ms)
{
    // The text is copied into movable global memory before the clipboard is opened, so the
    // clipboard is held only for the two calls.
    tglobalblock block(GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
    if (!block)
        return false;
    {
        const tgloballock data(block.get());
        if (!data)
            return false;
        std::memcpy(data.get(), text.c_str(), text.size() + 1);
    }
    const DWORD start = GetTickCount();
    while (!OpenClipboard(owner)) {
        // The unsigned subtraction still gives the elapsed time across a wrap of the tick count;
        // the clipboard is tried again every 10 ms.
        if (GetTickCount() - start >= timeout_ms)
            return false;
        Sleep(10);
    }
    bool put = false;
    if (EmptyClipboard() && SetClipboardData(CF_TEXT, block.get()))
        put = true;
    CloseClipboard();
    // Released only after SetClipboardData accepted it; on failure the wrapper frees the memory.
    if (put)
        block.release();  // the clipboard owns it now
    return put;
}
