#include "host/modules/modulesite.h"

#include <windows.h>

#include "core/exceptions.h"
#include "core/handles.h"
#include "foundation/filehelpers.h"
#include "foundation/pdhthread.h"

void ModuleHostSite::AddStatusLine(const std::string&) {}

void ModuleHostSite::ReplaceStatusLine(const std::string&) {}

void ModuleHostSite::DebugLine(const std::string& text)
{
    try {
        WriteTextFile(LogFolder() + "debug.txt", text, "a");
    } catch (const EInOutError&) {
        // The trace is a help for ghost authors; a log folder that cannot be written stops nothing.
    }
}

unsigned ModuleHostSite::CodePage() const
{
    return 0;
}

int ModuleHostSite::BitsPerPixel() const
{
    const twindowdc dc;
    return dc ? GetDeviceCaps(dc.get(), BITSPIXEL) : 0;
}

int ModuleHostSite::ScreenWidth() const
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int ModuleHostSite::ScreenHeight() const
{
    return GetSystemMetrics(SM_CYSCREEN);
}

std::string ModuleHostSite::ProgramFolder() const
{
    return AppFolder();
}

double ModuleHostSite::WorkingSetBytes() const
{
    return ProcessWorkingSet(LowerExeName());
}

ModuleHostSite& DefaultModuleHostSite()
{
    static ModuleHostSite site;
    return site;
}
