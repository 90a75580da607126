// Dropped files and package installs, with the real archiver libraries and a test conversation
// module that records every event it is told. The packages are made at build time by
// tests/dlls/make_archives.py; the current ghost is built here in a fresh program folder.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/modules/tai.h"
#include "host/ghosts/packageinstall.h"
#include "tests/common/dropfiles.h"
#include "tests/common/win32files.h"
#include "tests/host/modules/modulehosttesting.h"

namespace {

using modulehost_testing::GhostTree;
using modulehost_testing::NoSlash;
using modulehost_testing::RecordingSite;
using testing_support::BinaryPath;
using testing_support::DropBlock;
using testing_support::PathExists;
using testing_support::ReadWholeFile;
using testing_support::TestModule;

// Every file below a folder with its bytes, and every folder (bytes "<dir>").
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    // Keys are paths relative to the folder; a folder maps to "<dir>", so an empty folder that is
    // added or removed also changes the map.
    std::map<std::string, std::string> out;
    const std::string root = NoSlash(folder);
    testing_support::WalkTree(root, [&](const std::string& relative, bool is_folder) {
        out[relative] = is_folder ? "<dir>" : ReadWholeFile(root + "\\" + relative);
    });
    return out;
}

// The test module's own files (its logs and table) and the temp folder are not the ghost.
std::map<std::string, std::string> WithoutLogs(std::map<std::string, std::string> files)
{
    for (auto it = files.begin(); it != files.end();) {
        // Names with "shiori." but not ".dll" are the test module's logs and table. The module's
        // own dll stays in the map, and so does any change to it.
        const bool modulefile = it->first.find("shiori.") != std::string::npos && it->first.find(".dll") == std::string::npos;
        // rfind at 0 is a prefix test: every entry whose path starts with "temp" is left out.
        it = modulefile || it->first.rfind("temp", 0) == 0 ? files.erase(it) : std::next(it);
    }
    return files;
}

// "Event(Reference0,Reference1...)" for each request in a module log.
std::vector<std::string> Events(const std::string& log)
{
    std::vector<std::string> events;
    size_t p = 0;
    // Each request starts at "Event: " and runs to the next blank line, or to the end of the log.
    while ((p = log.find("Event: ", p)) != std::string::npos) {
        const size_t end = log.find("\r\n\r\n", p);
        const std::string block = log.substr(p, end == std::string::npos ? std::string::npos : end - p);
        const size_t eol = block.find("\r\n");
        // 7 skips "Event: ". A block "Event: OnInstallComplete\r\nReference0: ghost\r\nReference1:
        // Fresh" becomes "OnInstallComplete(ghost|Fresh)".
        std::string event = block.substr(7, eol == std::string::npos ? std::string::npos : eol - 7) + "(";
        size_t r = 0;
        bool first = true;
        while ((r = block.find("\r\nReference", r)) != std::string::npos) {
            const size_t colon = block.find(": ", r);
            const size_t next = block.find("\r\n", colon);
            event += (first ? "" : "|") + block.substr(colon + 2, next == std::string::npos ? std::string::npos : next - colon - 2);
            first = false;
            // The search goes on after this header's colon, so each Reference line is taken once
            // and in order.
            r = colon;
        }
        events.push_back(event + ")");
        p = end == std::string::npos ? log.size() : end;
    }
    return events;
}

