#pragma once
// The network update of the ghost and its shells, and the banner downloads of the menus' sites
// that share its download. The update: the server's file list is fetched, compared with the list
// of the last update, every changed file is fetched to a temporary name beside it that no file
// has, checked against the list's MD5 and only then moved over the old file; the modules a file
// belongs to are released while it is replaced and loaded again afterwards. Every stage is told
// to the ghost and its answer played.
#include <cstdint>
#include <string>
#include <vector>

class thttpfetch;
class tmainformsettings;
class tservicesite;
class tstringlistex;
struct tghostinuse;
struct tupdateline;
struct tupdatetarget;

// ---- The file-list side of the update that other parts of the host call too ----

// The list path (with "\") belongs to the shell: it holds "shell\", or its bare file name is
// one of the current shell's surface names (`surfacenames`, lower case), or its file name is such
// a name + "s.txt" or + "a.txt".
bool IsShellFile(const std::string& path, const std::vector<std::string>& surfacenames);
// When folder + "updates2.bak" exists, it becomes folder + "updates2.dau" (folder with its "\").
void RestoreUpdateList(const std::string& folder);
// Writes folder + "\updates2.dau": a line for every file below the folder (subfolders first)
// but the lists ("updates2.dau" there and in any folder below). False when the list could not
// be written (the old one stays whole).
bool WriteUpdateList(const std::string& folder);

// A module of the host that a fetched file can be.
enum class tupdatemodule { translator, shiori, piro };

// What the update needs of its host beyond what every network flow does. The main window's real
// site gives each; tests stand in through their own.
class tupdatesite {
public:
    virtual ~tupdatesite() = default;
    // An open AI-state window goes before an update: it shows the conversation module the update
    // may replace.
    virtual void CloseAiState() = 0;
    // Repaints the characters' and balloons' windows.
    virtual void RepaintWindows() = 0;
    // A new line of the status window; the line of `key` replaced (added when there is none).
    virtual void AddStatusLine(const std::string& text) = 0;
    virtual void AddOrReplaceStatusLine(const std::string& text, const std::string& key) = 0;
    // The balloon's progress: `current` of `total` files (-1, -1 hides it); StepProgress moves
    // the current one only.
    virtual void ShowProgress(int current, int total) = 0;
    virtual void StepProgress(int current) = 0;
    // The ghost module's "homeurl", "" without one.
    virtual std::string ModuleHomeUrl() = 0;
    // The "#mirrors" entry of the SSTP request in hand when it was sent from this machine, else "":
    // only such an entry may name the update server.
    virtual std::string LocalMirrorsEntry() = 0;
    // The loaded modules whose file has the name `filename` (lower case, without its folder), in
    // the order they are released: translator, conversation module, piro.
    virtual std::vector<tupdatemodule> ModulesOfFile(const std::string& filename) = 0;
    virtual void ReleaseModule(tupdatemodule module) = 0;
    // Loads the module again from the host's current folders.
    virtual void LoadModule(tupdatemodule module) = 0;
    virtual void ReloadSurfaces() = 0;
    virtual void RemakeMenu() = 0;
};

class tnetworkupdate {
public:
    // Banners go to `programfolder` + "data\banner\", their log lines to "log\debug.txt" there
    // (the folder with its "\").
    tnetworkupdate(tservicesite& site, tupdatesite& updatesite, thttpfetch& fetch, const tmainformsettings& settings,
                   const std::string& programfolder);
    ~tnetworkupdate();
    tnetworkupdate(const tnetworkupdate&) = delete;
    tnetworkupdate& operator=(const tnetworkupdate&) = delete;

    // The update of the ghost the host shows at its start and of its shells ("updatebutton");
    // refused while another network flow or download runs.
    void Run();
    // The whole update's bound, from its start, besides each download's own: a list may name any
    // number of files, each of which may take most of its own deadline. Each download is given at
    // most what is left of it; once it has passed, the update fails as a download past its
    // deadline does ("timeout").
    static constexpr uint32_t DeadlineMs = 2 * 60 * 60 * 1000;
    uint32_t deadlinems = DeadlineMs;

    // Downloads the next banner of `queue` whose file is missing (one per call), unless another
    // download or network flow runs; waits for it at most `BannerWaitMs`.
    void DownloadBanners(tstringlistex& queue);
    static constexpr uint32_t BannerWaitMs = 16000;

private:
    // How the update in hand came out, or one of its targets: nothing changed, files were
    // replaced, or it failed.
    enum class tresult { unchanged, changed, failed };
    struct trun;
    // The steps of Run: the places to fetch from, a target's list and files, one file of it, the
    // files the ghost asks to delete afterwards and the ghost told the outcome. A step that
    // returns false or `failed` has ended the update.
    std::vector<tupdatetarget> Targets(const tghostinuse& ghost);
    tresult UpdateTarget(tupdatetarget& target, trun& run);
    std::vector<tupdateline> FilesToUpdate(const tupdatetarget& target, const trun& run);
    bool UpdateFile(tupdatetarget& target, trun& run, const tupdateline& line, int k, int last);
    void DeleteListedFiles(const std::string& masterdir);
    void ReportResult(const trun& run);
    // Moves the download (its target file) over its final file, releasing and loading again the
    // module the file is; false (the old file in place, the download deleted) when a rename or
    // delete failed.
    bool ReplaceUpdatedFile();
    // The program is ending (from the user's Quit on): the update ends without another word to
    // the ghost.
    bool Quitting();
    // Tells the ghost a stage of the update and plays its answer (and waits for it to end).
    void Tell(const std::string& event, const std::vector<std::string>& references, bool wait);

    tservicesite& site_;
    tupdatesite& updatesite_;
    thttpfetch& fetch_;
    const tmainformsettings& settings_;
    const std::string programfolder_;
    tresult result_ = tresult::unchanged;
};
