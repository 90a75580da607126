/*
 * Declares the site through which the network update reaches the main window. It holds only a
 * reference to the window, so the window must outlive it, and each override reads or changes the
 * window's state, its modules, its balloon progress or its status lines.
 */
#pragma once
#include "host/services/networkupdate.h"

class Tmainform;

// What the main window offers the network update.
class tmainformupdatesite : public tupdatesite {
public:
    explicit tmainformupdatesite(Tmainform& form) : form_(form) {}
    void CloseAiState() override;
    void RepaintWindows() override;
    void AddStatusLine(const std::string& text) override;
    void AddOrReplaceStatusLine(const std::string& text, const std::string& key) override;
    void ShowProgress(int current, int total) override;
    void StepProgress(int current) override;
    std::string ModuleHomeUrl() override;
    std::string LocalMirrorsEntry() override;
    std::vector<tupdatemodule> ModulesOfFile(const std::string& filename) override;
    void ReleaseModule(tupdatemodule module) override;
    void LoadModule(tupdatemodule module) override;
    void ReloadSurfaces() override;
    void RemakeMenu() override;

private:
    Tmainform& form_;
};
