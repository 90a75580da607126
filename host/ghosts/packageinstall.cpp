#include "host/ghosts/packageinstall.h"

#include <shellapi.h>

#include <memory>

#include "core/scopeexit.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "foundation/tstringlistex.h"
#include "dlls/archiver/archiverresult.h"
#include "host/ghosts/archivers.h"
#include "host/modules/shiorirequest.h"
#include "host/ghosts/stagedmerge.h"

const char kInstallFailureExtract[] = "extract";
const char kInstallFailureDirectory[] = "invalid directory";

namespace {

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

std::string ReadKey(const std::string& file, const std::string& key, const std::string& fallback = std::string())
{
    if (!IsExistingFile(file))
        return fallback;
    // Read only: the plain store would tidy up variants of the file's name as it opens.
    return tprofiler::CreateWithSeparator(file, ",")->ReadString(key, fallback);
}

// A package's folder value: one relative path below its base (a trailing "\" or "/" allowed).
bool IsPackageFolder(const std::string& value)
{
    return IsSafeRelativePath(value);
}

std::string WithoutTrailingSeparator(const std::string& s)
{
    std::string out = DropTrailingBackslash(s);
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

// True when `path` is `folder` or lies below it (both full paths; compared without case).
bool IsSameOrInside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string p = LowerText(DropTrailingBackslash(path)) + "\\";
    const std::string f = LowerText(DropTrailingBackslash(folder)) + "\\";
    return p.compare(0, f.size(), f) == 0;
}

const char kMasterShellName[] = "\x83\x7D\x83\x58\x83\x5E\x81\x5B";  // "master" as the shell list names it

}  // namespace

std::string tpackageinstaller::Ask(const std::string& event, std::initializer_list<std::string> references)
{
    // Once the program is ending its goodbye is the last word: the ghost is asked nothing more.
    if (site_.Ending())
        return std::string();
    return site_.Ask(EventRequest(event, references));
}

void tpackageinstaller::AskAndPlay(const std::string& event, std::initializer_list<std::string> references)
{
    const std::string answer = Ask(event, references);
    if (!answer.empty())
        site_.PlayScript(answer);
}

void tpackageinstaller::WMDropFiles(HDROP drop)
{
    if (drop == nullptr)
        return;
    std::string path;
    if (DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        // Asked for its length first: a long path is taken whole, never cut.
        const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
        path.assign(size_t(length) + 1, '\0');
        const UINT got = DragQueryFileA(drop, 0, &path[0], length + 1);
        path.resize(got);
    }
    DragFinish(drop);
    if (!path.empty())
        DropFile(path);
}

void tpackageinstaller::DropFile(const std::string& dropped)
{
    if (site_.Ending())
        return;
    ++depth_;
    const tscopeexit leave([this] { --depth_; });
    AskAndPlay("OnFileDropping", {dropped});
    site_.WaitScriptEnd();
    // The user's Quit during that talk ends the wait: nothing of the drop is begun.
    if (site_.Ending())
        return;
    const std::string path = LowerText(dropped);
    const std::string extension = ExtractFileExt(path);
    if (extension == ".lzh") {
        InstallArchive(tarchivekind::lha, path);
        return;
    }
    if (extension == ".zip") {
        InstallArchive(tarchivekind::zip, path);
        return;
    }
    if (extension == ".mp3") {
        OpenDroppedFile(path);
        return;
    }
    if (FolderExists(path)) {
        const std::string folder = DropTrailingBackslash(path) + "\\";
        if (IsExistingFile(folder + "updates2.dau")) {
            const std::string sakuraname = site_.CurrentGhost().sakuraname;
            // Without the ghost's answer, an entry of the last SSTP request speaks: as its sender.
            std::string answer = Ask("OnUpdatedataCreating", {sakuraname});
            if (answer.empty())
                site_.PlayEntryScript(site_.FindSstpEntry("#updates2.dau creating"));
            else
                site_.PlayScript(answer);
            site_.WaitScriptEnd();
            // A list that could not be written is not announced as written; nor is anything once
            // the user's Quit has ended that wait.
            if (site_.Ending() || !site_.WriteUpdateList(folder))
                return;
            answer = Ask("OnUpdatedataCreated", {sakuraname});
            if (answer.empty())
                site_.PlayEntryScript(site_.FindSstpEntry("#updates2.dau created"));
            else
                site_.PlayScript(answer);
        } else {
            const std::string answer = site_.ExpandVariables(Ask("OnDirectoryDrop", {path}));
            if (!answer.empty())
                site_.PlayScript(answer);
        }
        return;
    }
    if (site_.SetWallpaperFile(path, false))
        return;
    std::string answer = Ask("OnFileDrop", {path});
    if (answer.empty())
        answer = site_.PiroFileDrop(path);
    if (!answer.empty())
        site_.PlayScript(answer);
    AskAndPlay("OnFileDropped", {path});
}

