// The main window as the site of the module hosts: status lines, the debug log, the screen and
// the program folder.
#pragma once

#include "host/modules/modulesite.h"

class Tmainform;

class tmainformmodulesite : public ModuleHostSite {
public:
    explicit tmainformmodulesite(Tmainform& form) : form_(form) {}

    void AddStatusLine(const std::string& text) override;
    void ReplaceStatusLine(const std::string& text) override;
    // "debug.txt" in the program folder's "log\".
    void DebugLine(const std::string& text) override;
    unsigned CodePage() const override;
    int BitsPerPixel() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    std::string ProgramFolder() const override;
    double WorkingSetBytes() const override;

private:
    Tmainform& form_;
};