// The main window's side: events go to the conversation module through a real module host.
class TestInstallSite : public tinstallsite {
public:
    TestInstallSite(const std::string& program, const std::string& ghost, ModuleHostSite& modulesite)
        : program_(program), ghost_(ghost), modulesite_(modulesite)
    {
        // The module is loaded at once, so the installer's first Ask reaches it.
        Load();
    }
    // While the modules are released there is no host, and an empty answer comes back.
    std::string Ask(const std::string& request) override { return host_ ? host_->SendRequest(request) : std::string(); }
    void PlayScript(const std::string& script) override { log.push_back("play " + script); }
    void PlayEntryScript(const std::string& script) override { log.push_back("play sent " + script); }
    void WaitScriptEnd() override {}
    void HoldBusy() override { log.push_back("busy on"); }
    void ReleaseBusy() override { log.push_back("busy off"); }
    // The prefixes mark which site call a string went through, so the log shows, for example, that
    // a ghost's answer was expanded before it was played.
    std::string ExpandVariables(const std::string& script) override { return "expanded " + script; }
    std::string FindSstpEntry(const std::string& key) override { return "entry " + key; }
    std::string PiroFileDrop(const std::string& path) override { return "piro " + path; }
    std::string ProgramFolder() override { return program_; }
    tinstallghost CurrentGhost() override
    {
        return tinstallghost{ghost_, ghost_ + "shell\\", ghost_ + "ghost\\master\\", "Emily", "Emily"};
    }
    std::string WindowName() override { return "mainform"; }
    void ReleaseGhostModules() override
    {
        // Destroying the module host makes Loaded() false until RestoreGhostModules or ReloadGhost
        // builds a new one; every test checks that it is loaded again after an install, failed or
        // not.
        host_.reset();
        log.push_back("release");
    }
    void RestoreGhostModules() override
    {
        Load();
        log.push_back("restore");
    }
    void ReloadGhost() override
    {
        Load();
        log.push_back("reload");
    }
    void RemakeMenu() override { log.push_back("menu"); }
    bool WriteUpdateList(const std::string& folder) override
    {
        log.push_back("update list " + folder);
        return true;
    }
    bool SetWallpaperFile(const std::string& path, bool tile) override
    {
        log.push_back("wallpaper " + path + (tile ? " tiled" : ""));
        // The wallpaper flag decides whether the installer sees a dropped picture as taken.
        return wallpaper;
    }
    void ShellOpen(const std::string& path) override { log.push_back("open " + path); }
    HWND Window() override { return nullptr; }
    bool Ending() override { return false; }

    bool Loaded() const { return host_ != nullptr; }
    bool Logged(const std::string& line) const
    {
        for (const std::string& l : log)
            if (l == line)
                return true;
        return false;
    }
    std::vector<std::string> log;
    bool wallpaper = false;

private:
    // The module is loaded from the current ghost's master folder.
    void Load() { host_ = std::make_unique<tai>(ghost_ + "ghost\\master\\", "sakura", modulesite_); }
    std::string program_;
    std::string ghost_;
    ModuleHostSite& modulesite_;
    std::unique_ptr<tai> host_;
};

// The test module's answers to four events; the log lines "play expanded \0folder\e" and similar
// show these Sentences being played.
const char kAnswers[] =
    "[OnInstallComplete]\nSHIORI/2.0 200 OK\nSentence: \\0done\\e\n"
    "[OnInstallFailure]\nSHIORI/2.0 200 OK\nSentence: \\0failed\\e\n"
    "[OnInstallRefuse]\nSHIORI/2.0 200 OK\nSentence: \\0refused\\e\n"
    "[OnDirectoryDrop]\nSHIORI/2.0 200 OK\nSentence: \\0folder\\e\n";

class InstallTest : public ::testing::Test {
protected:
    InstallTest()
    {
        modulesite.program_folder = program;
        // The current ghost holds the user's own words.txt, an old readme and a conflict folder,
        // which the install tests check afterwards.
        tree.Folder("ghost\\current\\ghost\\master\\profile");
        tree.Folder("ghost\\current\\shell\\surface");
        tree.Folder("ghost\\current\\conflict");
        tree.Write("ghost\\current\\ghost\\master\\descript.txt",
                   "name,Current\r\nsakura.name,Emily\r\nseriko.defaultsurfacedirectoryname,surface\r\n");
        tree.Write("ghost\\current\\ghost\\master\\words.txt", "the user's words");
        tree.Write("ghost\\current\\readme.txt", "old readme");
        tree.Write("ghost\\current\\descript.txt", "name,Current Ghost\r\n");
        // The test module is placed in the master folder as shiori.dll, where Load looks for it.
        module = std::make_unique<TestModule>("testshiori", NoSlash(master), "shiori.dll");
        module->SetTable(kAnswers);
        site = std::make_unique<TestInstallSite>(program, ghost, modulesite);
        installer = std::make_unique<tpackageinstaller>(*site);
        // Drops what the first module load logged, so each test sees only its own events.
        module->ClearLogs();
    }