bool tpackageinstaller::OpenDroppedFile(const std::string& path)
{
    const std::string extension = ExtractFileExt(path);
    const std::string text = path.substr(0, path.size() - extension.size()) + ".txt";
    if (IsExistingFile(text)) {
        site_.ShellOpen(path);
        return true;
    }
    const std::string title = FindSongTitle(path, site_.ProgramFolder());
    // The title comes from a table file: it becomes a file name only in the safe form, and
    // one that still names no plain file ("..", a device) is not used.
    const std::string name = SafeFileName(title) + ".mp3";
    if (title.empty() || !IsSafeNameComponent(name)) {
        site_.ShellOpen(path);
        return false;
    }
    const std::string temp = site_.ProgramFolder() + "temp\\";
    ForceFolders(temp);
    const std::string copy = temp + name;
    if (!CopyFileA(path.c_str(), copy.c_str(), FALSE)) {
        site_.ShellOpen(path);
        return true;
    }
    site_.ShellOpen(copy);
    return true;
}

void tpackageinstaller::DeleteTempMp3()
{
    tstringlistex files;
    ListFilesInFolder(site_.ProgramFolder() + "temp", files);
    for (int32_t i = 0; i < files.Count(); ++i)
        if (LowerText(ExtractFileExt(files[i])) == ".mp3")
            DeleteFileA(files[i].c_str());
}

std::string FindSongTitle(const std::string& path, const std::string& programfolder)
{
    const std::string table = programfolder + "data\\songtable.txt";
    if (!IsExistingFile(table))
        return std::string();
    tstringlistex lines;
    lines.LoadFromFile(table);
    const std::string filename = ExtractFileName(path);
    std::string id3title;
    bool id3read = false;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        if (lines[i].empty() || lines[i][0] != '#')
            continue;
        const std::string key = lines[i].substr(1);
        if (key.empty())
            continue;
        bool found = PosIgnoreCase(key, filename) > 0;
        if (!found) {
            if (!id3read) {
                id3title = ReadMp3Title(path);
                id3read = true;
            }
            found = PosIgnoreCase(key, id3title) > 0;
        }
        if (found)
            return i + 1 < lines.Count() ? lines[i + 1] : std::string();
    }
    return std::string();
}

bool tpackageinstaller::Extract(tarchivekind kind, const std::string& archive, const std::string& folder,
                                bool installtxtonly)
{
    std::string line = kind == tarchivekind::lha ? (installtxtonly ? "x -n -u0 -+ " : "x -n -u0 ") : "-x --i -o ";
    line += Quoted(archive) + " " + Quoted(folder);
    if (installtxtonly)
        line += " " + Quoted("install.txt");
    if (kind == tarchivekind::lha)
        return lha_ && lha_->Run(site_.Window(), line);
    return zip_ && zip_->Run(line);
}

