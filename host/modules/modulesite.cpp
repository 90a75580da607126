/*
 * Helpers for the module host: a line appended to debug.txt in the log folder (lost when the write
 * throws), the screen's bits per pixel, and this process's working set.
 */
#include "host/modules/modulesite.h"

#include <windows.h>

#include "core/exceptions.h"
#include "core/handles.h"
#include "foundation/filehelpers.h"
#include "foundation/pdhthread.h"

void AppendDebugLine(const std::string& logfolder, const std::string& text)
{
    try {
        WriteTextFile(logfolder + "debug.txt", text, "a");
    } catch (const EInOutError&) {
        // The line is lost; the caller goes on.
    }
}

int ScreenBitsPerPixel()
{
    const twindowdc dc;
    return dc ? GetDeviceCaps(dc.get(), BITSPIXEL) : 0;
}

double OwnWorkingSetBytes()
{
    return ProcessWorkingSet(LowerExeName());
}
