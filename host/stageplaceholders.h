#pragma once
// Stand-ins for the windows and services of the script stage that the host does not have yet.
// Each class plays one role of host/scriptstage.h the way the host behaves without that window or
// service: nothing is shown, nothing is asked, nothing is opened. The main window builds its stage
// from them; the change that brings the real window or service replaces its class here and in
// Tmainform's stage, and deletes the placeholder.
#include "host/scriptstage.h"

// Stands in for opening links in the browser and files from the ghost's folder (the choices'
// and "\j"'s targets).
class tlinksplaceholder final : public tstagelinks {
public:
    void OpenLink(const std::string&) override {}
    void OpenFile(const std::string&) override {}
};