// One install under way: the folders in "temp" it works in, what its "install.txt" says and
// what was decided from it, handed from step to step.
struct tpackageinstaller::tinstalljob {
    // The ghost the install started with: its folders are the targets to the end.
    tinstallghost ghost;
    std::string program, temp;
    std::string installtxt, staging, stagedballoon;
    std::string typetext, type, name, accept, balloondirectory;
    bool newghost = false;
    // The installed folder the package goes to, with a trailing "\".
    std::string target;
    // The package's own balloon once staged: its folder name below "balloon\" ("" without one)
    // and its name.
    std::string balloonfolder, balloonname;
    bool holdsghost = false;
    bool reload = false;
};

void tpackageinstaller::InstallArchive(tarchivekind kind, const std::string& archive)
{
    if (site_.Ending())
        return;
    ++depth_;
    const tscopeexit leave([this] { --depth_; });
    // Released on every way out, a failure's or an exception's too.
    site_.HoldBusy();
    const tscopeexit busy([this] { site_.ReleaseBusy(); });
    tinstalljob job;
    job.ghost = site_.CurrentGhost();
    job.program = site_.ProgramFolder();
    job.temp = job.program + "temp\\";
    ForceFolders(job.temp);
    AskAndPlay("OnInstallBegin");
    site_.WaitScriptEnd();
    // The user's Quit during the begin talk ends that wait: the install stops before it touches
    // anything. Its later steps pump no messages, so a Quit pressed during them comes after the
    // install has ended; the events are asked nothing all the same once the program is ending.
    if (site_.Ending())
        return;

    if (!LoadArchiver(kind))
        return;
    job.installtxt = job.temp + "install.txt";
    job.staging = job.temp + "install";
    job.stagedballoon = job.temp + "install-balloon";
    // A leftover of an install that was cut short must not stand in for this package's.
    DeleteFileA(job.installtxt.c_str());
    DeleteDirectoryTree(job.staging, job.program);
    DeleteDirectoryTree(job.stagedballoon, job.program);

    // Each step reports its own failure; the temporary files go whatever the outcome.
    if (ExtractInstallText(kind, archive, job) && ChooseTarget(job) && StagePackage(kind, archive, job) &&
        MergePackage(job))
        ReportInstalled(job);
    FinishInstall(job);
}

bool tpackageinstaller::LoadArchiver(tarchivekind kind)
{
    if (kind == tarchivekind::lha)
        lha_ = std::make_unique<tunlha32>(unlhalibrary);
    else
        zip_ = std::make_unique<tunzip32>(unziplibrary);
    if (kind == tarchivekind::lha ? lha_->Loaded() : zip_->Loaded())
        return true;
    AskAndPlay("OnInstallFailure", {kind == tarchivekind::lha ? "unlha32" : "unzip32"});
    lha_.reset();
    zip_.reset();
    return false;
}

bool tpackageinstaller::ExtractInstallText(tarchivekind kind, const std::string& archive, const tinstalljob& job)
{
    Extract(kind, archive, job.temp, true);
    if (IsExistingFile(job.installtxt))
        return true;
    // An archive without "install.txt" is no package; one that was refused or damaged
    // before the archiver got to it says so.
    const int result = kind == tarchivekind::lha ? lha_->Result() : zip_->Result();
    if (result != kArchiverOk && result != kArchiverNothingMatched)
        AskAndPlay("OnInstallFailure", {kInstallFailureExtract});
    else
        AskAndPlay("OnInstallFailure");
    return false;
}

