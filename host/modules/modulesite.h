#pragma once
#include <string>

// What the module hosts need from the program around them. The main window provides it; the
// default serves a program without windows (and the tests) with the real screen and log folder.
class ModuleHostSite {
public:
    virtual ~ModuleHostSite() = default;

    // The status overlay: a new line, or the last line replaced by another.
    virtual void AddStatusLine(const std::string& text);
    virtual void ReplaceStatusLine(const std::string& text);
    // A line appended to "debug.txt" in the log folder.
    virtual void DebugLine(const std::string& text);
    // The host's code page, into which module answers are converted (0: the system's).
    virtual unsigned CodePage() const;
    // The screen, as the display request tells it to a conversation module.
    virtual int BitsPerPixel() const;
    virtual int ScreenWidth() const;
    virtual int ScreenHeight() const;
    // The program's folder with its trailing "\" (the PIRO host falls back to its "data\").
    virtual std::string ProgramFolder() const;
    // The working set of the program's own process in bytes; 0 when the counters are not there.
    virtual double WorkingSetBytes() const;
};

ModuleHostSite& DefaultModuleHostSite();
