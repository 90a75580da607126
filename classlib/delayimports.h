#pragma once
#include <windows.h>

// comctl32, comdlg32 and msimg32 are loaded at the first call of one of their functions (see
// cmake/DelayImport.cmake), not when the program starts. When that load, or the lookup of the
// function, fails, the runtime's helper would raise a structured exception from a thunk that has
// no unwind data: nothing catches it and the program dies without a word. The class library's
// failure hook answers instead with a stand-in that fails the way the function itself reports
// failure (last error ERROR_PROC_NOT_FOUND): no track bar or tab control (their windows are not
// made), no open-file dialog (as if cancelled), no transparent bitmap drawn.

// The stand-in for a delay-loaded function, by name; nullptr for a function without one (its
// failure is left to the helper's exception). Every function in cmake/delayimport/*.def has one.
FARPROC DelayImportStandIn(const char* function);
