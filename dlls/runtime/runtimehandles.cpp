// Linked into every DLL the project builds, together with the linker's --wrap of the calls below
// (cmake/Velmor.cmake). Each DLL carries its own static copy of the thread library, and that copy
// keeps kernel objects for as long as the process lives: a duplicate of the handle of every thread
// that used it and an event beside it, two semaphores for its lock of thread-specific keys, and a
// TLS index. None of them is given back when the DLL is freed, so a module loaded and freed at
// every ghost change left them behind each time (and the TLS indices, about a thousand in a
// process, would run out).
//
// So the DLL's own calls that make such objects go through this ledger: what the DLL's code makes
// and has not closed by the time the DLL is freed is closed then (ReleaseRuntimeHandles, called
// last by releaseonunload.cpp). Only objects that never leave the DLL are made by these calls: the
// thread library's, and the project code's own events, which it closes itself.
#include <windows.h>

#include <cstddef>

#include "dlls/runtime/runtimehandles.h"

// The names the linker gives the wrapped import pointers: "__wrap_" before the import's own name,
// whose i686 form carries the leading underscore and the stdcall suffix.
#if defined(__i386__)
#define VELMOR_WRAPPED(name, bytes) "___wrap__imp__" #name "@" #bytes
#define VELMOR_REAL(name, bytes) "___real__imp__" #name "@" #bytes
#else
#define VELMOR_WRAPPED(name, bytes) "__wrap___imp_" #name
#define VELMOR_REAL(name, bytes) "__real___imp_" #name
#endif

extern "C" {
extern decltype(&::CreateEventA) realcreateevent __asm__(VELMOR_REAL(CreateEventA, 16));
extern decltype(&::CreateSemaphoreA) realcreatesemaphore __asm__(VELMOR_REAL(CreateSemaphoreA, 16));
extern decltype(&::DuplicateHandle) realduplicatehandle __asm__(VELMOR_REAL(DuplicateHandle, 28));
extern decltype(&::CloseHandle) realclosehandle __asm__(VELMOR_REAL(CloseHandle, 4));
extern decltype(&::TlsAlloc) realtlsalloc __asm__(VELMOR_REAL(TlsAlloc, 0));
extern decltype(&::TlsFree) realtlsfree __asm__(VELMOR_REAL(TlsFree, 4));
}

namespace {

// Plain storage, zero before any code of the DLL runs and never destroyed: the ledger is used from
// the DLL's first constructor to after its last destructor. The lock is a slim lock, not the
// thread library's, which calls in here. A full ledger only stops recording: what it cannot hold
// is left as it was before.
constexpr std::size_t handlelimit = 1024;
constexpr std::size_t indexlimit = 16;

SRWLOCK ledgerlock = SRWLOCK_INIT;
HANDLE handles[handlelimit];
std::size_t handlecount;
DWORD indices[indexlimit];
std::size_t indexcount;

void Note(HANDLE h)
{
    if (!h)
        return;
    AcquireSRWLockExclusive(&ledgerlock);
    if (handlecount < handlelimit)
        handles[handlecount++] = h;
    ReleaseSRWLockExclusive(&ledgerlock);
}

void Forget(HANDLE h)
{
    AcquireSRWLockExclusive(&ledgerlock);
    for (std::size_t i = 0; i < handlecount; ++i)
        if (handles[i] == h) {
            handles[i] = handles[--handlecount];
            break;
        }
    ReleaseSRWLockExclusive(&ledgerlock);
}

HANDLE WINAPI LedgerCreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manual, BOOL initial, LPCSTR name)
{
    HANDLE h = realcreateevent(attributes, manual, initial, name);
    Note(h);
    return h;
}

HANDLE WINAPI LedgerCreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCSTR name)
{
    HANDLE h = realcreatesemaphore(attributes, initial, maximum, name);
    Note(h);
    return h;
}

BOOL WINAPI LedgerDuplicateHandle(HANDLE fromprocess, HANDLE source, HANDLE toprocess, LPHANDLE target,
                                  DWORD access, BOOL inherit, DWORD options)
{
    const BOOL ok = realduplicatehandle(fromprocess, source, toprocess, target, access, inherit, options);
    // Only a handle made in this process is this DLL's to close.
    if (ok && target && (toprocess == GetCurrentProcess() || GetProcessId(toprocess) == GetCurrentProcessId()))
        Note(*target);
    return ok;
}

BOOL WINAPI LedgerCloseHandle(HANDLE h)
{
    Forget(h);
    return realclosehandle(h);
}

DWORD WINAPI LedgerTlsAlloc()
{
    const DWORD index = realtlsalloc();
    if (index != TLS_OUT_OF_INDEXES) {
        AcquireSRWLockExclusive(&ledgerlock);
        if (indexcount < indexlimit)
            indices[indexcount++] = index;
        ReleaseSRWLockExclusive(&ledgerlock);
    }
    return index;
}

BOOL WINAPI LedgerTlsFree(DWORD index)
{
    AcquireSRWLockExclusive(&ledgerlock);
    for (std::size_t i = 0; i < indexcount; ++i)
        if (indices[i] == index) {
            indices[i] = indices[--indexcount];
            break;
        }
    ReleaseSRWLockExclusive(&ledgerlock);
    return realtlsfree(index);
}

}  // namespace

extern "C" {
decltype(&::CreateEventA) wrappedcreateevent __asm__(VELMOR_WRAPPED(CreateEventA, 16)) = LedgerCreateEvent;
decltype(&::CreateSemaphoreA) wrappedcreatesemaphore __asm__(VELMOR_WRAPPED(CreateSemaphoreA, 16)) =
    LedgerCreateSemaphore;
decltype(&::DuplicateHandle) wrappedduplicatehandle __asm__(VELMOR_WRAPPED(DuplicateHandle, 28)) =
    LedgerDuplicateHandle;
decltype(&::CloseHandle) wrappedclosehandle __asm__(VELMOR_WRAPPED(CloseHandle, 4)) = LedgerCloseHandle;
decltype(&::TlsAlloc) wrappedtlsalloc __asm__(VELMOR_WRAPPED(TlsAlloc, 0)) = LedgerTlsAlloc;
decltype(&::TlsFree) wrappedtlsfree __asm__(VELMOR_WRAPPED(TlsFree, 4)) = LedgerTlsFree;
}

void ReleaseRuntimeHandles()
{
    // At the process's end another thread may have been stopped while it held the lock: leave the
    // objects to the system then rather than wait for a lock nobody will give back.
    if (!TryAcquireSRWLockExclusive(&ledgerlock))
        return;
    for (std::size_t i = 0; i < handlecount; ++i)
        realclosehandle(handles[i]);
    handlecount = 0;
    for (std::size_t i = 0; i < indexcount; ++i)
        realtlsfree(indices[i]);
    indexcount = 0;
    ReleaseSRWLockExclusive(&ledgerlock);
}
