// A test module that faults on demand, to exercise the guard around calls into outside modules.
#include <windows.h>

extern "C" {

__declspec(dllexport) int fault_add(int a, int b)
{
    return a + b;
}

__declspec(dllexport) int fault_read(INT_PTR address)
{
    return *reinterpret_cast<volatile int*>(address);
}

__declspec(dllexport) void fault_write(INT_PTR address, int value)
{
    *reinterpret_cast<volatile int*>(address) = value;
}

__declspec(dllexport) int fault_divide(int a, int b)
{
    volatile int divisor = b;
    return a / divisor;
}

__declspec(dllexport) void fault_illegal()
{
    __builtin_trap();
}

// Recurses with a frame full of data before it faults, to show that a deep stack is left well.
__declspec(dllexport) int fault_deep(int depth)
{
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth <= 0)
        return fault_read(static_cast<INT_PTR>(depth)) + pad[0];
    return fault_deep(depth - 1) + pad[0];
}

}

extern "C" {

// Recurses until the stack is gone (the limit is never reached, but the compiler cannot tell).
__declspec(dllexport) int fault_overflow(int limit)
{
    volatile char pad[4096];
    pad[0] = static_cast<char>(limit);
    if (limit == 0)
        return pad[0];
    return fault_overflow(limit + 1) + pad[0];
}

}