    // What an install left in "temp" (nothing: staging, backups and install.txt are cleared).
    std::vector<std::string> TempLeftovers() const
    {
        const std::map<std::string, std::string> files = Snapshot(program + "temp");
        std::vector<std::string> names;
        for (const auto& f : files)
            names.push_back(f.first);
        return names;
    }

    static std::string Package(const std::string& name) { return BinaryPath("archives/packages/" + name); }
    // What the ghost was told, but for the display notice every module load sends.
    std::vector<std::string> Told() const
    {
        std::vector<std::string> told;
        // Every module load sends OnDisplayChange, so it is dropped to keep the expected lists
        // free of reloads.
        for (const std::string& e : Events(module->Received()))
            if (e.rfind("OnDisplayChange(", 0) != 0)
                told.push_back(e);
        return told;
    }
    void Install(const std::string& package, tarchivekind kind = tarchivekind::zip)
    {
        installer->InstallArchive(kind, Package(package));
    }

    GhostTree tree;
    RecordingSite modulesite;
    // tree is declared before program, so it is built before Root() is read; ghost and master
    // likewise depend on the members above them.
    std::string program = tree.Root();
    std::string ghost = program + "ghost\\current\\";
    std::string master = ghost + "ghost\\master\\";
    std::unique_ptr<TestModule> module;
    std::unique_ptr<TestInstallSite> site;
    std::unique_ptr<tpackageinstaller> installer;
};

// Every install kind: where it goes and what the ghost is told.
TEST_F(InstallTest, EachTypeGoesToItsFolder)
{
    struct Row {
        const char* package;
        tarchivekind kind;
        std::vector<std::string> told;
        const char* file;         // relative to the program folder
        const char* bytes;
    } rows[] = {
        {"ghost.zip", tarchivekind::zip, {"OnInstallBegin()", "OnInstallComplete(ghost|Fresh)"},
         "ghost\\fresh\\ghost\\master\\words.txt", "fresh words"},
        {"ghost_noname.zip", tarchivekind::zip, {"OnInstallBegin()", "OnInstallComplete(Ghost|New One)"},
         "ghost\\noname\\ghost\\master\\descript.txt", "name,New One\r\nsakura.name,Newbie\r\n"},
        {"ghost.lzh", tarchivekind::lha, {"OnInstallBegin()", "OnInstallComplete(ghost|Lzh One)"},
         "ghost\\lzhghost\\ghost\\master\\descript.txt", "name,Lzh One\r\n"},
        {"balloon.zip", tarchivekind::zip, {"OnInstallBegin()", "OnInstallComplete(balloon|Bal Two)"},
         "balloon\\bal2\\descript.txt", "name,Bal Two\r\n"},
        {"plugin.zip", tarchivekind::zip, {"OnInstallBegin()", "OnInstallComplete(plugin|Plug)"},
         "plugin\\plug\\plug.dll", "dll"},
        {"supplement_plain.zip", tarchivekind::zip, {"OnInstallBegin()", "OnInstallComplete(supplement|Current Ghost)"},
         "ghost\\current\\ghost\\master\\added.txt", "added"},
    };
    for (const Row& r : rows) {
        // Logs are cleared per row, so each row's expected events and "busy off" come from its own
        // install.
        module->ClearLogs();
        site->log.clear();
        Install(r.package, r.kind);
        EXPECT_EQ(Told(), r.told) << r.package;
        EXPECT_EQ(ReadWholeFile(program + r.file), r.bytes) << r.package;
        EXPECT_FALSE(PathExists(program + "temp\\install.txt")) << r.package;
        EXPECT_FALSE(PathExists(program + "temp\\install")) << r.package;
        // Success or not, busy is released, the menu is remade and the module is loaded again.
        EXPECT_TRUE(site->Logged("busy off")) << r.package;
        EXPECT_TRUE(site->Logged("menu")) << r.package;
        EXPECT_TRUE(site->Loaded()) << r.package;
    }
    // The package's readme is opened; its install.txt is not left in the target.
    EXPECT_EQ(ReadWholeFile(program + "ghost\\fresh\\readme.txt"), "fresh readme");
    EXPECT_FALSE(PathExists(program + "ghost\\fresh\\install.txt"));
    // A supplement without a readme of its own takes the old one away, as the package's
    // readme is what the user is shown; the user's own files stay.
    EXPECT_FALSE(PathExists(ghost + "readme.txt"));
    EXPECT_EQ(ReadWholeFile(master + "words.txt"), "the user's words");
}

