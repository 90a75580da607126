#include "delayimports.h"

#include <commctrl.h>
#include <commdlg.h>
#include <delayimp.h>

#include <cstring>

// The image this code is linked into (the linker's name for its base address).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Each with the exact signature of the function it stands for: on i686 a stdcall function
// removes its own arguments, so the byte count must match.
BOOL WINAPI NoInitCommonControlsEx(const INITCOMMONCONTROLSEX*)
{
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}

BOOL WINAPI NoGetOpenFileNameA(LPOPENFILENAMEA)
{
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}

BOOL WINAPI NoTransparentBlt(HDC, int, int, int, int, HDC, int, int, int, int, UINT)
{
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}

template <class Function>
FARPROC AsFarProc(Function function)
{
    // Through void (*)(), the type that converts to and from any function pointer quietly.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct StandIn {
    const char* name;
    FARPROC function;
};

const StandIn kStandIns[] = {
    {"InitCommonControlsEx", AsFarProc(&NoInitCommonControlsEx)},
    {"GetOpenFileNameA", AsFarProc(&NoGetOpenFileNameA)},
    {"TransparentBlt", AsFarProc(&NoTransparentBlt)},
};

FARPROC WINAPI DelayImportFailed(unsigned notify, PDelayLoadInfo info)
{
    if (notify == dliFailLoadLib) {
        // The DLL is missing: the helper keeps this image as its module instead. It exports
        // none of the functions, so each lookup fails and comes back here for its stand-in.
        return reinterpret_cast<FARPROC>(reinterpret_cast<UINT_PTR>(&__ImageBase));
    }
    if (notify == dliFailGetProc && info->dlp.fImportByName)
        return DelayImportStandIn(info->dlp.szProcName);
    return nullptr;
}

}  // namespace

FARPROC DelayImportStandIn(const char* function)
{
    for (const StandIn& standin : kStandIns) {
        if (std::strcmp(standin.name, function) == 0)
            return standin.function;
    }
    return nullptr;
}

// The runtime's delay-load helper calls this when a load or a lookup fails (the link takes it
// from here rather than the runtime's empty one: see classlib/CMakeLists.txt).
extern "C" {
PfnDliHook __pfnDliFailureHook2 = DelayImportFailed;
}
