#pragma once
#include <string>

// What the module hosts need from the program around them. Every hook is pure: the main window's
// site (host/mainform/mainformmodulesite.h) gives each one, so a forgotten hook fails to build instead
// of doing nothing. Tests stand in through tests/host/modules/modulehosttesting.h.
class ModuleHostSite {
public:
    virtual ~ModuleHostSite() = default;

    // The status overlay: a new line, or the last line replaced by another.
    virtual void AddStatusLine(const std::string& text) = 0;
    virtual void ReplaceStatusLine(const std::string& text) = 0;
    // A line appended to "debug.txt" in the log folder.
    virtual void DebugLine(const std::string& text) = 0;
    // The host's code page, into which module answers are converted (0: the system's).
    virtual unsigned CodePage() const = 0;
    // The screen, as the display request tells it to a conversation module.
    virtual int BitsPerPixel() const = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // The program's folder with its trailing "\" (the PIRO host falls back to its "data\").
    virtual std::string ProgramFolder() const = 0;
    // The working set of the program's own process in bytes; 0 when the counters are not there.
    virtual double WorkingSetBytes() const = 0;
};

// Appends a line to "debug.txt" in the log folder (with its trailing "\"). The trace is a help
// for ghost authors: a folder that cannot be written loses the line and stops nothing.
void AppendDebugLine(const std::string& logfolder, const std::string& text);
// The bits per pixel of the screen (0 when they cannot be asked).
int ScreenBitsPerPixel();
// The working set of this program's process in bytes (0 without the counters).
double OwnWorkingSetBytes();