TEST_F(InstallTest, AGhostWithBalloonMovesTheBalloonAndNamesItInTheProfile)
{
    Install("ghostballoon.zip");
    // The event names both the ghost and its balloon; the balloon is moved out of the ghost folder
    // into balloon\myballoon.
    EXPECT_EQ(Told(), (std::vector<std::string>{"OnInstallBegin()", "OnInstallComplete(ghost with balloon|New One,My Balloon)"}));
    EXPECT_EQ(ReadWholeFile(program + "balloon\\myballoon\\balloons0.txt"), "b");
    EXPECT_FALSE(PathExists(program + "ghost\\withb\\myballoon"));
    EXPECT_NE(ReadWholeFile(program + "ghost\\withb\\ghost\\master\\profile\\mainform.txt").find("balloonname,myballoon"),
              std::string::npos);
}

TEST_F(InstallTest, ASupplementForThisGhostReloadsItAndPlaysItsScript)
{
    Install("supplement.zip");
    // A supplement for the running ghost gets no OnInstallComplete. Instead its modules are
    // released and reloaded, not restored, and the package's script is played through
    // ExpandVariables.
    EXPECT_EQ(Told(), std::vector<std::string>{"OnInstallBegin()"});
    EXPECT_EQ(ReadWholeFile(master + "words.txt"), "patched words");
    EXPECT_EQ(ReadWholeFile(master + "added.txt"), "added");
    EXPECT_TRUE(site->Logged("release"));
    EXPECT_TRUE(site->Logged("reload"));
    EXPECT_FALSE(site->Logged("restore"));
    EXPECT_TRUE(site->Logged("play expanded \\0patched\\e"));
}

TEST_F(InstallTest, ShellPackagesMergeTheMastersDescriptIntoEachListedShell)
{
    Install("shells.zip");
    const std::string red = ReadWholeFile(ghost + "shell\\red\\descript.txt");
    for (const char* line : {"name,Red", "type,shell", "craftman,someone", "sakura.name,Emily"})
        EXPECT_NE(red.find(line), std::string::npos) << line << " in " << red;
    // A listed folder that leaves "shell\" is skipped.
    EXPECT_FALSE(PathExists(program + "ghost\\evil"));
    EXPECT_FALSE(PathExists(program + "evil"));

    // Without a list of its own the master's shell folder is the only one.
    DeleteFileA((ghost + "shell\\surface.txt").c_str());
    Install("shells_nolist.zip");
    const std::string master_shell = ReadWholeFile(ghost + "shell\\surface\\descript.txt");
    EXPECT_NE(master_shell.find("name,\x83\x7D\x83\x58\x83\x5E\x81\x5B"), std::string::npos) << master_shell;
    EXPECT_NE(master_shell.find("type,shell"), std::string::npos);
    EXPECT_NE(master_shell.find("sakura.name,Emily"), std::string::npos);
}

