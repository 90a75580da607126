// Stand-ins for rulo.dll and pendra.dll whose entries fault, for the host's guarded calls.
#include <windows.h>

#include <cstdint>

namespace {
volatile int* volatile nowhere = nullptr;
}

extern "C" {

__declspec(dllexport) HGLOBAL LoadPNGFile2(const char*)
{
    *nowhere = 1;
    return nullptr;
}

__declspec(dllexport) HRGN CreateDIBitmapRgn2(const BITMAPINFOHEADER*, int, int, int, int)
{
    *nowhere = 2;
    return nullptr;
}

__declspec(dllexport) int32_t load2(const char*, HGLOBAL* block, int32_t*, int32_t*)
{
    *block = reinterpret_cast<HGLOBAL>(0x1234);  // a bogus handle, then the fault
    *nowhere = 3;
    return 1;
}

}  // extern "C"
