#include "foundation/guardedcall.h"

#include <windows.h>

#include <malloc.h>

#if defined(_M_X64) || defined(__x86_64__)
#define VELMOR_GUARD_X64 1
#endif

#ifdef VELMOR_GUARD_X64
// The captured context is resumed a second time when a guarded call faults, like setjmp: the
// compiler must keep what it needs after the capture in memory. On x86_64 the system's capture
// gives the context of its immediate caller.
extern "C" NTSYSAPI VOID NTAPI RtlCaptureContext(PCONTEXT ContextRecord) __attribute__((returns_twice));
using GuardResume = CONTEXT;
#else
// On i686 the system's capture takes the caller's caller from the frame-pointer chain, which is
// not the point to resume at; the guard keeps the registers the calling convention preserves,
// the stack pointer and the return address itself.
struct GuardRegisters {
    DWORD ebx, esi, edi, ebp, esp, eip;
};
using GuardResume = GuardRegisters;
extern "C" int __cdecl velmor_guard_capture(GuardRegisters* registers) __attribute__((returns_twice));
__asm__(
    ".text\n"
    ".globl _velmor_guard_capture\n"
    "_velmor_guard_capture:\n"
    "    movl 4(%esp), %eax\n"
    "    movl %ebx, 0(%eax)\n"
    "    movl %esi, 4(%eax)\n"
    "    movl %edi, 8(%eax)\n"
    "    movl %ebp, 12(%eax)\n"
    "    leal 4(%esp), %ecx\n"  // the stack pointer once it has returned
    "    movl %ecx, 16(%eax)\n"
    "    movl (%esp), %ecx\n"  // where it returns to
    "    movl %ecx, 20(%eax)\n"
    "    xorl %eax, %eax\n"
    "    ret\n");
#endif

namespace {

struct GuardFrame {
    GuardResume resume;        // where and with which registers to go on after a fault
    GuardFrame* previous;      // the enclosing guard of the thread (guards nest)
    volatile LONG faulted;
    DWORD code;
    const void* address;
};

// Faults the guard turns into failure. Breakpoints, single steps and the exceptions that
// programs raise on purpose (C++ exceptions among them) pass by.
bool IsHardwareFault(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        return false;
    }
}

