// Files and lists shared between processes, each test with two copies of the helper program
// running at once: ".det" files and their key registry, one settings file saved by both, the
// running-instance list; and a guarded library load whose start-up routine faults.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/datafilecodec.h"
#include "foundation/tprofiler.h"
#include "foundation/tstringlistex.h"
#include "tests/common/testfolder.h"
#include "tests/foundation/childprocess.h"

namespace {

using testing_support::Child;
using testing_support::ChildResult;
using testing_support::ProgramFolder;
using testing_support::TestFolder;

std::string Helper()
{
    return "\"" + ProgramFolder() + "system_child.exe\"";
}

// An event the children wait for, set once all of them run.
class StartSignal {
public:
    explicit StartSignal(const std::string& name)
        : name_(name + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount())),
          event_(CreateEventA(nullptr, TRUE, FALSE, (name_ + ".go").c_str()))
    {
    }
    ~StartSignal() { CloseHandle(event_); }
    const std::string& Name() const { return name_; }
    void Go() { SetEvent(event_); }

private:
    std::string name_;
    HANDLE event_;
};

// Runs the children (started waiting for the signal), lets them go together, and collects them.
std::vector<ChildResult> RunTogether(const std::vector<std::string>& commands, StartSignal& start)
{
    std::vector<std::unique_ptr<Child>> children;
    for (const std::string& command : commands) {
        children.push_back(std::make_unique<Child>(command));
        EXPECT_TRUE(children.back()->Started()) << command;
    }
    Sleep(100);  // both are waiting by now
    start.Go();
    std::vector<ChildResult> results;
    for (auto& child : children)
        results.push_back(child->Finish(60000));
    return results;
}

// Makes the current folder the test folder for the key registry, which lives there.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& path)
    {
        char buffer[MAX_PATH * 2];
        previous_.assign(buffer, GetCurrentDirectoryA(sizeof buffer, buffer));
        SetCurrentDirectoryA(path.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryA(previous_.c_str()); }

private:
    std::string previous_;
};

void MakeDet(const std::string& base, const std::string& id)
{
    tprofiler store(base, true);
    store.WriteString("id", id);
}

std::string ReadDet(const std::string& base)
{
    tstringlistex lines;
    LoadDataFile(lines, base);
    return lines.Count() == 1 ? lines[0] : "(" + std::to_string(lines.Count()) + " lines)";
}

TEST(ConcurrentFiles, TwoProcessesLoadingDetFilesLoseNothing)
{
    TestFolder dir;
    CurrentFolder here(dir.Path());
    MakeDet(dir.File("a.det"), "a");
    MakeDet(dir.File("b.det"), "b");
    StartSignal start("velmor-det");
    // Each load takes a while here (the MD5 of the keys goes through the system's crypto
    // provider), so a few loads are enough to overlap: unserialised, nearly every one went wrong.
    const int loads = 6;
    const auto results = RunTogether({Helper() + " det-load \"" + dir.File("a.det") + "\" a " + std::to_string(loads) + " " + start.Name(),
                                      Helper() + " det-load \"" + dir.File("b.det") + "\" b " + std::to_string(loads) + " " + start.Name()},
                                     start);
    for (const ChildResult& r : results) {
        ASSERT_TRUE(r.finished);
        EXPECT_NE(r.output.find("wrong 0 ended 0"), std::string::npos) << r.output;
    }
    EXPECT_EQ(ReadDet(dir.File("a.det")), "id,a");
    EXPECT_EQ(ReadDet(dir.File("b.det")), "id,b");
}

TEST(ConcurrentFiles, TwoProcessesSavingOneFileBothSucceed)
{
    TestFolder dir;
    const std::string path = dir.File("shared.txt");
    StartSignal start("velmor-save");
    const int saves = 500;
    const auto results = RunTogether({Helper() + " save-many \"" + path + "\" x " + std::to_string(saves) + " " + start.Name(),
                                      Helper() + " save-many \"" + path + "\" y " + std::to_string(saves) + " " + start.Name()},
                                     start);
    for (const ChildResult& r : results) {
        ASSERT_TRUE(r.finished);
        EXPECT_NE(r.output.find("ended 0"), std::string::npos) << r.output;
    }
    // Whole lines only, and no temporary file left beside it.
    tstringlistex lines;
    lines.LoadFromFile(path);
    EXPECT_GT(lines.Count(), 0);
    for (int i = 0; i < lines.Count(); ++i)
        EXPECT_TRUE(lines[i].size() >= 4 && (lines[i][0] == 'x' || lines[i][0] == 'y') && lines[i].find(',') != std::string::npos)
            << lines[i];
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(dir.File("*").c_str(), &entry);
    int files = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ++files;
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    EXPECT_EQ(files, 1);
}

TEST(ConcurrentFiles, AGuardedLoadWhoseStartUpFaultsLeavesTheProcessSound)
{
    Child child(Helper() + " guarded-load");
    ASSERT_TRUE(child.Started());
    const ChildResult r = child.Finish(20000);
    ASSERT_TRUE(r.finished) << r.output;
    // The loader handles the fault itself: the load fails cleanly and threads still start.
    EXPECT_NE(r.output.find("guarded load completed no module"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("new thread ran"), std::string::npos) << r.output;
}

// Points TMP and TEMP (and with them the running-instance list) at a folder while it lives.
class TemporaryFolderSetTo {
public:
    explicit TemporaryFolderSetTo(const std::string& folder) : tmp_(Get("TMP")), temp_(Get("TEMP"))
    {
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
    }
    ~TemporaryFolderSetTo()
    {
        SetEnvironmentVariableA("TMP", tmp_.c_str());
        SetEnvironmentVariableA("TEMP", temp_.c_str());
    }

private:
    static std::string Get(const char* name)
    {
        char buffer[1024];
        const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
        return std::string(buffer, n < sizeof buffer ? n : 0);
    }
    std::string tmp_, temp_;
};

TEST(ConcurrentFiles, TwoHostsRegisteringAtOnceAreBothListed)
{
    TestFolder dir;
    // The list lives in the temporary folder, which the children inherit.
    TemporaryFolderSetTo tmp(dir.Path());
    StartSignal start("velmor-register");
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, start.Name().c_str());
    const int count = 40;
    std::vector<std::unique_ptr<Child>> children;
    std::vector<std::string> windows;
    for (int i = 0; i < 2; ++i) {
        children.push_back(std::make_unique<Child>(Helper() + " register " + std::to_string(count) + " " + start.Name()));
        ASSERT_TRUE(children.back()->Started());
        const std::string line = children.back()->ReadLine();
        ASSERT_EQ(line.rfind("window ", 0), 0u) << line;
        windows.push_back(line.substr(7));
    }
    start.Go();
    for (auto& child : children)
        EXPECT_EQ(child->ReadLine(), "done");
    tstringlistex lines;
    lines.LoadFromFile(dir.File("hwnd"));
    std::map<std::string, int> seen;
    for (int i = 0; i < lines.Count(); ++i)
        ++seen[lines[i]];
    EXPECT_EQ(seen[windows[0]], count);
    EXPECT_EQ(seen[windows[1]], count);
    EXPECT_EQ(lines.Count(), 2 * count);
    // The helpers are ended here: their output is not read to its end, since a window's first
    // process may pass its output handle on to the desktop process it starts.
    SetEvent(release);
    for (auto& child : children)
        child->Kill();
    CloseHandle(release);
}

}  // namespace
