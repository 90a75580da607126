#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/handles.h"

// Thin operations over the window system and the kernel: finding windows, the start-up
// mutexes, texts by WM_COPYDATA, region files, screen and monitor geometry, the wallpaper,
// system folders and version, and starting programs.

// ---- Windows and messages ----

// What FindByClassName gives when no window matches. Note that this value is also
// HWND_TOPMOST: callers test for it before passing the result on.
inline HWND WindowNotFound() { return reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)); }

class twindowseeker {
public:
    twindowseeker() = default;
    // The first top-level window whose class name equals the text byte for byte and that passes
    // the filters that are on; WindowNotFound() when none.
    HWND FindByClassName(const std::string& class_name) const;
    void SetVisibleOnly(bool on) { visible_only_ = on; }
    void SetUnownedOnly(bool on) { unowned_only_ = on; }

private:
    bool visible_only_ = false;
    bool unowned_only_ = false;
};

// A popup menu (class "#32768") exists and is visible.
bool IsPopupMenuOpen();
// A window moved to the screen point (its size kept) unless it stands there already.
void MoveWindowTo(HWND window, int left, int top);

// Time limits for messages to other programs' windows: a window that does not answer within
// the limit (or that the system already takes for hung) is given up.
constexpr UINT kCopyDataTimeoutMs = 5000;
constexpr UINT kBroadcastTimeoutMs = 1000;

// Sends WM_COPYDATA (wParam 0, identifier 9801, the text with its terminating zero byte) and
// waits until the window has handled it, at most `timeout_ms`. True when it was handled.
bool SendCopyData(HWND window, const std::string& text, UINT timeout_ms = kCopyDataTimeoutMs);
// Sends the message (lParam 0) to every top-level window in turn, each with a time limit.
void BroadcastToTopWindows(UINT message, WPARAM wparam, UINT timeout_ms = kBroadcastTimeoutMs);

// A non-empty path becomes the desktop wallpaper (stored and announced); the empty path removes
// it and then tells every top-level window WM_WININICHANGE. The system call's result.
bool SetWallpaper(const std::string& path);

// Writes the region's data (header and rectangles) to the file, replacing it whole; throws
// EInOutError when the file cannot be written.
void SaveRegionToFile(HRGN region, const std::string& path);
// Builds a region from a file SaveRegionToFile wrote. Throws EInOutError when the file cannot
// be read; a file whose data is not a well-formed region (a damaged or foreign cache file) gives
// nullptr, so that the caller builds the region afresh.
tregion LoadRegionFromFile(const std::string& path);

// Puts the text on the clipboard as CF_TEXT (the bytes and a terminating zero), owned by the
// window; waits up to `timeout_ms` while another program holds the clipboard open. True when it
// was put.
bool SetClipboardText(HWND owner, const std::string& text, UINT timeout_ms = 500);

// ---- Mutexes ----

// Creates (or opens) a mutex named LowerExeName(), not owned.
tkernelhandle CreateExeMutex();
// Every "\" of the name becomes "_" (object names cannot hold "\"; the walk keeps double-byte
// characters whole), then as CreateExeMutex.
tkernelhandle CreateNamedMutex(const std::string& name);
// With the same replacement: a mutex of that name exists.
bool NamedMutexExists(const std::string& name);
void ReleaseMutexHandle(HANDLE mutex);
// The single-copy check in one step: creates the mutex of that name (replaced as above) and
// tells whether it existed already, so two copies started together cannot both go on. Returns
// the mutex, or none when another copy holds it (or it cannot be made) and `already` says
// which.
tkernelhandle ClaimSingleCopyMutex(const std::string& name, bool& already);
std::string MutexObjectName(const std::string& name);

// ---- Geometry ----

// Binds MonitorFromWindow and GetMonitorInfoA when the system has them (module start), and
// frees them again.
void BindOptionalApis();
void FreeOptionalApis();

int ScreenWidth();
int ScreenHeight();
int WorkAreaLeft();
int WorkAreaTop();
int WorkAreaRight();
int WorkAreaBottom();
// The monitor nearest the window when both monitor entries are bound, else the screen.
RECT MonitorRectOf(HWND window);
bool IsPrimaryMonitorOf(HWND window);
int WorkAreaBottomOf(HWND window);
// The work area of the window's monitor: the desktop's work area on the primary monitor, the whole
// monitor elsewhere (as its bottom above).
RECT WorkAreaRectOf(HWND window);
int MonitorCenterX(HWND window);
int CursorX();
int CursorY();
COLORREF DesktopColor();

// ---- Folders, programs and the system ----

std::string WindowsFolder();  // with trailing "\"
std::string TempFolder();     // with trailing "\"
// A new, empty file in TempFolder made by the system with the prefix "tmp0"; "" on failure.
std::string TempFileName();
bool PdhAvailable();
// "32s", "ME", "95", "98", "2000", "NT" or "??" from the platform and version numbers.
std::string OsNameOf(DWORD platform, DWORD major, DWORD minor);
std::string OsName();
bool KeyIsDown(int virtual_key);
uint32_t PerfCounterLow();
// Starts the program shown normally; true when it started. Goes through the program-runner
// seam, so tests see the command line instead of a started program.
bool RunProgram(const std::string& command_line);
using ProgramRunner = bool (*)(const std::string& command_line);
// Replaces the runner; nullptr restores the real one. Returns the previous runner.
ProgramRunner SetProgramRunner(ProgramRunner runner);
// Opens a file or URL as the shell does ("open", shown normally), with the parameters apart and
// no working folder; true when it opened. Goes through the shell-open seam, so tests see what
// would be opened instead of a started program.
bool ShellOpen(HWND owner, const std::string& file, const std::string& parameters);
using ShellOpener = bool (*)(HWND owner, const std::string& file, const std::string& parameters);
// Replaces the opener; nullptr restores the real one. Returns the previous opener.
ShellOpener SetShellOpener(ShellOpener opener);
// The host treats the machine as connected.
inline bool IsOnline() { return true; }
