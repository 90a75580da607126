// Run by tools/wine-run.sh when it warms a wine server for a display: brings the session's desktop
// up, waiting as long as a loaded machine needs, then runs the given program (wineboot) while it
// holds the desktop, so that no program makes the desktop first under wine's own 10 s wait (which
// would leave it without a display driver for the whole session). Exits 1 when the desktop is not
// ready or has no process of its own (no window can be created in this session), else with the
// program's exit code (0 without a program).
#include "foundation/systemhelpers.h"

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    std::string note;
    if (!WaitForDesktop(120000, note)) {
        std::printf("desktop not ready: %s\n", note.c_str());
        std::fflush(stdout);
        return 1;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &owner);
    if (owner == 0) {
        std::printf("the desktop has no process of its own: it was made without a display driver\n");
        std::fflush(stdout);
        return 1;
    }
    if (argc < 2)
        return 0;
    std::string command;
    for (int i = 1; i < argc; ++i)
        command += std::string(i > 1 ? " " : "") + "\"" + argv[i] + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start %s (error %lu)\n", command.c_str(), GetLastError());
        std::fflush(stdout);
        return 1;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
