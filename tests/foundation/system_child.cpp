// The second process of the system-helper tests. Each command does one thing and reports on
// stdout (flushed line by line, since a pipe is fully buffered otherwise).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/guardedcall.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string command = argv[1];
    if (command == "fault")
        return FaultCommand();
    return 2;
}
