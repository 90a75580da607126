#pragma once
#include "host/services/headlinesensing.h"

class Tmainform;
class tai;

// What the main window offers the headline sensing.
class tmainformheadlinesite : public theadlinesite {
public:
    explicit tmainformheadlinesite(Tmainform& form) : form_(form) {}
    void AddStatusLine(const std::string& text) override;
    void ReplaceStatusLine(const std::string& text) override;
    void UpdateWindows() override;
    void BringToFrontQuietly() override;
    std::string FindSstpEntry(const std::string& name) override;
    void PlayEntryScript(const std::string& script) override;
    void CollectWords(const tstringlistex& lines) override;
    bool HeadlineMenuVisible() override;
    void RefreshHeadlineChecks() override;

private:
    Tmainform& form_;
};

// The recent words of the lines of a document or headline: the module's matching words of each
// line, each word once in order of appearance, added to `recentwords`, which keeps the last eight.
// Nothing without a module.
void CollectRecentWords(tai* module, const tstringlistex& lines, tstringlistex& recentwords);
