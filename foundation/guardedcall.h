#pragma once
#include <type_traits>

// Calls into outside modules (conversation, translator and PIRO modules, plug-ins, archivers,
// image libraries) run inside a guard: a hardware exception raised inside the call (an access
// violation, a divide fault, an illegal instruction...) ends the call early and the guard
// reports failure, so that the caller can answer with its own failure result and the program
// goes on.
//
// Keep the guarded part to the outside call itself: after a fault, execution resumes at the
// guard, so objects constructed inside the guarded part are not destroyed (their memory is
// lost) and the module's own state is whatever the fault left.
//
// The guard is a frame-based handler of its own (x86_64: a thunk whose unwind data names the
// handler; i686: an exception-registration frame), so the module's own handlers and the
// system's (the loader's, IsBadReadPtr's) see a fault first; one that reaches the guard ends
// the call there (i686 lets the module's unwind handlers run on the way; x86_64 leaves the
// frames below as they are, as after a stack overflow there is no stack to run them on).
// Besides hardware faults an exception the module raised and never handled (a foreign C++
// exception, say) is a failure too; this program's own C++ exceptions pass through.

struct GuardedFault {
    unsigned long code = 0;        // the exception code, e.g. 0xC0000005
    const void* address = nullptr; // where it was raised
};

namespace guardedcall_detail {
bool RunGuarded(void (*call)(void*), void* context, GuardedFault* fault);
}

// Runs `call` (anything callable with no arguments); true when it ran to its end, false when a
// hardware exception stopped it (then `fault`, when given, tells which). C++ exceptions thrown
// by the callable pass through unchanged.
template <class Callable>
bool GuardedCall(Callable&& call, GuardedFault* fault = nullptr)
{
    using Stored = std::remove_reference_t<Callable>;
    return guardedcall_detail::RunGuarded(
        [](void* p) { (*static_cast<Stored*>(p))(); }, const_cast<void*>(static_cast<const void*>(&call)), fault);
}
