// The main window's links role on the script's stage: choices and "\j" open URLs in the browser
// (or through the system) and files of the ghost's master folder.
#pragma once

#include "balloonscript/scriptstage.h"

class Tmainform;
struct tlinkopen;

class tmainformlinks final : public tstagelinks {
public:
    explicit tmainformlinks(Tmainform& form) : form_(form) {}

    void OpenLink(const std::string& url) override;
    void OpenFile(const std::string& target) override;

private:
    void Open(const tlinkopen& plan);

    Tmainform& form_;
};
