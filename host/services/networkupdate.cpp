#include "host/services/networkupdate.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "foundation/atomicfile.h"
#include "foundation/filebytes.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/leadbyte.h"
#include "foundation/olvar.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tstringlistex.h"
#include "host/ghosts/updatelist.h"
#include "host/modules/ghostfiles.h"
#include "host/modules/shiorirequest.h"
#include "host/services/httpfetch.h"
#include "host/services/servicesite.h"
#include "host/settings/mainformsettings.h"
#include "net/httpdownloader.h"

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

// One place the update fetches from: the ghost's master folder or a shell, and the server's
// host and path its list and files are fetched from.
struct tupdatetarget {
    std::string host, basepath, folder;
};

namespace {

// The bounds of each download of the update and of the banners: a list of names and digests
// is small; a ghost's file (a surface archive, a module) can be large and slow; a banner is a
// small picture.
constexpr int64_t UpdateListBodyLimit = int64_t(8) << 20;
constexpr uint32_t UpdateListDeadlineMs = 5 * 60 * 1000;
constexpr int64_t UpdateFileBodyLimit = int64_t(256) << 20;
constexpr uint32_t UpdateFileDeadlineMs = 60 * 60 * 1000;
constexpr int64_t BannerBodyLimit = int64_t(2) << 20;

std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

bool FileThere(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The path with its extension replaced ("" extension: appended).
std::string WithExtension(const std::string& path, const std::string& ext)
{
    return ExtractFolder(path) + BareFileName(path) + ext;
}

// Reference0 of "OnUpdateFailure" when a fetched file (or the list) could not be put in place:
// another program holds the old file, or no free temporary name was left.
const char kCannotReplace[] = "cannot replace";

// Where a list path goes: its local form (with "\" between folders) and the folder it lies in;
// `shell` is set when it belongs to the shells (their surfaces are loaded again afterwards).
std::string PlaceOfListPath(const std::string& listpath, const std::string& targetfolder, const std::string& ghostdir,
                            const std::vector<std::string>& surfacenames, std::string& local, bool& shell)
{
    local = listpath;
    for (size_t i = 0; i < local.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(local[i])) && i + 1 < local.size())
            ++i;
        else if (local[i] == '/')
            local[i] = '\\';
    }
    shell = false;
    const std::string lower = LowerText(local);
    if (lower.find("shell\\") != std::string::npos) {
        shell = true;
        return ghostdir;
    }
    if (lower.find("ghost\\") != std::string::npos) {
        if (IsShellFile(local, surfacenames)) {
            shell = true;
            return ghostdir + "shell\\";
        }
        return ghostdir;
    }
    return targetfolder;
}

// The update's own record of a target folder: its list, the list being fetched and the list of
// the last update. A server's list that names one is not followed: it would rewrite the record.
bool IsUpdateRecord(const std::string& path, const std::vector<tupdatetarget>& targets)
{
    const std::string name = LowerText(ExtractFileName(path));
    if (name != "updates2.dau" && name != "updates2.da2" && name != "updates2.bak")
        return false;
    const std::string folder = LowerText(ExtractFolder(path));
    for (const tupdatetarget& t : targets)
        if (LowerText(t.folder) == folder)
            return true;
    return false;
}

}  // namespace

tnetworkupdate::tnetworkupdate(tservicesite& site, tupdatesite& updatesite, thttpfetch& fetch,
                               const tmainformsettings& settings, const std::string& programfolder)
    : site_(site), updatesite_(updatesite), fetch_(fetch), settings_(settings), programfolder_(programfolder)
{
    // A download past its time-out fails the update it belongs to.
    fetch_.ontimedout = [this] { result_ = tresult::failed; };
}

tnetworkupdate::~tnetworkupdate()
{
    fetch_.ontimedout = nullptr;
}

// ---- Banners of the menus' sites ----

