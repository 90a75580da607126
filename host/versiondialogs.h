#pragma once
// The about-box component of the main window: the product texts that the notification-area tip,
// the SSTP server's version answer and the HTTP agent name read. Showing the box itself comes
// with the dialogs; until then Execute does nothing.
#include "host/windows/primaryform.h"

#include <cstdint>
#include <string>

class tversiondialogs final : public tversionsource {
public:
    tversiondialogs();
    ~tversiondialogs() override;
    tversiondialogs(const tversiondialogs&) = delete;
    tversiondialogs& operator=(const tversiondialogs&) = delete;

    std::string applicationtitle = "velmor the \"vask\"";
    std::string applicationtitlee = "velmor";
    std::string projecttitle = "velmor";
    std::string versionvalue = "v0.0.67";
    std::string phasevalue = "67";
    std::string testvalue = "\"vask\"";
    std::string builddatevalue = "Build on October 20, 2001 (Sat)";
    int32_t uniquecodelines = 51543;
    std::string author = "the velmor project";
    std::string author2;
    bool encoded = false;

    std::string ApplicationTitle() const override { return applicationtitle; }
    std::string VersionValue() const override { return versionvalue; }
    HICON SmallIcon() const override { return icon_; }
    // The setter copies the icon.
    void SetSmallIcon(HICON icon);
    // The lines the box shows, from the top.
    std::string Text() const;
    void Execute() {}

private:
    HICON icon_ = nullptr;
};