// Refusals and failures: what the ghost is told, and the installed ghost byte for byte as it was.
TEST_F(InstallTest, NoRefusalOrFailureChangesTheInstalledGhost)
{
    struct Row {
        const char* package;
        std::string last_event;
        const char* why;
    } rows[] = {
        {"shelltype.zip", "OnInstallFailure(invalid type)", "a type of shell"},
        {"refused.zip", "OnInstallRefuse(Someone Else)", "accepted by another ghost: nothing extracted or deleted"},
        {"baddir.zip", "OnInstallFailure(invalid directory)", "directory leaves the ghost folder"},
        {"badballoon.zip", "OnInstallFailure(invalid directory)", "balloon.directory is a drive path"},
        {"noinstall.zip", "OnInstallFailure()", "no install.txt"},
        {"hostile.zip", "OnInstallFailure(extract)", "a member leaves the folder: not even install.txt is unpacked"},
        {"unwritable.zip", "OnInstallFailure(extract)", "a member cannot be unpacked"},
        {"damaged.zip", "OnInstallFailure(extract)", "a CRC mismatch"},
        {"conflict.zip", "OnInstallFailure(extract)", "a file cannot be moved into place: the replaced ones go back"},
    };
    // One snapshot serves every row, so a row that left any change behind would also fail each row
    // after it.
    const auto before = Snapshot(program);
    for (const Row& r : rows) {
        module->ClearLogs();
        site->log.clear();
        Install(r.package);
        const std::vector<std::string> told = Told();
        ASSERT_FALSE(told.empty()) << r.package;
        EXPECT_EQ(told.back(), r.last_event) << r.why;
        EXPECT_EQ(std::count(told.begin(), told.end(), "OnInstallComplete()"), 0) << r.why;
        // Logs and temp are left out because the module writes its logs even on failure.
        EXPECT_EQ(WithoutLogs(Snapshot(program)), WithoutLogs(before)) << r.why;
        EXPECT_EQ(TempLeftovers(), std::vector<std::string>{}) << r.why;
        EXPECT_TRUE(site->Loaded()) << r.why;
        // Releasing busy is the last thing the site is told, even after a refusal.
        EXPECT_EQ(site->log.back(), "busy off") << r.why;
    }
}

// The package's ghost cannot be placed (a folder stands where one of its files goes), and its
// balloon has the folder name of the user's own balloon: the user's balloon stays as it was.
TEST_F(InstallTest, AGhostThatCannotBePlacedLeavesTheUsersBalloonOfTheSameName)
{
    // A user balloon whose folder name matches the package's balloon, and a placed ghost with a
    // folder where the package wants a file.
    tree.Folder("balloon\\userballoon");
    tree.Write("balloon\\userballoon\\descript.txt", "name,Users Balloon\r\n");
    tree.Write("balloon\\userballoon\\mine.txt", "the user's balloon file");
    tree.Folder("ghost\\placed\\conflict");
    tree.Write("ghost\\placed\\descript.txt", "name,Placed Before\r\n");
    const auto before = Snapshot(program);
    Install("conflictballoon.zip");
    const std::vector<std::string> told = Told();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "OnInstallFailure(extract)");
    EXPECT_EQ(WithoutLogs(Snapshot(program)), WithoutLogs(before));
    EXPECT_EQ(ReadWholeFile(program + "balloon\\userballoon\\mine.txt"), "the user's balloon file");
    EXPECT_EQ(TempLeftovers(), std::vector<std::string>{});
    EXPECT_TRUE(site->Loaded());
    EXPECT_EQ(site->log.back(), "busy off");
}

