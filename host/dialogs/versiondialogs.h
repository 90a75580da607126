#pragma once
// The about-box component of the main window: the product texts that the notification-area tip,
// the SSTP server's version answer and the HTTP agent name read, and the about box itself.
#include "core/handles.h"
#include "host/dialogs/versiontexts.h"
#include "host/windows/primaryform.h"

#include <cstdint>
#include <string>
#include <vector>

class Tversionforms;

class tversiondialogs final : public tversionsource, public tversiontexts {
public:
    tversiondialogs();
    ~tversiondialogs() override;
    tversiondialogs(const tversiondialogs&) = delete;
    tversiondialogs& operator=(const tversiondialogs&) = delete;

    // The folder of "data\version.png", with its trailing "\" (empty: the program's folder).
    std::string programfolder;

    std::string ApplicationTitle() const override { return applicationtitle; }
    std::string VersionValue() const override { return versionvalue; }
    HICON SmallIcon() const override { return icon_.get(); }
    // The setter copies the icon.
    void SetSmallIcon(HICON icon);
    // The lines the box shows, from the top, each ended by CR LF.
    std::string Text() const;
    // Lines shown after the others (none by default).
    std::vector<std::string> extralines;

    // Makes the about box, fills it and shows it modally; the window is freed when it closes.
    // Returns its modal result.
    int Execute();
    // The window while it is shown, else null.
    Tversionforms* form() const { return form_; }

private:
    // The copy SetSmallIcon made.
    ticonhandle icon_;
    Tversionforms* form_ = nullptr;
};
