/*
 * Tests folder listing, deletion and replacement inside a TestFolder. It checks which subfolders
 * and files each lister returns and in what order, and how hidden and dot-named folders are
 * treated. It also checks that DeleteDirectoryTree and MoveReplacing keep every change inside a
 * given root and do not follow directory links, and how WaitPumpingMessages runs the message
 * queue. Hidden attributes and links depend on the file system, so the tests read back what
 * actually took effect and either narrow their expectations or skip.
 */
#include "foundation/filesystem.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "classlib/application.h"
#include "foundation/filehelpers.h"
#include "tests/common/testfolder.h"

namespace {

using testing_support::TestFolder;

std::vector<std::string> Sorted(const tstringlistex& list)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < list.Count(); ++i)
        v.push_back(list[i]);
    std::sort(v.begin(), v.end());
    return v;
}

void MakeFolder(const TestFolder& dir, const std::string& name)
{
    ForceFolders(dir.File(name));
}

// Marks the folder hidden and reports whether the attribute is really set afterwards, because some
// file systems drop it.
bool Hide(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN) != 0;
}

TEST(FileSystem, Listings)
{
    TestFolder dir;
    MakeFolder(dir, "a\\a1");
    MakeFolder(dir, "b");
    MakeFolder(dir, ".dot");
    MakeFolder(dir, "h\\inner");
    dir.Write("top.txt", "1");
    dir.Write("a\\a.txt", "2");
    dir.Write("a\\a1\\deep.txt", "3");
    const bool hidden = Hide(dir.File("h"));
    // Some file systems (wine's among them) report names beginning with "." as hidden.
    const bool dot_hidden = (GetFileAttributesA(dir.File(".dot").c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
    const std::string root = dir.Path();

    tstringlistex list;
    // The plain lister includes hidden and dot-named folders and returns full paths without a
    // trailing backslash.
    ListSubdirectories(root + "\\", list);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{dir.File(".dot"), dir.File("a"), dir.File("b"), dir.File("h")}));

    ListSubdirectoriesRecursive(root + "\\", list);
    // Breadth first: the children of the folder before the grandchildren; hidden ones neither
    // listed nor searched.
    std::vector<std::string> children{dir.File("a"), dir.File("b")};
    if (!dot_hidden)
        children.push_back(dir.File(".dot"));
    std::vector<std::string> grandchildren{dir.File("a\\a1")};
    if (!hidden) {
        children.push_back(dir.File("h"));
        grandchildren.push_back(dir.File("h\\inner"));
    }
    std::sort(children.begin(), children.end());
    std::sort(grandchildren.begin(), grandchildren.end());
    // The first children.size() entries must be exactly the children and the rest the
    // grandchildren. This checks breadth-first order without fixing the order within a level.
    ASSERT_EQ(static_cast<size_t>(list.Count()), children.size() + grandchildren.size());
    tstringlistex first, rest;
    for (int32_t i = 0; i < list.Count(); ++i)
        (static_cast<size_t>(i) < children.size() ? first : rest).Add(list[i]);
    EXPECT_EQ(Sorted(first), children);
    EXPECT_EQ(Sorted(rest), grandchildren);

    list.Clear();
    list.Add("kept");
    // A missing folder leaves the list as it was, with "kept" still its only entry.
    ListVisibleSubdirectories(dir.File("missing"), list);
    EXPECT_EQ(list.Count(), 1);
    // A real folder replaces the list. ".dot" is left out here even where it is not hidden, and
    // "h" is left out only when it is hidden.
    ListVisibleSubdirectories(root, list);
    std::vector<std::string> visible{dir.File("a"), dir.File("b")};
    if (!hidden)
        visible.push_back(dir.File("h"));
    EXPECT_EQ(Sorted(list), visible);

    // Files of subfolders come first and the folder's own files last; the list is replaced, not
    // appended to.
    ListFilesRecursive(root, list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2], dir.File("top.txt"));  // the folder's own files come last
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{dir.File("a\\a.txt"), dir.File("a\\a1\\deep.txt"),
                                                       dir.File("top.txt")}));

    // Only the files directly in "a" are deleted; its subfolder and the file inside it stay.
    DeleteFilesInFolder(dir.File("a"));
    EXPECT_FALSE(dir.Exists("a\\a.txt"));
    EXPECT_TRUE(dir.Exists("a\\a1\\deep.txt"));
}

