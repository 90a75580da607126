#pragma once
#include <windows.h>

#include <string>

#include "host/modules/modulelibrary.h"

class ModuleHostSite;

// Host of the PIRO module, which supplies talk when the conversation module has none: on the
// clock's second and minute and for a dropped file.
class tpiro {
public:
    // Loads "piro.dll" from the ghost's master folder, else from the program's "data\" folder,
    // and tells it the folder and the two character windows.
    tpiro(const std::string& folder, HWND main_window, HWND second_window, ModuleHostSite& site);
    ~tpiro();
    tpiro(const tpiro&) = delete;
    tpiro& operator=(const tpiro&) = delete;

    // Each gives the empty script when the module is not loaded, lacks the entry or faults.
    std::string OnSecondChanged();
    std::string OnMinuteChanged();
    std::string OnFileDrop(const std::string& path);

    bool Loaded() const { return loaded_; }
    // Version x 10 ("PIRO/1.0" gives 10).
    int Version() const { return version_; }

private:
    void Release();

    ModuleHostSite& site_;
    tmodulelibrary module_;
    bool loaded_ = false;
    int version_ = 0;
    ModuleQueryEntry getversion_ = nullptr;
    ModuleLoadEntry load_ = nullptr;
    ModuleUnloadEntry unload_ = nullptr;
    ModuleQueryEntry onsecondchanged_ = nullptr;
    ModuleQueryEntry onminutechanged_ = nullptr;
    ModuleTextEntry onfiledrop_ = nullptr;
    // Bound for modules of 1.0 and 2.0 as the protocol says; the host does not call them.
    FARPROC getscript_ = nullptr, getnews_ = nullptr, override2_ = nullptr;
    FARPROC onmouseclick_ = nullptr, onmousemove_ = nullptr, onmousewheel_ = nullptr;
    FARPROC request_ = nullptr;
};
