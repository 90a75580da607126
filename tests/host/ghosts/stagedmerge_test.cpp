// The staged merge's journal and the undo at the next start, over real folders: a merge cut off
// after its last move (its last step throws, as a host that ends there leaves it), the leftovers
// of each other moment, and a journal that may not be trusted.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/ghosts/stagedmerge.h"
#include "tests/common/testfolder.h"
#include "tests/common/win32files.h"

namespace {

using testing_support::TestFolder;

class StagedMergeTest : public ::testing::Test {
protected:
    StagedMergeTest()
    {
        Write("ghost\\other\\words\\a.txt", "old a");
        Write("ghost\\other\\words\\b.txt", "old b");
        Write("ghost\\other\\readme.txt", "old readme");
        Write("ghost\\other\\settings.txt", "the user's");
        Write("temp\\install\\words\\a.txt", "new a");
        Write("temp\\install\\words\\b.txt", "new b");
        Write("temp\\install\\words\\deep\\c.txt", "new c");
        Write("temp\\install\\added.txt", "new added");
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(folder.File(name)).parent_path());
        folder.Write(name, bytes);
    }
    // Every file and folder below the ghost, with its bytes.
    std::map<std::string, std::string> Ghost() const
    {
        std::map<std::string, std::string> files;
        const std::filesystem::path root = folder.File("ghost\\other");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            files[entry.path().lexically_relative(root).string()] =
                entry.is_directory() ? "<dir>" : folder.Read("ghost\\other\\" + entry.path().lexically_relative(root).string());
        return files;
    }
    std::vector<std::string> Temp() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("temp")))
            if (entry.path().filename() != "install")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool Merge(const std::function<bool(std::string&)>& alongside = nullptr)
    {
        std::string error;
        return MergeStagedTree(folder.File("temp\\install"), folder.File("ghost\\other"), {"readme.txt"},
                               folder.File("temp\\install-backup-1-2"), root, error, alongside);
    }

    TestFolder folder{"stagedmerge"};
    std::string root = folder.Path() + "\\";
};

TEST_F(StagedMergeTest, AMergeCutOffAfterItsLastMoveIsUndoneAtTheNextStartAndOnlyOnce)
{
    const std::map<std::string, std::string> before = Ghost();
    std::map<std::string, std::string> during;
    EXPECT_THROW(Merge([&](std::string&) -> bool {
                     during = Ghost();
                     throw std::runtime_error("the host ends here");
                 }),
                 std::runtime_error);
    // Every file was in place, and the journal says the merge is not finished.
    EXPECT_EQ(during.at("words\\deep\\c.txt"), "new c");
    EXPECT_EQ(during.count("readme.txt"), 0u);
    const std::vector<std::string> left = Temp();
    EXPECT_NE(std::find(left.begin(), left.end(), std::string("install-backup-1-2.journal")), left.end());

    UndoInterruptedMerges(folder.File("temp"), root);
    EXPECT_EQ(Ghost(), before);
    EXPECT_EQ(Temp(), std::vector<std::string>{});
    // A second start finds nothing more to do.
    UndoInterruptedMerges(folder.File("temp"), root);
    EXPECT_EQ(Ghost(), before);
}

TEST_F(StagedMergeTest, AKeptMergeStandsAndTheLeftoversOfEachMomentGo)
{
    ASSERT_TRUE(Merge());
    EXPECT_EQ(Temp(), std::vector<std::string>{});
    const std::map<std::string, std::string> merged = Ghost();
    EXPECT_EQ(merged.at("words\\a.txt"), "new a");
    EXPECT_EQ(merged.at("settings.txt"), "the user's");
    EXPECT_EQ(merged.count("readme.txt"), 0u);

    // Cut off while the journal was written (nothing moved yet), or after the merge was kept while
    // its backup was deleted: the ghost stays as it is, the leftovers go.
    Write("temp\\install-backup-3-4.journal.tmp~", "velmor staged merge 1\r\nadd\tghost");
    Write("temp\\install-backup-5-6.kept", "");
    Write("temp\\install-backup-5-6\\words\\a.txt", "old a");
    // A journal that names a place outside the program folder is not acted on.
    Write("temp\\install-backup-7-8.journal",
          "velmor staged merge 1\r\nreplace\ttemp\\x.txt\t..\\outside.txt\ttemp\\install-backup-7-8\\x.txt\r\nend\r\n");
    Write("temp\\install-backup-7-8\\x.txt", "kept aside");
    UndoInterruptedMerges(folder.File("temp"), root);
    EXPECT_EQ(Ghost(), merged);
    EXPECT_EQ(Temp(), (std::vector<std::string>{"install-backup-7-8", "install-backup-7-8.journal"}));
    EXPECT_EQ(folder.Read("temp\\install-backup-7-8\\x.txt"), "kept aside");
}

}  // namespace