bool tpackageinstaller::ChooseTarget(tinstalljob& job)
{
    job.typetext = ReadKey(job.installtxt, "type");
    job.type = LowerText(job.typetext);
    job.name = ReadKey(job.installtxt, "name");
    job.accept = ReadKey(job.installtxt, "accept");
    const std::string directory = ReadKey(job.installtxt, "directory");
    job.balloondirectory = ReadKey(job.installtxt, "balloon.directory");

    const std::string& type = job.type;
    job.newghost = type == "ghost" || type == "ghost with balloon";
    std::string base;
    if (job.newghost)
        base = job.program + "ghost\\";
    else if (type == "ghost supplement")
        base = job.ghost.shellrootdir;
    else if (type == "balloon")
        base = job.program + "balloon\\";
    else if (type == "plugin")
        base = job.program + "plugin\\";
    else if (type == "supplement")
        base = job.ghost.ghostdir;
    if (base.empty()) {
        AskAndPlay("OnInstallFailure", {"invalid type"});
        return false;
    }
    // Every check comes before any installed file is touched.
    const bool usesdirectory = type != "ghost supplement" && !directory.empty();
    if ((usesdirectory && !IsPackageFolder(directory)) ||
        (!job.balloondirectory.empty() && !IsPackageFolder(job.balloondirectory))) {
        AskAndPlay("OnInstallFailure", {kInstallFailureDirectory});
        return false;
    }
    if (!job.accept.empty() && job.accept != job.ghost.mastersakuraname) {
        AskAndPlay("OnInstallRefuse", {job.accept});
        return false;
    }
    job.target = usesdirectory ? base + WithoutTrailingSeparator(directory) + "\\" : base;
    return true;
}

bool tpackageinstaller::StagePackage(tarchivekind kind, const std::string& archive, tinstalljob& job)
{
    if (!Extract(kind, archive, job.staging + "\\", false)) {
        AskAndPlay("OnInstallFailure", {kInstallFailureExtract});
        return false;
    }
    DeleteFileA((job.staging + "\\install.txt").c_str());

    // The balloon inside the package goes to the program's balloon folder, whole or not at all.
    // It is taken out of the staging folder (the ghost is merged without it) and placed together
    // with the ghost: when either cannot be placed, both sides stay as they were.
    if (!job.balloondirectory.empty()) {
        const std::string staged = job.staging + "\\" + WithoutTrailingSeparator(job.balloondirectory);
        job.balloonfolder = ExtractFileName(WithoutTrailingSeparator(job.balloondirectory));
        if (FolderExists(staged)) {
            job.balloonname = ReadKey(staged + "\\descript.txt", "name");
            if (!MoveFileA(staged.c_str(), job.stagedballoon.c_str())) {
                AskAndPlay("OnInstallFailure", {kInstallFailureExtract});
                return false;
            }
        } else {
            job.balloonfolder.clear();
        }
    }
    return true;
}