TEST_F(InstallTest, AMissingArchiverIsNamed)
{
    // Both archiver libraries point at files that do not exist; each install must fail and name
    // its archiver.
    installer->unziplibrary = "missing-unzip.dll";
    installer->unlhalibrary = "missing-unlha.dll";
    Install("ghost.zip");
    Install("ghost.lzh", tarchivekind::lha);
    EXPECT_EQ(Told(), (std::vector<std::string>{"OnInstallBegin()", "OnInstallFailure(unzip32)", "OnInstallBegin()",
                                               "OnInstallFailure(unlha32)"}));
    EXPECT_FALSE(PathExists(program + "ghost\\fresh"));
}

TEST_F(InstallTest, DropsGoWhereTheirKindSays)
{
    const std::string drops = tree.Folder("drops");
    CopyFileA(Package("ghost.zip").c_str(), (drops + "GHOST.ZIP").c_str(), FALSE);
    tree.Folder("drops\\withlist");
    tree.Write("drops\\withlist\\updates2.dau", "");
    tree.Folder("drops\\plain");
    tree.Write("drops\\picture.gif", "GIF89a");
    tree.Write("drops\\other.txt", "x");
    // The installer reports OnFileDropping with the path as dropped, but later events and site
    // calls carry it in lower case, so both forms are kept.
    std::string lower_drops = drops;  // the drive letter and the build folder may have capitals
    for (char& c : lower_drops)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));

    // Capitals in the extension: installed; only the first of several files is taken.
    installer->WMDropFiles(DropBlock({drops + "GHOST.ZIP", drops + "other.txt"}));
    EXPECT_EQ(ReadWholeFile(program + "ghost\\fresh\\ghost\\master\\words.txt"), "fresh words");
    std::vector<std::string> told = Told();
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[0], "OnFileDropping(" + drops + "GHOST.ZIP)");
    EXPECT_EQ(told[1], "OnInstallBegin()");
    EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const std::string& e) { return e.find("other") != std::string::npos; }), 0);

    module->ClearLogs();
    // A folder holding updates2.dau makes an update list, and the site is told its lower-case path
    // with a trailing backslash.
    installer->WMDropFiles(DropBlock({drops + "withlist"}));
    EXPECT_EQ(Told(), (std::vector<std::string>{"OnFileDropping(" + drops + "withlist)", "OnUpdatedataCreating(Emily)",
                                               "OnUpdatedataCreated(Emily)"}));
    EXPECT_TRUE(site->Logged("update list " + lower_drops + "withlist\\"));
    EXPECT_TRUE(site->Logged("play sent entry #updates2.dau creating"));
    EXPECT_TRUE(site->Logged("play sent entry #updates2.dau created"));

    module->ClearLogs();
    // A folder without an update list is passed to the ghost as OnDirectoryDrop, whose answer is
    // played.
    installer->WMDropFiles(DropBlock({drops + "plain"}));
    EXPECT_EQ(Told(), (std::vector<std::string>{"OnFileDropping(" + drops + "plain)", "OnDirectoryDrop(" + lower_drops + "plain)"}));
    EXPECT_TRUE(site->Logged("play expanded \\0folder\\e"));

    module->ClearLogs();
    // Any other file goes to OnFileDrop and OnFileDropped, and PiroFileDrop's script is played.
    installer->WMDropFiles(DropBlock({drops + "other.txt"}));
    EXPECT_EQ(Told(), (std::vector<std::string>{"OnFileDropping(" + drops + "other.txt)", "OnFileDrop(" + lower_drops + "other.txt)",
                                               "OnFileDropped(" + lower_drops + "other.txt)"}));
    EXPECT_TRUE(site->Logged("play piro " + lower_drops + "other.txt"));

    // A picture taken as the wallpaper ends the drop.
    module->ClearLogs();
    site->wallpaper = true;
    // When SetWallpaperFile reports success, the drop ends after OnFileDropping.
    installer->WMDropFiles(DropBlock({drops + "picture.gif"}));
    EXPECT_EQ(Told(), std::vector<std::string>{"OnFileDropping(" + drops + "picture.gif)"});
    EXPECT_TRUE(site->Logged("wallpaper " + lower_drops + "picture.gif"));
}