void tnetworkupdate::DownloadBanners(tstringlistex& queue)
{
    if (settings_.autocheckinnightonly) {
        const int hour = Clock().Now().hour;
        if (hour < 23 && hour >= 8)
            return;
    }
    // The banner never takes the downloader from another flow.
    if (fetch_.downloader().ClientExists() || site_.NetworkBusy())
        return;
    const std::string debug = programfolder_ + "log\\debug.txt";
    const auto note = [&debug](const std::string& text) {
        try {
            WriteTextFile(debug, text, "a");
        } catch (...) {
        }
    };
    const std::string folder = programfolder_ + "data\\banner\\";
    std::string address, local;
    while (queue.Count() > 0) {
        const std::string line = queue[0];
        queue.Delete(0);
        if (line.empty())
            continue;
        const std::string a = NthControlAField(line, 0);
        const std::string l = NthControlAField(line, 1);
        // The file the menu named for the banner, and only inside the banner folder.
        std::string inside;
        if (a.empty() || !ResolveInsideRoot(folder, ExtractFileName(l), inside) || LowerText(inside) != LowerText(l))
            continue;
        if (FileThere(l))
            continue;
        address = a;
        local = l;
        break;
    }
    if (address.empty()) {
        note("failure to download banner");
        return;
    }
    note("start to download banner from '" + address + "'");
    fetch_.Connect();
    fetch_.downloader().host = RequestLineValue(UrlHost(address));
    fetch_.downloader().path = RequestLineValue(UrlPath(address));
    if (fetch_.downloader().proxyhost.empty()) {
        const size_t colon = fetch_.downloader().host.find(':');
        fetch_.downloader().port = colon == std::string::npos ? "80" : fetch_.downloader().host.substr(colon + 1);
    }
    fetch_.downloader().useragent = fetch_.useragent;
    fetch_.downloader().nocache = false;
    fetch_.downloader().targetfile = local;
    fetch_.downloader().finalfile = local;
    fetch_.downloader().bodylimit = BannerBodyLimit;
    fetch_.downloader().deadlinems = BannerWaitMs;
    ForceFolders(folder);
    if (!fetch_.downloader().Start()) {
        note("failure to download banner");
        return;
    }
    const uint32_t start = Clock().TickCount();
    fetch_.downloader().Wait([&start] { return Application().Quitting() || Clock().TickCount() - start >= BannerWaitMs; });
    if (fetch_.downloader().state != thttpdownloader::idle)
        fetch_.downloader().Abort();
    // The downloader deletes the file of a download that did not succeed.
    note(fetch_.downloader().success ? "success to download banner" : "failure to download banner");
}

// ---- The update's file list ----

bool IsShellFile(const std::string& path, const std::vector<std::string>& surfacenames)
{
    if (LowerText(path).find("shell\\") != std::string::npos)
        return true;
    const std::string bare = LowerText(BareFileName(path));
    const std::string name = LowerText(ExtractFileName(path));
    for (const std::string& s : surfacenames) {
        if (s.empty())
            continue;
        if (bare == s || name == s + "s.txt" || name == s + "a.txt")
            return true;
    }
    return false;
}

