#include "foundation/guardedcall.h"

#include <windows.h>

#include <malloc.h>

#if defined(_M_X64) || defined(__x86_64__)
#define VELMOR_GUARD_X64 1
#endif

#ifdef VELMOR_GUARD_X64
// The guarded call runs inside a small thunk whose unwind data names its own handler: the
// system reaches that handler only when no frame below it (the module's own handlers, the
// loader's protection of start-up routines, IsBadReadPtr) took the exception. The thunk keeps
// every register the calling convention preserves in its own frame and the guard's record at
// 32 bytes above its stack pointer. A fault taken by the handler goes on at
// velmor_guard_resume with the thunk's stack pointer, which restores those registers from the
// frame and returns 0; a call that ends normally returns 1. The frames below are left as they
// are, without unwinding: after a stack overflow there is no stack to run their handlers on.
extern "C" int velmor_guard_thunk(void (*call)(void*), void* context, void* frame);
extern "C" char velmor_guard_resume[];
__asm__(
    ".text\n"
    ".globl velmor_guard_thunk\n"
    ".def velmor_guard_thunk; .scl 2; .type 32; .endef\n"
    ".seh_proc velmor_guard_thunk\n"
    "velmor_guard_thunk:\n"
    "    .seh_handler velmor_guard_handler, @except\n"
    "    pushq %rbp\n"
    "    .seh_pushreg %rbp\n"
    "    pushq %rbx\n"
    "    .seh_pushreg %rbx\n"
    "    pushq %rsi\n"
    "    .seh_pushreg %rsi\n"
    "    pushq %rdi\n"
    "    .seh_pushreg %rdi\n"
    "    pushq %r12\n"
    "    .seh_pushreg %r12\n"
    "    pushq %r13\n"
    "    .seh_pushreg %r13\n"
    "    pushq %r14\n"
    "    .seh_pushreg %r14\n"
    "    pushq %r15\n"
    "    .seh_pushreg %r15\n"
    "    subq $216, %rsp\n"
    "    .seh_stackalloc 216\n"
    "    movaps %xmm6, 48(%rsp)\n"
    "    .seh_savexmm %xmm6, 48\n"
    "    movaps %xmm7, 64(%rsp)\n"
    "    .seh_savexmm %xmm7, 64\n"
    "    movaps %xmm8, 80(%rsp)\n"
    "    .seh_savexmm %xmm8, 80\n"
    "    movaps %xmm9, 96(%rsp)\n"
    "    .seh_savexmm %xmm9, 96\n"
    "    movaps %xmm10, 112(%rsp)\n"
    "    .seh_savexmm %xmm10, 112\n"
    "    movaps %xmm11, 128(%rsp)\n"
    "    .seh_savexmm %xmm11, 128\n"
    "    movaps %xmm12, 144(%rsp)\n"
    "    .seh_savexmm %xmm12, 144\n"
    "    movaps %xmm13, 160(%rsp)\n"
    "    .seh_savexmm %xmm13, 160\n"
    "    movaps %xmm14, 176(%rsp)\n"
    "    .seh_savexmm %xmm14, 176\n"
    "    movaps %xmm15, 192(%rsp)\n"
    "    .seh_savexmm %xmm15, 192\n"
    "    .seh_endprologue\n"
    "    movq %r8, 32(%rsp)\n"
    "    movq %rcx, %rax\n"
    "    movq %rdx, %rcx\n"
    "    call *%rax\n"
    "    movl $1, %eax\n"
    "velmor_guard_leave:\n"
    "    movaps 48(%rsp), %xmm6\n"
    "    movaps 64(%rsp), %xmm7\n"
    "    movaps 80(%rsp), %xmm8\n"
    "    movaps 96(%rsp), %xmm9\n"
    "    movaps 112(%rsp), %xmm10\n"
    "    movaps 128(%rsp), %xmm11\n"
    "    movaps 144(%rsp), %xmm12\n"
    "    movaps 160(%rsp), %xmm13\n"
    "    movaps 176(%rsp), %xmm14\n"
    "    movaps 192(%rsp), %xmm15\n"
    "    addq $216, %rsp\n"
    "    popq %r15\n"
    "    popq %r14\n"
    "    popq %r13\n"
    "    popq %r12\n"
    "    popq %rdi\n"
    "    popq %rsi\n"
    "    popq %rbx\n"
    "    popq %rbp\n"
    "    ret\n"
    ".globl velmor_guard_resume\n"
    "velmor_guard_resume:\n"
    "    xorl %eax, %eax\n"
    "    jmp velmor_guard_leave\n"
    ".seh_endproc\n");
using GuardResume = char;  // unused: the thunk's own frame is the point to resume at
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

// What reaches the guard's frame was handled by nobody inside the module: an exception it
// raised and never caught would end the program just as a fault would. Debugger events and
// informational codes pass by, and so do the exceptions this program's own C++ code throws
// (on x86_64 they travel as exceptions of the system too) and that belong to its callers.
bool IsCatchable(DWORD code)
{
    if (code == EXCEPTION_BREAKPOINT || code == EXCEPTION_SINGLE_STEP)
        return false;
    if (code == 0x20474343u || code == 0x21474343u || code == 0x22474343u)  // gcc's throw, unwind, forced unwind
        return false;
    return (code & 0xC0000000u) != 0x40000000u && (IsHardwareFault(code) || (code & 0xC0000000u) != 0x80000000u);
}

// Puts the registers the guard needs back into the context the fault will continue with.
#ifndef VELMOR_GUARD_X64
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

}  // namespace

// Named by the thunk's unwind data, so it keeps its plain name.
extern "C" __attribute__((used)) EXCEPTION_DISPOSITION velmor_guard_handler(EXCEPTION_RECORD* record, void* establisher,
                                                                             CONTEXT* context, void* /*dispatcher*/)
{
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (!IsCatchable(record->ExceptionCode))
        return ExceptionContinueSearch;
    GuardFrame* frame = *reinterpret_cast<GuardFrame**>(static_cast<char*>(establisher) + 32);
    frame->faulted = 1;
    frame->code = record->ExceptionCode;
    frame->address = record->ExceptionAddress;
    context->Rsp = reinterpret_cast<DWORD64>(establisher);
    context->Rip = reinterpret_cast<DWORD64>(velmor_guard_resume);
    context->EFlags &= ~0x400u;  // the direction flag is clear at every call boundary
    // An exception raised as non-continuable cannot be continued by returning; going on at the
    // guard is not a continuation of the faulting code, so resume the context directly.
    if (record->ExceptionFlags & EXCEPTION_NONCONTINUABLE)
        RtlRestoreContext(context, nullptr);
    return ExceptionContinueExecution;
}

namespace {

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

#ifdef VELMOR_GUARD_X64
__attribute__((noinline)) bool RunGuarded(void (*call)(void*), void* context, GuardedFault* fault)
{
    GuardFrame frame;
    frame.faulted = 0;
    frame.code = 0;
    frame.address = nullptr;
    if (velmor_guard_thunk(call, context, &frame))
        return true;
#else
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
    velmor_guard_capture(&frame.resume);
    if (frame.faulted == 0) {
        call(context);
        return true;
    }
#endif
    // Resumed here after a fault inside the call. An overflow used up the stack's guard page:
    // put it back, or the next overflow would end the program unannounced.
    if (frame.code == EXCEPTION_STACK_OVERFLOW)
        _resetstkoflw();
    if (fault) {
        fault->code = frame.code;
        fault->address = frame.address;
    }
    return false;
}

}  // namespace guardedcall_detail