TEST(FileSystem, DeleteDirectoryTree)
{
    TestFolder dir;
    MakeFolder(dir, "root\\victim\\x\\y");
    dir.Write("root\\victim\\f", "1");
    dir.Write("root\\victim\\x\\y\\g", "2");
    dir.Write("root\\keep.txt", "3");
    const std::string root = dir.File("root");
    // The target may end in a backslash. On success the tree is gone and its neighbours under the
    // root remain.
    EXPECT_TRUE(DeleteDirectoryTree(dir.File("root\\victim\\"), root));
    EXPECT_FALSE(dir.Exists("root\\victim"));
    EXPECT_TRUE(dir.Exists("root\\keep.txt"));

    // Refused: nothing outside or at the root, no empty path, no drive root.
    MakeFolder(dir, "root\\sub");
    dir.Write("outside.txt", "4");
    // Refused targets: the empty path, the root with or without a backslash, its parent, paths
    // whose ".." climb to or above the root, and drive or bare roots, whether or not they exist.
    const std::string refused[] = {"", root, root + "\\", dir.Path(), root + "\\sub\\..\\..", root + "\\..",
                                   "C:\\", "C:", "\\", "Z:\\"};
    for (const std::string& f : refused)
        EXPECT_FALSE(DeleteDirectoryTree(f, root)) << f;
    EXPECT_TRUE(dir.Exists("outside.txt"));
    EXPECT_TRUE(dir.Exists("root\\sub"));
    // With an empty root nothing lies inside it, so even a real subfolder is refused.
    EXPECT_FALSE(DeleteDirectoryTree(dir.File("root\\sub"), ""));
}

TEST(FileSystem, DeleteLeavesAHiddenFolderAndWhatItHolds)
{
    TestFolder dir;
    MakeFolder(dir, "root\\t\\hidden");
    MakeFolder(dir, "root\\t\\plain");
    dir.Write("root\\t\\hidden\\file", "1");
    if (!Hide(dir.File("root\\t\\hidden")))
        GTEST_SKIP() << "the hidden attribute does not stick on this file system";
    // The hidden folder and its file stay and the plain sibling is deleted. The call returns false
    // while still removing what it could.
    EXPECT_FALSE(DeleteDirectoryTree(dir.File("root\\t"), dir.File("root")));
    EXPECT_TRUE(dir.Exists("root\\t\\hidden\\file"));
    EXPECT_FALSE(dir.Exists("root\\t\\plain"));
}

