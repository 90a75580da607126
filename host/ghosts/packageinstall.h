#pragma once
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "host/ghosts/archivers.h"

// Files dropped on the main window and the install of packages (".lzh" and ".zip" archives
// whose "install.txt" says what they are). The flows talk to the main window through
// tinstallsite, so that tests drive them with a recording site and real archiver libraries.
//
// An install never works in the installed folders directly: the archive is checked, unpacked
// into a staging folder in "temp" and only then moved into place (see stagedmerge.h). Its
// "type", "accept", "directory" and "balloon.directory" are checked before any installed file
// is touched, so a refused or failing package leaves every installed file as it was.

// The ghost a drop or an install works on, read once at its start: whatever the host changes to
// meanwhile, the flow keeps its target folders and names.
struct tinstallghost {
    // The ghost's folder and its "shell\", each with a trailing "\" ("" without a ghost).
    std::string ghostdir;
    std::string shellrootdir;
    // Its master folder, with a trailing "\".
    std::string masterdir;
    // Its "sakura.name" (its master "descript.txt").
    std::string mastersakuraname;
    // The first character's display name.
    std::string sakuraname;
};

class tinstallsite {
public:
    virtual ~tinstallsite() = default;
    // Sends a request built by EventRequest to the conversation module; its answer script.
    virtual std::string Ask(const std::string& request) = 0;
    virtual void PlayScript(const std::string& script) = 0;
    virtual void WaitScriptEnd() = 0;
    // An install keeps the host modal-busy from its first step to its last: each hold is counted
    // (as an open dialog is), so the end of a script it plays does not end it.
    virtual void HoldBusy() = 0;
    virtual void ReleaseBusy() = 0;
    virtual std::string ExpandVariables(const std::string& script) = 0;
    virtual std::string FindSstpEntry(const std::string& key) = 0;
    // Plays a script of the SSTP entry list: its sender's text, with the rights of the request
    // that brought it.
    virtual void PlayEntryScript(const std::string& script) = 0;
    // The PIRO module's answer to a dropped file ("" without one).
    virtual std::string PiroFileDrop(const std::string& path) = 0;
    // The program folder, with a trailing "\".
    virtual std::string ProgramFolder() = 0;
    // The current ghost's folders and names.
    virtual tinstallghost CurrentGhost() = 0;
    // The name of the main window's profile file ("...\profile\" + name + ".txt").
    virtual std::string WindowName() = 0;
    // The current ghost's modules are let go before its files are replaced (a loaded module
    // file cannot be replaced) and loaded again afterwards, whatever the outcome.
    virtual void ReleaseGhostModules() = 0;
    virtual void RestoreGhostModules() = 0;
    // A supplement for the current ghost: the ghost loaded again with everything built on it.
    virtual void ReloadGhost() = 0;
    virtual void RemakeMenu() = 0;
    // Writes a fresh "updates2.dau" for the folder; false when it could not be written (the old
    // list is then left as it was).
    virtual bool WriteUpdateList(const std::string& folder) = 0;
    // True when the dropped file was taken as the wallpaper.
    virtual bool SetWallpaperFile(const std::string& path, bool tile) = 0;
    // Opens a file with the system's "open" action.
    virtual void ShellOpen(const std::string& path) = 0;
    // The window handed to the LHA library.
    virtual HWND Window() = 0;
    // The program is ending (from the user's Quit on): the flows tell the ghost nothing more.
    virtual bool Ending() = 0;
};

// Reference0 of "OnInstallFailure" when the archiver reports a failure (a damaged archive, a
// refused member, a file that could not be written) and when the unpacked package could not be
// moved into place; and when "directory" or "balloon.directory" would leave its base folder.
extern const char kInstallFailureExtract[];    // "extract"
extern const char kInstallFailureDirectory[];  // "invalid directory"

enum class tarchivekind { lha = 0, zip = 1 };

class tpackageinstaller {
public:
    explicit tpackageinstaller(tinstallsite& site) : site_(site) {}

    // The library names, for tests that need a missing one.
    std::string unlhalibrary = "unlha32.dll";
    std::string unziplibrary = "UnZip32.dll";
    // The name of the package installed last (a script's "%lastobjectname"); empty until one is.
    std::string lastobjectname;

    // The first dropped file of a drop block (its path asked for its length first).
    void WMDropFiles(HDROP drop);
    void DropFile(const std::string& path);
    void InstallArchive(tarchivekind kind, const std::string& archive);
    // True when a title was found for the ".mp3" file.
    bool OpenDroppedFile(const std::string& path);
    // Deletes every ".mp3" file directly in "temp".
    void DeleteTempMp3();
    // A drop or an install is under way: its waits for the ghost's talk let other messages in.
    bool Busy() const { return depth_ > 0; }

private:
    std::string Ask(const std::string& event, std::initializer_list<std::string> references = {});
    void AskAndPlay(const std::string& event, std::initializer_list<std::string> references = {});
    bool Extract(tarchivekind kind, const std::string& archive, const std::string& folder, bool installtxtonly);
    // The steps of InstallArchive; each one that returns false has reported its failure.
    struct tinstalljob;
    bool LoadArchiver(tarchivekind kind);
    bool ExtractInstallText(tarchivekind kind, const std::string& archive, const tinstalljob& job);
    bool ChooseTarget(tinstalljob& job);
    bool StagePackage(tarchivekind kind, const std::string& archive, tinstalljob& job);
    bool MergePackage(tinstalljob& job);
    void ReportInstalled(tinstalljob& job);
    void FinishInstall(const tinstalljob& job);
    void InstallShells(const std::string& shellroot, const std::string& masterdir);
    tinstallsite& site_;
    // The archiver of the install under way.
    std::unique_ptr<tunlha32> lha_;
    std::unique_ptr<tunzip32> zip_;
    // The drops and installs under way.
    int depth_ = 0;
};

// The title for a song file from "data\songtable.txt" of the program folder ("" when none).
std::string FindSongTitle(const std::string& path, const std::string& programfolder);