TEST_F(InstallTest, ALongDropPathIsTakenWhole)
{
    // A name of over 600 characters is far past MAX_PATH (260); the event must carry it uncut.
    const std::string path = program + std::string(600, 'a') + ".txt";
    installer->WMDropFiles(DropBlock({path}));
    const std::vector<std::string> told = Told();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], "OnFileDropping(" + path + ")");
}

TEST_F(InstallTest, SongsPlayFromACopyNamedAfterTheirTitle)
{
    tree.Folder("data");
    // Pairs of a "#key" line and a title line; evil's title tries to climb out of temp, and dev's
    // is a device name.
    tree.Write("data\\songtable.txt",
               "#sunny\r\nSunny Day\r\n#evil\r\n..\\..\\escaped\r\n#tagged\r\nFrom The Tag\r\n#dev\r\nCON\r\n");
    const std::string songs = tree.Folder("songs");
    tree.Write("songs\\my_sunny_song.mp3", "mp3 sunny");
    tree.Write("songs\\evil.mp3", "mp3 evil");
    tree.Write("songs\\dev.mp3", "mp3 dev");
    tree.Write("songs\\withtext.mp3", "mp3");
    tree.Write("songs\\withtext.txt", "lyrics");
    std::string tagged = "mp3 data";
    // An ID3v1 tag: "TAG", then a 30-byte title padded with zeros, then zeros up to 128 bytes (3 +
    // 30 + 95).
    std::string tag = "TAG" + std::string("Tagged Song") + std::string(30 - 11, '\0');
    tag += std::string(125 - tag.size() + 3, '\0');
    tree.Write("songs\\plain.mp3", tagged + tag.substr(0, 128));

    struct Row {
        const char* file;
        bool titled;
        std::string opened;
    } rows[] = {
        {"my_sunny_song.mp3", true, program + "temp\\Sunny Day.mp3"},    // key in the name, any case
        {"plain.mp3", true, program + "temp\\From The Tag.mp3"},          // key in the ID3 title
        {"evil.mp3", true, program + "temp\\.._.._escaped.mp3"},          // a title never steers the path
        {"dev.mp3", false, songs + "dev.mp3"},                             // a device name is not used
        {"withtext.mp3", true, songs + "withtext.mp3"},                    // a ".txt" beside it: opened as is
    };
    for (const Row& r : rows) {
        site->log.clear();
        // OpenDroppedFile returns true only when it opened a copy named after the title; otherwise
        // the site is told to open the original.
        EXPECT_EQ(installer->OpenDroppedFile(songs + r.file), r.titled) << r.file;
        EXPECT_TRUE(site->Logged("open " + r.opened)) << r.file << ": " << (site->log.empty() ? "" : site->log.back());
    }
    EXPECT_EQ(ReadWholeFile(program + "temp\\Sunny Day.mp3"), "mp3 sunny");
    // evil's title was flattened to ".._.._escaped.mp3" inside temp, so nothing was written
    // outside it.
    EXPECT_FALSE(PathExists(program + "escaped.mp3"));
    // Dropping goes the same way; the copies are deleted at start and exit.
    installer->WMDropFiles(DropBlock({songs + "MY_SUNNY_SONG.MP3"}));
    EXPECT_TRUE(site->Logged("open " + program + "temp\\Sunny Day.mp3"));
    // A file of another kind in temp shows that DeleteTempMp3 removes only the mp3 copies.
    tree.Write("temp\\keep.txt", "k");
    installer->DeleteTempMp3();
    EXPECT_FALSE(PathExists(program + "temp\\Sunny Day.mp3"));
    EXPECT_TRUE(PathExists(program + "temp\\keep.txt"));
    // A file that no table key matches and that does not exist gets an empty title.
    EXPECT_EQ(FindSongTitle(songs + "unknown.mp3", program), "");
}

}  // namespace
