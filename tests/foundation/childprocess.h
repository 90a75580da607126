#pragma once
// Starts a helper program of the tests and collects its exit code and output.
#include <windows.h>

#include <string>

namespace testing_support {

struct ChildResult {
    bool started = false;
    bool finished = false;  // ended within the time limit
    DWORD exit_code = 0;
    std::string output;     // stdout and stderr
};

class Child {
public:
    // Starts `command_line`; its stdout and stderr go to one pipe read by Finish.
    explicit Child(const std::string& command_line)
    {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_, &write_end, &sa, 0))
            return;
        SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = write_end;
        si.hStdError = write_end;
        std::string cmd = command_line;
        started_ = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi_) != 0;
        CloseHandle(write_end);
    }
    ~Child()
    {
        if (started_) {
            if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(pi_.hProcess, 1);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
        if (read_)
            CloseHandle(read_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return started_; }
    // Ends the program now and waits until it is gone.
    void Kill()
    {
        if (started_) {
            TerminateProcess(pi_.hProcess, 1);
            WaitForSingleObject(pi_.hProcess, 10000);
        }
    }
    DWORD ProcessId() const { return pi_.dwProcessId; }

    // Reads one line of output (without its line end); "" at the end of output.
    std::string ReadLine()
    {
        std::string line;
        char c;
        DWORD n;
        while (ReadFile(read_, &c, 1, &n, nullptr) && n == 1) {
            if (c == '\n')
                break;
            if (c != '\r')
                line += c;
        }
        return line;
    }

    ChildResult Finish(DWORD timeout_ms = 30000)
    {
        ChildResult r;
        r.started = started_;
        if (!started_)
            return r;
        char buffer[4096];
        DWORD n;
        while (ReadFile(read_, buffer, sizeof buffer, &n, nullptr) && n > 0)
            r.output.append(buffer, n);
        r.finished = WaitForSingleObject(pi_.hProcess, timeout_ms) == WAIT_OBJECT_0;
        GetExitCodeProcess(pi_.hProcess, &r.exit_code);
        return r;
    }

private:
    bool started_ = false;
    HANDLE read_ = nullptr;
    PROCESS_INFORMATION pi_{};
};

// The folder of the running test program, with trailing "\".
inline std::string ProgramFolder()
{
    char buffer[MAX_PATH];
    std::string path(buffer, GetModuleFileNameA(nullptr, buffer, MAX_PATH));
    return path.substr(0, path.find_last_of('\\') + 1);
}

}  // namespace testing_support