bool tpackageinstaller::MergePackage(tinstalljob& job)
{
    const std::string& type = job.type;
    const std::string& target = job.target;
    const std::string& ghostdir = job.ghost.ghostdir;
    // A ghost package whose folder is or holds the running ghost's (one without "directory"
    // unpacks into "ghost\" itself) and that brings files into the running ghost's folder is an
    // install into the current ghost: its modules are let go first and it is loaded again whole
    // afterwards.
    job.holdsghost = job.newghost && !ghostdir.empty() && IsSameOrInside(ghostdir, target) &&
                     FolderExists(job.staging + "\\" + DropTrailingBackslash(ghostdir.substr(target.size())));
    const bool currentghost = type == "supplement" || type == "ghost supplement" || job.holdsghost ||
                              (!ghostdir.empty() && IsSameOrInside(target, ghostdir));
    job.reload = !job.accept.empty() && !job.name.empty();
    const bool reloadghost = job.reload || job.holdsghost;
    std::vector<std::string> remove{"install.txt"};
    if (!IsExistingFile(job.staging + "\\readme.txt"))
        remove.push_back("readme.txt");
    if (currentghost)
        site_.ReleaseGhostModules();
    std::string error;
    const std::string backup = job.temp + "install-backup-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(GetTickCount());
    // The user's balloon of the same folder name waits beside the backup until both are placed.
    const std::string balloontarget = job.program + "balloon\\" + job.balloonfolder;
    const std::string balloonaside = backup + "-balloon";
    bool balloonsetaside = false;
    const auto placeballoon = [&](std::string& why) {
        if (job.balloonfolder.empty())
            return true;
        ForceFolders(job.program + "balloon");
        if (GetFileAttributesA(balloontarget.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (!MoveFileA(balloontarget.c_str(), balloonaside.c_str())) {
                why = "cannot move aside " + balloontarget;
                return false;
            }
            balloonsetaside = true;
        }
        if (MoveFileA(job.stagedballoon.c_str(), balloontarget.c_str()))
            return true;
        why = "cannot move into place: " + balloontarget;
        // Kept in the temporary folder rather than lost when it cannot go back.
        if (balloonsetaside && MoveFileA(balloonaside.c_str(), balloontarget.c_str()))
            balloonsetaside = false;
        return false;
    };
    const bool merged = MergeStagedTree(job.staging, target, remove, backup, job.program, error, placeballoon);
    if (merged && balloonsetaside)
        DeleteDirectoryTree(balloonaside, job.program);
    if (currentghost && !(merged && reloadghost))
        site_.RestoreGhostModules();
    if (!merged) {
        AskAndPlay("OnInstallFailure", {kInstallFailureExtract});
        return false;
    }
    return true;
}

void tpackageinstaller::ReportInstalled(tinstalljob& job)
{
    std::string& name = job.name;
    const std::string& target = job.target;
    if (job.newghost && name.empty())
        name = ReadKey(target + "ghost\\master\\descript.txt", "name");
    if (job.newghost && !job.balloonfolder.empty()) {
        const std::string profilefolder = target + "ghost\\master\\profile\\";
        ForceFolders(profilefolder);
        tprofiler profile(profilefolder + site_.WindowName() + ".txt");
        profile.WriteString("balloonname", job.balloonfolder);
        profile.Flush();
    }
    if (!job.reload && name.empty())
        name = ReadKey(target + "descript.txt", "name");
    // Kept before anything is played: the supplement's script and the ghost's answer may name it.
    lastobjectname = name;
    if (job.reload) {
        site_.ReloadGhost();
        const std::string script = ReadKey(job.installtxt, "script");
        if (!script.empty() && !site_.Ending())
            site_.PlayScript(site_.ExpandVariables(script));
    } else {
        if (job.holdsghost)
            site_.ReloadGhost();
        AskAndPlay("OnInstallComplete",
                   {job.typetext, job.balloonfolder.empty() ? name : name + "," + job.balloonname});
    }
    if (job.type == "ghost supplement")
        InstallShells(target, job.ghost.masterdir);
    if (IsExistingFile(target + "readme.txt") && !site_.Ending())
        site_.ShellOpen(target + "readme.txt");
    site_.RemakeMenu();
}

void tpackageinstaller::FinishInstall(const tinstalljob& job)
{
    DeleteFileA(job.installtxt.c_str());
    DeleteDirectoryTree(job.staging, job.program);
    DeleteDirectoryTree(job.stagedballoon, job.program);
    lha_.reset();
    zip_.reset();
}

void tpackageinstaller::InstallShells(const std::string& shellroot, const std::string& masterdir)
{
    const std::string masterdescript = masterdir + "descript.txt";
    tstringlistex lines;
    if (IsExistingFile(shellroot + "surface.txt"))
        lines.LoadFromFile(shellroot + "surface.txt");
    else
        lines.Add(std::string(kMasterShellName) + "," +
                  ReadKey(masterdescript, "seriko.defaultsurfacedirectoryname", "surface"));
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string display = NthCommaField(lines[i], 0);
        const std::string folder = NthCommaField(lines[i], 1);
        // The list comes from the package: a folder that leaves "shell\" is skipped.
        if (!IsSafeRelativePath(folder))
            continue;
        const std::string descript = shellroot + WithoutTrailingSeparator(folder) + "\\descript.txt";
        if (IsExistingFile(descript)) {
            tprofiler profile(descript);
            profile.MergeFile(masterdescript);
            profile.Flush();
        } else if (!CopyFileA(masterdescript.c_str(), descript.c_str(), FALSE)) {
            continue;
        }
        tprofiler profile(descript);
        profile.WriteString("name", display);
        profile.WriteString("type", "shell");
        profile.Flush();
    }
}
