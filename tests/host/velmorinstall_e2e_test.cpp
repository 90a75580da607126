// velmor.exe for real, ended from outside in the middle of an install: a package of 3000 word
// files dropped on the character replaces the 3000 of an installed ghost, the host is killed at
// three moments of the merge, seen from the files it has moved, and the next start must show the
// ghost whole, all old or all new, with nothing of the install left in "temp".
#include "tests/host/velmorsuite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace velmorhosting;

const int kWords = 3000;

class VelmorInstallTest : public thostsuite {};

std::string WordName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "w%04d.txt", i);
    return name;
}

// The files directly in the folder.
int CountFiles(const std::string& folder)
{
    int n = 0;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            ++n;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return n;
}

// Everything of an install in "temp": the staging folder aside, the backups and their journals.
std::vector<std::string> InstallLeftovers(const std::string& temp)
{
    std::vector<std::string> left;
    if (!std::filesystem::exists(temp))
        return left;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("install-backup", 0) == 0)
            left.push_back(name);
    }
    return left;
}

// The backup folder of the merge under way ("" before there is one).
std::string BackupFolder(const std::string& temp)
{
    for (const std::string& name : InstallLeftovers(temp))
        if (name.find('.') == std::string::npos && name.find("-balloon") == std::string::npos)
            return temp + "\\" + name;
    return std::string();
}

struct twords {
    int old = 0, fresh = 0, missing = 0, other = 0;
};

twords ReadWords(const TestFolder& folder)
{
    twords words;
    for (int i = 0; i < kWords; ++i) {
        const std::string path = folder.File("ghost\\other\\ghost\\master\\words\\" + WordName(i));
        if (!std::filesystem::exists(path)) {
            ++words.missing;
            continue;
        }
        const std::string text = folder.Read("ghost\\other\\ghost\\master\\words\\" + WordName(i));
        if (text == "old " + std::to_string(i))
            ++words.old;
        else if (text == "new " + std::to_string(i))
            ++words.fresh;
        else
            ++words.other;
    }
    return words;
}

std::string Describe(const twords& w)
{
    return "old " + std::to_string(w.old) + ", new " + std::to_string(w.fresh) + ", missing " +
           std::to_string(w.missing) + ", other " + std::to_string(w.other);
}

// Killed early in the merge, halfway through it, and as the last file is moved aside: each time the
// next start finds the ghost whole and "temp" without a backup or a journal.
TEST_F(VelmorInstallTest, AnInstallKilledDuringItsMergeIsUndoneAtTheNextStart)
{
    tprogramfolder program("velmorinstallkill");
    AddGhost(program, "other", "Other", "Otherpip");
    const std::string words = program.folder.File("ghost\\other\\ghost\\master\\words");
    const std::string temp = program.folder.File("temp");
    const std::string package = BinaryPath("archives/packages/ghost_many.zip");
    ASSERT_TRUE(std::filesystem::exists(package));

    struct tmoment {
        const char* name;
        int moved;  // files in the backup when the host is killed
    };
    for (const tmoment& moment : {tmoment{"early", 1}, tmoment{"halfway", kWords / 2}, tmoment{"last", kWords}}) {
        SCOPED_TRACE(moment.name);
        std::filesystem::create_directories(words);
        for (int i = 0; i < kWords; ++i)
            program.folder.Write("ghost\\other\\ghost\\master\\words\\" + WordName(i), "old " + std::to_string(i));
        {
            thost host(program.Exe());
            ASSERT_TRUE(host.started && host.WaitListed());
            ASSERT_TRUE(DropOn(host, package));
            // The moment is seen from the files moved aside so far. The last file may be moved and
            // the merge end (its backup removed) between two looks: a backup seen and then gone is
            // that end, and the kill comes after it.
            bool seen = false;
            ASSERT_TRUE(WaitFor(
                [&] {
                    if (!host.Running())
                        return true;
                    const std::string backup = BackupFolder(temp);
                    if (backup.empty())
                        return seen && moment.moved == kWords;
                    seen = true;
                    return CountFiles(backup + "\\ghost\\master\\words") >= moment.moved;
                },
                60000));
            TerminateProcess(host.info.hProcess, 9);
            WaitForSingleObject(host.info.hProcess, 10000);
        }
        const twords killed = ReadWords(program.folder);
        if (moment.moved < kWords) {
            // Caught in the middle: the ghost was a mix of the two when the host ended.
            EXPECT_GT(killed.fresh + killed.missing, 0) << Describe(killed);
            EXPECT_GT(killed.old, 0) << Describe(killed);
        }

        thost next(program.Exe());
        ASSERT_TRUE(next.started && next.WaitListed());
        const twords after = ReadWords(program.folder);
        EXPECT_TRUE(after.old == kWords || after.fresh == kWords) << Describe(after) << " (killed: " << Describe(killed) << ")";
        if (moment.moved < kWords) {
            EXPECT_EQ(after.old, kWords) << Describe(after);
        }
        EXPECT_EQ(InstallLeftovers(temp), std::vector<std::string>{});
    }
}

}  // namespace
