// A test library whose start-up routine faults: the loader's own protection must see the fault
// first, also when the load runs inside a guard.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        *static_cast<volatile int*>(nullptr) = 1;
    return TRUE;
}

extern "C" __declspec(dllexport) int faultinit_unused()
{
    return 0;
}
