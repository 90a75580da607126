#pragma once
#include <windows.h>

#include <string>

#include "core/handles.h"

// The two outside archiver libraries, loaded by name. Their entries are looked up each time
// they are called (a missing one is never called) and every call runs inside GuardedCall, so a
// library that faults gives a failed run instead of ending the host.

class tunlha32 {
public:
    // Loads the library; when loaded its background and cursor modes are set to 0.
    explicit tunlha32(const std::string& library = "unlha32.dll");
    bool Loaded() const { return bool(module_); }
    // True when the entry returned 0; false when not loaded, missing or faulting. The library's
    // message is kept for the debug log.
    bool Run(HWND window, const std::string& command_line);
    const std::string& Output() const { return output_; }
    // The entry's result of the last run (-1 when it was not called or faulted).
    int Result() const { return result_; }

private:
    tmodulehandle module_;
    std::string output_;
    int result_ = -1;
};

class tunzip32 {
public:
    // Creates the library's settings key under the current user, then loads the library.
    explicit tunzip32(const std::string& library = "UnZip32.dll");
    bool Loaded() const { return bool(module_); }
    // Sets "ShowResult" to 0 and both modes to 0, then runs the command line with no window.
    // True when the entry returned 0.
    bool Run(const std::string& command_line);
    // The entry's result of the last run (-1 when it was not called or faulted).
    int Result() const { return result_; }

private:
    tmodulehandle module_;
    int result_ = -1;
};
