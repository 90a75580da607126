#pragma once
// Counts of what a process holds of the kernel: its handles and its TLS indices. Under wine the
// system's own count (GetProcessHandleCount) stays 0, so the handles are counted from the
// system's list of every process's handles, which wine keeps.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace testing_support {

// The handles of this process, or -1 where the system gives no list.
inline long KernelHandles()
{
    DWORD own = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &own) && own > 0)
        return long(own);
    // The extended list (class 64): one entry per handle, with the owning process's id.
    struct tentry {
        void* object;
        ULONG_PTR process;
        HANDLE handle;
        ULONG access;
        USHORT creator;
        USHORT type;
        ULONG attributes;
        ULONG reserved;
    };
    struct tlist {
        ULONG_PTR count;
        ULONG_PTR reserved;
        tentry entries[1];
    };
    using tquery = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<tquery>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    std::vector<std::uint64_t> buffer(1 << 16);
    LONG status = 0;
    for (int tries = 0; tries < 8; ++tries) {
        ULONG needed = 0;
        status = query(64, buffer.data(), ULONG(buffer.size() * sizeof buffer[0]), &needed);
        if (status != LONG(0xC0000004))  // the buffer is too small
            break;
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0)
        return -1;
    const auto* list = reinterpret_cast<const tlist*>(buffer.data());
    long count = 0;
    for (ULONG_PTR i = 0; i < list->count; ++i)
        if (list->entries[i].process == GetCurrentProcessId())
            ++count;
    return count;
}

// The lowest TLS index free now: it climbs when indices are taken and never given back.
inline DWORD FirstFreeTlsIndex()
{
    const DWORD index = TlsAlloc();
    if (index != TLS_OUT_OF_INDEXES)
        TlsFree(index);
    return index;
}

}  // namespace testing_support
