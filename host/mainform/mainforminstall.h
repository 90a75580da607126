/*
 * Declares how the main window serves as the install site. Each override of tinstallsite is
 * answered by this class, which holds nothing but a reference to the main window, so that window
 * must outlive every site made from it.
 */
#pragma once
#include "host/ghosts/packageinstall.h"

class Tmainform;

// What the main window offers the drop and install flows.
class tmainforminstallsite : public tinstallsite {
public:
    // Explicit, so a Tmainform never turns into a site unnoticed. Because of the reference member,
    // the site cannot be copy-assigned or re-pointed to another window.
    explicit tmainforminstallsite(Tmainform& form) : form_(form) {}
    std::string Ask(const std::string& request) override;
    void PlayScript(const std::string& script) override;
    void WaitScriptEnd() override;
    void HoldBusy() override;
    void ReleaseBusy() override;
    std::string ExpandVariables(const std::string& script) override;
    std::string FindSstpEntry(const std::string& key) override;
    void PlayEntryScript(const std::string& script) override;
    std::string PiroFileDrop(const std::string& path) override;
    std::string ProgramFolder() override;
    tinstallghost CurrentGhost() override;
    std::string WindowName() override;
    void ReleaseGhostModules() override;
    void RestoreGhostModules() override;
    void ReloadGhost() override;
    void RemakeMenu() override;
    bool WriteUpdateList(const std::string& folder) override;
    bool SetWallpaperFile(const std::string& path, bool tile) override;
    void ShellOpen(const std::string& path) override;
    HWND Window() override;
    bool Ending() override;

private:
    // Not owned: the site never creates or destroys the window.
    Tmainform& form_;
};
