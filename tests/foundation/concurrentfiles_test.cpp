// Files shared between processes, each test with two copies of the helper program running at
// once: one settings file saved by both.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

}  // namespace