void RestoreUpdateList(const std::string& folder)
{
    const std::string bak = folder + "updates2.bak";
    if (GetFileAttributesA(bak.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    // One step: the list of the last update (with the files fetched since) becomes the list.
    RenameReplacing(bak, folder + "updates2.dau");
}

bool WriteUpdateList(const std::string& folder)
{
    const std::string root = DropTrailingBackslash(folder);
    tstringlistex files;
    ListFilesRecursive(root, files);
    const std::string prefix = root + "\\";
    std::string bytes;
    for (int32_t i = 0; i < files.Count(); ++i) {
        const std::string& file = files[i];
        // No list is listed, its own or one of a shell below: a listed list would be fetched
        // over the shell's own and turn into that shell's record of its last update.
        if (LowerText(ExtractFileName(file)) == "updates2.dau")
            continue;
        if (file.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string relative = file.substr(prefix.size());
        // "\" between folders becomes "/"; a trail byte 0x5C belongs to its character.
        for (size_t k = 0; k < relative.size(); ++k) {
            if (IsLeadByte(static_cast<unsigned char>(relative[k])) && k + 1 < relative.size())
                ++k;
            else if (relative[k] == '\\')
                relative[k] = '/';
        }
        bytes += UpdateListLine(relative, Md5OfFile(file)) + "\r\n";
    }
    return WriteFileAtomic(prefix + "updates2.dau", bytes);
}

// ---- The network update ----

bool tnetworkupdate::ReplaceUpdatedFile()
{
    const std::string final = fetch_.downloader().finalfile;
    const std::string temp = fetch_.downloader().targetfile;
    const std::string name = LowerText(ExtractFileName(final));
    const std::vector<tupdatemodule> released = updatesite_.ModulesOfFile(name);
    for (const tupdatemodule module : released)
        updatesite_.ReleaseModule(module);

    const std::string bak = WithExtension(final, ".bak");
    const bool keepbackup = settings_.leavebackupfile || name == "updates2.dau";
    bool ok = true;
    bool movedaside = false;
    DeleteFileA(bak.c_str());
    if (keepbackup && FileThere(final)) {
        ok = !FileThere(bak) && RenameReplacing(final, bak);
        movedaside = ok;
    }
    // The download replaces the file in one step: the old file stays whole until then.
    if (ok)
        ok = RenameReplacing(temp, final);
    if (!ok && movedaside)
        RenameReplacing(bak, final);
    if (ok && LowerText(ExtractFileExt(final)) == ".dft") {
        const std::string txt = WithExtension(final, ".txt");
        DeleteFileA(txt.c_str());
        ok = !FileThere(txt);
    }
    if (FileThere(temp) && temp != final)
        DeleteFileA(temp.c_str());

    // Loaded again in the reverse order of their release.
    for (auto module = released.rbegin(); module != released.rend(); ++module)
        updatesite_.LoadModule(*module);
    return ok;
}

// What the update carries from one target to the next and into its report. The folders and the
// shell's surface names are those of the ghost the update started for: every file goes where
// that ghost's list puts it, whatever the host shows meanwhile.
struct tnetworkupdate::trun {
    trun(std::vector<tupdatetarget> list, std::vector<std::string> names, std::string ghost, std::string master,
         uint32_t deadline)
        : targets(std::move(list)), surfacenames(std::move(names)), ghostdir(std::move(ghost)),
          masterdir(std::move(master)), lastfolder(masterdir), deadlinems(deadline), starttick(uint32_t(GetTickCount()))
    {
    }
    // A download's own deadline, cut to what is left of the whole update's (0 once it has
    // passed: that download ends at once as past its deadline).
    uint32_t DownloadDeadline(uint32_t own) const
    {
        const uint32_t spent = uint32_t(GetTickCount()) - starttick;
        const uint32_t left = spent >= deadlinems ? 0 : deadlinems - spent;
        return std::min(own, left);
    }
    std::vector<tupdatetarget> targets;
    const std::vector<std::string> surfacenames;
    const std::string ghostdir;
    const std::string masterdir;
    bool reloadsurfaces = false;
    bool lastsucceeded = true;
    std::string lastfolder;
    // The files of the last target's list that were to be fetched.
    std::vector<tupdateline> fetched;
    // A fetched file could not be put in place: the update ends, and says so.
    bool placefailed = false;
    // The whole update's bound (the downloader's clock, as each download's deadline).
    uint32_t deadlinems;
    uint32_t starttick;
};

void tnetworkupdate::Run()
{
    // One network flow at a time: another would run inside this one's waits. None begins once the
    // program is ending.
    if (site_.NetworkBusy() || fetch_.downloader().ClientExists() || site_.Ending())
        return;
    updatesite_.CloseAiState();
    updatesite_.RepaintWindows();
    updatesite_.AddStatusLine("updating GHOST elements.");
    const uint32_t started = Clock().MultimediaMs();
    site_.TakeBusy();
    result_ = tresult::unchanged;
    fetch_.ClearTimedOut();

    tghostinuse ghost = site_.CurrentGhost();
    std::vector<tupdatetarget> targets = Targets(ghost);
    trun run(std::move(targets), std::move(ghost.surfacenames), ghost.ghostdir, ghost.masterdir, deadlinems);
    for (tupdatetarget& target : run.targets) {
        if (Quitting())
            break;
        run.lastfolder = target.folder;
        // A target left because the program quits counts as changed: the next round ends the loop.
        const tresult outcome = UpdateTarget(target, run);
        if (outcome != tresult::unchanged)
            result_ = outcome;
        if (outcome == tresult::failed)
            break;
    }

    if (!Quitting()) {
        if (run.reloadsurfaces)
            updatesite_.ReloadSurfaces();
        updatesite_.RemakeMenu();
        DeleteListedFiles(run.masterdir);
    }

    updatesite_.AddOrReplaceStatusLine(
        "updated GHOST elements - " + std::to_string(Clock().MultimediaMs() - started) + " ms.", "updating");
    updatesite_.ShowProgress(-1, -1);
    ReportResult(run);
    fetch_.timer().SetEnabled(false);
    site_.GiveBackBusy();
}

bool tnetworkupdate::Quitting()
{
    // From the user's Quit on (its goodbye replaces an event's talk and ends that wait), or a
    // download the end cut short.
    return site_.Ending() || fetch_.downloader().quitseen;
}

void tnetworkupdate::Tell(const std::string& event, const std::vector<std::string>& references, bool wait)
{
    if (Quitting())
        return;
    site_.RaiseAndPlay(event, references);
    if (wait)
        site_.WaitScriptEnd();
}

std::vector<tupdatetarget> tnetworkupdate::Targets(const tghostinuse& ghostinuse)
{
    // The ghost, then each of its shells that names a home.
    std::vector<tupdatetarget> targets;
    std::string home = updatesite_.ModuleHomeUrl();
    if (home.empty())
        home = FolderSettingValue(ghostinuse.masterdir, "descript.txt", "homeurl", "");
    tupdatetarget ghost;
    ghost.folder = ghostinuse.masterdir;
    if (!home.empty()) {
        ghost.host = UrlHost(home);
        ghost.basepath = UrlPath(home);
    } else {
        const std::string mirrors = updatesite_.LocalMirrorsEntry();
        if (!mirrors.empty()) {
            ghost.host = NthControlAField(mirrors, 0);
            ghost.basepath = NthControlAField(mirrors, 1);
        }
    }
    targets.push_back(ghost);
    for (const std::string& shell : VisibleSubfolders(ghostinuse.ghostdir + "shell\\")) {
        const std::string shellhome = FolderSettingValue(shell, "descript.txt", "homeurl", "");
        if (shellhome.empty() || !FileThere(shell + "updates2.dau"))
            continue;
        targets.push_back({UrlHost(shellhome), UrlPath(shellhome), shell});
    }
    // Request values never carry a line break.
    for (tupdatetarget& t : targets) {
        t.host = RequestLineValue(t.host);
        t.basepath = RequestLineValue(t.basepath);
    }
    return targets;
}

tnetworkupdate::tresult tnetworkupdate::UpdateTarget(tupdatetarget& target, trun& run)
{
    run.fetched.clear();
    fetch_.Connect();
    fetch_.downloader().host = target.host;
    fetch_.downloader().path = target.basepath + "updates2.dau";
    fetch_.downloader().targetfile = target.folder + "updates2.da2";
    fetch_.downloader().finalfile = target.folder + "updates2.dau";
    fetch_.downloader().bodylimit = UpdateListBodyLimit;
    Tell("OnUpdateBegin", {}, true);
    fetch_.downloader().deadlinems = run.DownloadDeadline(UpdateListDeadlineMs);
    fetch_.downloader().nocache = true;
    run.lastsucceeded = fetch_.Fetch();
    if (!run.lastsucceeded)
        return tresult::failed;
    if (!ReplaceUpdatedFile()) {
        run.placefailed = true;
        return tresult::failed;
    }
    run.fetched = FilesToUpdate(target, run);
    if (run.fetched.empty())
        return tresult::unchanged;
    const int last = int(run.fetched.size()) - 1;
    updatesite_.ShowProgress(0, last);
    Tell("OnUpdateReady", {std::to_string(last)}, true);
    for (int k = 0; k <= last; ++k) {
        if (Quitting())
            break;
        updatesite_.StepProgress(k);
        if (!UpdateFile(target, run, run.fetched[size_t(k)], k, last))
            return tresult::failed;
    }
    return tresult::changed;
}

std::vector<tupdateline> tnetworkupdate::FilesToUpdate(const tupdatetarget& target, const trun& run)
{
    std::vector<tupdateline> files;
    const std::vector<tupdateline> fresh = ParseUpdateList(ReadBytes(target.folder + "updates2.dau"));
    const std::string bakpath = target.folder + "updates2.bak";
    const bool hasprevious = FileThere(bakpath);
    const std::vector<tupdateline> previous =
        hasprevious ? ParseUpdateList(ReadBytes(bakpath)) : std::vector<tupdateline>();
    // A line whose path would leave its folder, or would name the update's own record, is
    // neither fetched nor written.
    for (const tupdateline& line : FilesToFetch(fresh, previous)) {
        if (!IsSafeRelativePath(line.path) || line.path.back() == '/' || line.path.back() == '\\')
            continue;
        std::string local, final;
        bool shell = false;
        const std::string root = PlaceOfListPath(line.path, target.folder, run.ghostdir, run.surfacenames, local, shell);
        if (!ResolveInsideRoot(root, local, final) || IsUpdateRecord(final, run.targets))
            continue;
        files.push_back(line);
    }
    return files;
}

bool tnetworkupdate::UpdateFile(tupdatetarget& target, trun& run, const tupdateline& line, int k, int last)
{
    const std::string bakpath = target.folder + "updates2.bak";
    std::string local;
    bool shell = false;
    const std::string root = PlaceOfListPath(line.path, target.folder, run.ghostdir, run.surfacenames, local, shell);
    if (shell)
        run.reloadsurfaces = true;
    std::string final, temp;
    if (!ResolveInsideRoot(root, local, final))
        return true;
    // The download goes to a name no file has: the usual one ("data1" -> "data2") can be
    // another file of the ghost.
    const std::string tempname = FreeTemporaryUpdateName(local, [&root](const std::string& name) {
        std::string path;
        return !ResolveInsideRoot(root, name, path) || FileThere(path);
    });
    if (tempname.empty() || !ResolveInsideRoot(root, tempname, temp)) {
        run.placefailed = true;
        return false;
    }
    const std::string filename = ExtractFileName(local);
    Tell("OnUpdate.OnDownloadBegin", {filename, std::to_string(k), std::to_string(last)}, true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        fetch_.Connect();
        fetch_.downloader().nocache = attempt == 1;
        fetch_.downloader().host = target.host;
        fetch_.downloader().path = target.basepath + line.path;
        fetch_.downloader().targetfile = temp;
        fetch_.downloader().finalfile = final;
        fetch_.downloader().bodylimit = UpdateFileBodyLimit;
        fetch_.downloader().deadlinems = run.DownloadDeadline(UpdateFileDeadlineMs);
        run.lastsucceeded = fetch_.Fetch();
        // A redirection moves this and the following files of the target.
        if (fetch_.downloader().host != target.host || fetch_.downloader().path != target.basepath + line.path) {
            const std::string& p = fetch_.downloader().path;
            if (!fetch_.downloader().host.empty() && p.size() >= line.path.size() &&
                p.compare(p.size() - line.path.size(), line.path.size(), line.path) == 0) {
                target.host = fetch_.downloader().host;
                target.basepath = p.substr(0, p.size() - line.path.size());
            }
        }
        if (!run.lastsucceeded)
            return false;
        Tell("OnUpdate.OnMD5CompareBegin", {filename}, true);
        const std::string md5 = Md5OfFile(temp);
        if (!md5.empty() && LowerText(md5) == LowerText(line.md5)) {
            // Only a file that is in place is reported and recorded.
            if (!ReplaceUpdatedFile()) {
                run.placefailed = true;
                return false;
            }
            Tell("OnUpdate.OnMD5CompareComplete", {filename, line.md5, md5}, true);
            WriteFileAtomic(bakpath, RecordUpdateLine(ReadBytes(bakpath), line));
            return true;
        }
        Tell("OnUpdate.OnMD5CompareFailure", {filename, line.md5, md5}, true);
        DeleteFileA(temp.c_str());
        if (attempt == 1) {
            Tell("OnUpdateFailure", {"md5 miss"}, true);
            return false;
        }
    }
    return true;
}

void tnetworkupdate::DeleteListedFiles(const std::string& masterdir)
{
    // The files the ghost asks to delete after every update, each inside the master folder.
    const std::string deletelist = masterdir + "delete.txt";
    if (FileThere(deletelist)) {
        updatesite_.ReleaseModule(tupdatemodule::shiori);
        updatesite_.ReleaseModule(tupdatemodule::translator);
        int deleted = 0;
        tstringlistex lines;
        CrlfTextToList(ReadBytes(deletelist), lines);
        for (int32_t i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines[i];
            std::string path;
            if (line.empty() || line.find("..") != std::string::npos || !ResolveInsideRoot(masterdir, line, path))
                continue;
            if (FileThere(path) && DeleteFileA(path.c_str()))
                ++deleted;
        }
        updatesite_.LoadModule(tupdatemodule::shiori);
        updatesite_.LoadModule(tupdatemodule::translator);
        if (deleted > 0) {
            updatesite_.LoadModule(tupdatemodule::piro);
            updatesite_.ReloadSurfaces();
            updatesite_.RemakeMenu();
        }
    }
}

void tnetworkupdate::ReportResult(const trun& run)
{
    if (result_ == tresult::unchanged) {
        Tell("OnUpdateComplete", {"none"}, false);
    } else if (result_ == tresult::changed) {
        std::string names;
        for (const tupdateline& line : run.fetched) {
            std::string name = line.path;
            const size_t slash = name.find_last_of('/');
            if (slash != std::string::npos)
                name = name.substr(slash + 1);
            names += (names.empty() ? "" : ",") + name;
        }
        Tell("OnUpdateComplete", {"changed", names}, false);
    } else {
        RestoreUpdateList(run.lastfolder);
        // A stall was told as "too slow" already; a success status is never a failure word.
        if (run.placefailed) {
            Tell("OnUpdateFailure", {kCannotReplace}, false);
        } else if (!run.lastsucceeded && !fetch_.TimedOut()) {
            const std::string& status = fetch_.downloader().status;
            Tell("OnUpdateFailure", {status == "000" || status[0] == '2' ? "timeout" : status}, false);
        }
    }
}