// Puts the registers the guard needs back into the context the fault will continue with.
#ifdef VELMOR_GUARD_X64
void ResumeAtGuard(CONTEXT* context, const CONTEXT& resume)
{
    context->Rbx = resume.Rbx;
    context->Rbp = resume.Rbp;
    context->Rsi = resume.Rsi;
    context->Rdi = resume.Rdi;
    context->R12 = resume.R12;
    context->R13 = resume.R13;
    context->R14 = resume.R14;
    context->R15 = resume.R15;
    context->Rsp = resume.Rsp;
    context->Rip = resume.Rip;
    context->EFlags = resume.EFlags;
    // The floating-point and SSE state as it was, Xmm6..Xmm15 (kept across calls) included.
    context->FltSave = resume.FltSave;
}
#else
void ResumeAtGuard(CONTEXT* context, const GuardRegisters& resume)
{
    context->Ebx = resume.ebx;
    context->Esi = resume.esi;
    context->Edi = resume.edi;
    context->Ebp = resume.ebp;
    context->Esp = resume.esp;
    context->Eip = resume.eip;
    context->Eax = 1;
    context->EFlags &= ~0x400u;  // the direction flag is clear at every call boundary
    if ((context->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT) {
        // A fault in the middle of x87 code may leave values on the register stack; the
        // calling convention wants it empty.
        context->FloatSave.TagWord = 0xFFFF;
        context->FloatSave.StatusWord &= ~0x38FFu;  // top of stack, exception and busy flags
    }
}
#endif

#ifdef VELMOR_GUARD_X64

// The innermost guard of each thread, in a system TLS slot: the handler runs for every
// exception of every thread, and reading a slot never allocates (a fault inside the heap must
// not make the handler wait for the heap).
DWORD g_slot = TLS_OUT_OF_INDEXES;

GuardFrame* CurrentGuard()
{
    // TlsGetValue clears the thread's last error; the code that faulted may still want it.
    const DWORD error = GetLastError();
    GuardFrame* frame = static_cast<GuardFrame*>(TlsGetValue(g_slot));
    SetLastError(error);
    return frame;
}

void SetCurrentGuard(GuardFrame* frame)
{
    TlsSetValue(g_slot, frame);
}

LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* info)
{
    if (!IsHardwareFault(info->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    GuardFrame* frame = CurrentGuard();
    if (!frame)
        return EXCEPTION_CONTINUE_SEARCH;
    frame->faulted = 1;
    frame->code = info->ExceptionRecord->ExceptionCode;
    frame->address = info->ExceptionRecord->ExceptionAddress;
    ResumeAtGuard(info->ContextRecord, frame->resume);
    return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallHandler()
{
    // Function-local static: installed once, safely between threads, the slot before the handler.
    static PVOID handler = [] {
        g_slot = TlsAlloc();
        return AddVectoredExceptionHandler(1, GuardHandler);
    }();
    (void)handler;
}

struct ActiveGuard {
    explicit ActiveGuard(GuardFrame* frame) : frame_(frame) { frame->previous = CurrentGuard(); }
    ~ActiveGuard() { SetCurrentGuard(frame_->previous); }
    GuardFrame* frame_;
};

#else  // i686: an exception-registration frame on the stack, linked at fs:[0].

struct GuardRegistration {
    EXCEPTION_REGISTRATION_RECORD record;  // first: the system hands its address back
    GuardFrame* frame;
};

EXCEPTION_REGISTRATION_RECORD* CurrentRegistration()
{
    EXCEPTION_REGISTRATION_RECORD* top;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(top));
    return top;
}

void SetCurrentRegistration(EXCEPTION_REGISTRATION_RECORD* top)
{
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(top) : "memory");
}

using NtContinueFunc = LONG(NTAPI*)(CONTEXT*, BOOLEAN);
NtContinueFunc g_continue = nullptr;

bool IsCatchable(DWORD code)
{
    // What reaches this frame was handled by nobody inside the module: an exception it raised
    // and never caught would end the program just as a fault would. Debugger events and
    // informational codes pass by.
    if (code == EXCEPTION_BREAKPOINT || code == EXCEPTION_SINGLE_STEP)
        return false;
    return (code & 0xC0000000u) != 0x40000000u && (IsHardwareFault(code) || (code & 0xC0000000u) != 0x80000000u);
}

extern "C" EXCEPTION_DISPOSITION __cdecl GuardFrameHandler(EXCEPTION_RECORD* record, void* establisher,
                                                           CONTEXT* context, void* /*dispatcher*/)
{
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (!IsCatchable(record->ExceptionCode))
        return ExceptionContinueSearch;
    GuardFrame* frame = reinterpret_cast<GuardRegistration*>(establisher)->frame;
    frame->faulted = 1;
    frame->code = record->ExceptionCode;
    frame->address = record->ExceptionAddress;
    // Let the module's frames below this one run their unwind handlers and leave the chain.
    RtlUnwind(establisher, nullptr, record, nullptr);
    ResumeAtGuard(context, frame->resume);
    // An exception raised as non-continuable cannot be continued by returning; going on at
    // the guard is not a continuation of the faulting code, so resume the context directly.
    if (g_continue)
        g_continue(context, FALSE);
    return ExceptionContinueExecution;
}

struct ActiveGuard {
    explicit ActiveGuard(GuardFrame* frame)
    {
        registration_.frame = frame;
        registration_.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(GuardFrameHandler);
        registration_.record.Next = CurrentRegistration();
        SetCurrentRegistration(&registration_.record);
    }
    // Also when a C++ exception leaves the call: the frame never stays linked past its life.
    ~ActiveGuard() { SetCurrentRegistration(registration_.record.Next); }
    GuardRegistration registration_;
};

void InstallHandler()
{
    static bool bound = [] {
        if (HMODULE ntdll = GetModuleHandleA("ntdll.dll"))
            g_continue = reinterpret_cast<NtContinueFunc>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtContinue")));
        return true;
    }();
    (void)bound;
}

#endif

}  // namespace

namespace guardedcall_detail {

// A frame pointer keeps the locals reachable after the resume even if the captured stack
// pointer were a few bytes off.
__attribute__((noinline, optimize("no-omit-frame-pointer"))) bool RunGuarded(void (*call)(void*), void* context,
                                                                             GuardedFault* fault)
{
    InstallHandler();
    GuardFrame frame;
    frame.faulted = 0;
    frame.code = 0;
    frame.address = nullptr;
    ActiveGuard guard(&frame);
#ifdef VELMOR_GUARD_X64
    RtlCaptureContext(&frame.resume);
#else
    velmor_guard_capture(&frame.resume);
#endif
    if (frame.faulted == 0) {
#ifdef VELMOR_GUARD_X64
        SetCurrentGuard(&frame);
#endif
        call(context);
        return true;
    }
    // Resumed here by the handler after a fault inside the call. An overflow used up the
    // stack's guard page: put it back, or the next overflow would end the program unannounced.
    if (frame.code == EXCEPTION_STACK_OVERFLOW)
        _resetstkoflw();
    if (fault) {
        fault->code = frame.code;
        fault->address = frame.address;
    }
    return false;
}

}  // namespace guardedcall_detail