TEST(FileSystem, LinksAreRemovedNotFollowed)
{
    TestFolder dir;
    MakeFolder(dir, "root\\tree");
    MakeFolder(dir, "precious");
    dir.Write("precious\\data", "keep me");
    dir.Write("root\\tree\\file", "x");
    std::string base = dir.Path();
    std::string link = dir.File("root\\tree\\link");
    // The link inside the tree points at "precious", which lies outside it. If listing or deletion
    // followed the link, that data would be listed or lost.
    CreateSymbolicLinkA(link.c_str(), dir.File("precious").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    DWORD attributes = GetFileAttributesA(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Wine cannot make links, but shows one made on the Linux side (the ctest fixture
        // "links" makes the same tree there) as one.
        base = testing_support::BinaryPath("testtmp/linkfixture");
        link = base + "\\root\\tree\\link";
        attributes = GetFileAttributesA(link.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            GTEST_SKIP() << "no directory links here";
    }
    const std::string root = base + "\\root";
    tstringlistex files;
    ListFilesRecursive(root, files);
    // The link is not entered, so only the real file counts.
    ASSERT_EQ(files.Count(), 1);  // nothing behind the link
    EXPECT_EQ(files[0], root + "\\tree\\file");
    // A path that runs through the link is refused, even though by name it lies under the root.
    EXPECT_FALSE(DeleteDirectoryTree(root + "\\tree\\link\\x", root));
    // Windows removes the link itself; wine cannot remove a Linux link, so the tree stays there.
    DeleteDirectoryTree(root + "\\tree", root);
    EXPECT_EQ(GetFileAttributesA((root + "\\tree\\file").c_str()), INVALID_FILE_ATTRIBUTES);
    tstringlistex kept;
    kept.LoadFromFile(base + "\\precious\\data");
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_EQ(kept[0], "keep me");
}

TEST(FileSystem, MoveReplacing)
{
    TestFolder dir;
    MakeFolder(dir, "root\\balloon\\old\\sub");
    dir.Write("root\\balloon\\old\\sub\\old.txt", "old");
    MakeFolder(dir, "incoming\\new");
    dir.Write("incoming\\new\\new.txt", "new");
    const std::string root = dir.File("root");

    EXPECT_TRUE(MoveReplacing(dir.File("incoming\\new"), dir.File("root\\balloon\\old"), root));
    EXPECT_EQ(dir.Read("root\\balloon\\old\\new.txt"), "new");
    EXPECT_FALSE(dir.Exists("root\\balloon\\old\\sub"));
    tstringlistex left;
    ListSubdirectories(dir.File("root\\balloon"), left);
    // "balloon" holds only "old" afterwards, so the previous contents set aside during the move
    // were removed.
    EXPECT_EQ(left.Count(), 1);  // no copy set aside stays behind

    // A move that cannot happen leaves the old target whole.
    EXPECT_FALSE(MoveReplacing(dir.File("incoming\\missing"), dir.File("root\\balloon\\old"), root));
    EXPECT_EQ(dir.Read("root\\balloon\\old\\new.txt"), "new");
    ListSubdirectories(dir.File("root\\balloon"), left);
    EXPECT_EQ(left.Count(), 1);

    // A target outside the root is refused before anything moves.
    MakeFolder(dir, "incoming\\other");
    // "root\\balloon\\..\\..\\x" resolves outside root, so the move is refused and the source
    // stays where it was.
    EXPECT_FALSE(MoveReplacing(dir.File("incoming\\other"), dir.File("root\\balloon\\..\\..\\x"), root));
    EXPECT_TRUE(dir.Exists("incoming\\other"));

    // Onto a target that does not exist yet.
    EXPECT_TRUE(MoveReplacing(dir.File("incoming\\other"), dir.File("root\\balloon\\fresh"), root));
    EXPECT_TRUE(dir.Exists("root\\balloon\\fresh"));
}

TEST(FileSystem, MoveReplacingLeavesNothingAMenuWouldList)
{
    TestFolder dir;
    MakeFolder(dir, "root\\ghost\\old");
    dir.Write("root\\ghost\\old\\stuck.txt", "old");
    const std::string stuck = dir.File("root\\ghost\\old\\stuck.txt");
    // The read-only file stops the old tree from being deleted during the replacement.
    SetFileAttributesA(stuck.c_str(), FILE_ATTRIBUTE_READONLY);  // cannot be deleted for now
    MakeFolder(dir, "incoming\\a");
    MakeFolder(dir, "incoming\\b");
    const std::string root = dir.File("root");

    // The replacement still succeeds. The undeletable old copy goes to a folder that the visible
    // listing skips but ListSubdirectories below still finds.
    EXPECT_TRUE(MoveReplacing(dir.File("incoming\\a"), dir.File("root\\ghost\\old"), root));
    tstringlistex visible;
    ListVisibleSubdirectories(dir.File("root\\ghost"), visible);
    ASSERT_EQ(visible.Count(), 1);
    EXPECT_EQ(visible[0], dir.File("root\\ghost\\old"));
    tstringlistex all;
    ListSubdirectories(dir.File("root\\ghost"), all);
    ASSERT_EQ(all.Count(), 2);  // the copy set aside, out of sight

    // Once the file can go, the next replacement removes what was left.
    for (int i = 0; i < all.Count(); ++i) {
        // Only the set-aside copy holds stuck.txt. The new "old" came from the empty
        // "incoming\\a", so for it the call finds no file and changes nothing.
        const std::string left = all[i] + "\\stuck.txt";
        SetFileAttributesA(left.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // With the file writable again, this replacement also removes the copy left by the previous
    // one, leaving only "old".
    EXPECT_TRUE(MoveReplacing(dir.File("incoming\\b"), dir.File("root\\ghost\\old"), root));
    ListSubdirectories(dir.File("root\\ghost"), all);
    EXPECT_EQ(all.Count(), 1);
}

TEST(FileSystem, WaitsHandleMessagesAndEndWhenQuitting)
{
    // A zero wait returns true at once.
    EXPECT_TRUE(WaitPumpingMessages(0));
    Application().Reset();
    HWND utility = Application().UtilityWindow();
    ASSERT_NE(utility, nullptr);
    // A thread message handled during the wait is gone from the queue afterwards.
    PostMessageA(utility, WM_NULL, 0, 0);
    // The WM_NULL posted to the utility window is handled during the 30 ms wait, so PeekMessage
    // finds none left.
    EXPECT_TRUE(WaitPumpingMessages(30));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, utility, WM_NULL, WM_NULL, PM_NOREMOVE));

    PostQuitMessage(0);
    // A quit message ends the wait with false and marks the application terminated. The Reset
    // after it keeps later tests from seeing that state.
    EXPECT_FALSE(WaitPumpingMessages(60000));
    EXPECT_TRUE(Application().Terminated());
    Application().Reset();
}

}  // namespace
