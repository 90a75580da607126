/*
 * Tests the system helpers, partly by running system_child.exe as a second process and reading the
 * lines it prints. The claim, sink and hung tests each start a child with a command and a unique
 * name, read the window handle or result it prints, then act on it from this side. Named kernel
 * objects and window classes get names built from this process id and a counter, so parallel runs
 * do not collide. The remaining tests call the helpers directly inside a temporary folder or with
 * fixed inputs.
 */
#include "foundation/systemhelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/exceptions.h"
#include "foundation/filehelpers.h"
#include "foundation/globalblock.h"
#include "tests/common/testfolder.h"
#include "tests/foundation/childprocess.h"

namespace {

using testing_support::Child;
using testing_support::ChildResult;
using testing_support::TestFolder;

std::string ChildPath()
{
    // The path is quoted so that a program folder with spaces stays one argument on the child's
    // command line.
    return "\"" + testing_support::ProgramFolder() + "system_child.exe\"";
}

std::string UniqueName(const std::string& what)
{
    // The counter makes every call return a new name within one process; the process id separates
    // concurrent test runs.
    static int counter = 0;
    return "Velmor" + what + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
}

HWND HandleFromLine(const std::string& line)
{
    // The child prints its window handle as a decimal INT_PTR; std::stoll throws on a non-numeric
    // line, which is why callers check for an empty line first.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::stoll(line)));
}

TEST(SystemHelpers, MutexNamesHoldNoBackslash)
{
    const std::string tag = std::to_string(GetCurrentProcessId());
    struct Case {
        std::string name, object;
    } cases[] = {
        {"c:\\games\\" + tag + "\\velmor.exe", "c:_games_" + tag + "_velmor.exe"},
        // The bracket rule of script text does not apply to names.
        {"c:\\[host]\\" + tag + "\\velmor.exe", "c:_[host]_" + tag + "_velmor.exe"},
        // A Shift-JIS character whose trail byte is "\" stays whole.
        {"c:\\\x95\x5c\\" + tag, "c:_\x95\x5c_" + tag},
    };
    // Each name is first checked for absence, then created, found both through the helper and by
    // its object name directly, and gone again once its only handle is closed.
    for (const Case& c : cases) {
        EXPECT_EQ(MutexObjectName(c.name), c.object);
        EXPECT_FALSE(NamedMutexExists(c.name));
        HANDLE h = CreateNamedMutex(c.name).release();
        ASSERT_NE(h, nullptr) << c.object;
        EXPECT_TRUE(NamedMutexExists(c.name));
        HANDLE direct = OpenMutexA(SYNCHRONIZE, FALSE, c.object.c_str());
        EXPECT_NE(direct, nullptr) << c.object;
        CloseHandle(direct);
        CloseHandle(h);
        EXPECT_FALSE(NamedMutexExists(c.name));
    }
    HANDLE exe = CreateExeMutex().release();
    EXPECT_TRUE(NamedMutexExists(LowerExeName()));
    CloseHandle(exe);
}

TEST(SystemHelpers, SingleCopyClaimIsOneStep)
{
    const std::string name = UniqueName("Single") + "\\path";
    // already starts as true so the first claim must actively clear it.
    bool already = true;
    HANDLE first = ClaimSingleCopyMutex(name, already).release();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(already);
    HANDLE second = ClaimSingleCopyMutex(name, already).release();
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(already);
    CloseHandle(first);
    HANDLE again = ClaimSingleCopyMutex(name, already).release();
    EXPECT_NE(again, nullptr);
    CloseHandle(again);
}

TEST(SystemHelpers, CopiesStartedTogetherCannotBothRun)
{
    const std::string name = UniqueName("Race");
    const std::string release_name = UniqueName("Release");
    // Both events are manual-reset, so one SetEvent wakes all four children at once; each child
    // opens "<release>.go" and the release name itself.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (release_name + ".go").c_str());
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, release_name.c_str());
    std::vector<std::unique_ptr<Child>> copies;
    for (int i = 0; i < 4; ++i)
        copies.push_back(std::make_unique<Child>(ChildPath() + " claim " + name + " " + release_name));
    Sleep(300);  // let them all reach the start line
    SetEvent(go);
    int won = 0, lost = 0;
    // The lines are read before the release event is set, because each winning child holds the
    // mutex until that event fires.
    for (auto& c : copies) {
        const std::string line = c->ReadLine();
        won += line == "won";
        lost += line == "lost";
    }
    SetEvent(release);
    for (auto& c : copies)
        c->Finish();
    EXPECT_EQ(won, 1);
    EXPECT_EQ(lost, 3);
    CloseHandle(go);
    CloseHandle(release);
}

TEST(SystemHelpers, CopyDataCarriesTheTextAndItsZeroByte)
{
    const std::string cls = UniqueName("Sink");
    Child sink(ChildPath() + " sink " + cls);
    const std::string line = sink.ReadLine();
    ASSERT_FALSE(line.empty());
    HWND window = HandleFromLine(line);

    // The seeker finds the sink's hidden popup by class name, returns WindowNotFound() for an
    // unknown class, and skips it once only visible windows count.
    twindowseeker seeker;
    EXPECT_EQ(seeker.FindByClassName(cls), window);
    EXPECT_EQ(seeker.FindByClassName(cls + "-none"), WindowNotFound());
    seeker.SetVisibleOnly(true);  // the sink's window is never shown
    EXPECT_EQ(seeker.FindByClassName(cls), WindowNotFound());

    EXPECT_TRUE(SendCopyData(window, "abc"));
    // The byte count includes the terminating zero: "abc" gives 4 bytes ending in 00, and the
    // empty string still sends 1 byte.
    EXPECT_EQ(sink.ReadLine(), "copydata 9801 4 61626300");
    EXPECT_TRUE(SendCopyData(window, ""));
    EXPECT_EQ(sink.ReadLine(), "copydata 9801 1 00");
    EXPECT_TRUE(SendCopyData(window, "\x82\xa0"));
    EXPECT_EQ(sink.ReadLine(), "copydata 9801 3 82a000");
}

TEST(SystemHelpers, MessagesToAWindowThatNeverAnswersEnd)
{
    const std::string cls = UniqueName("Hung");
    Child hung(ChildPath() + " hung " + cls);
    const std::string line = hung.ReadLine();
    ASSERT_FALSE(line.empty());
    HWND window = HandleFromLine(line);
    const DWORD start = GetTickCount();
    // The hung child sleeps without pumping messages, so only the 300 ms timeout lets these calls
    // return.
    EXPECT_FALSE(SendCopyData(window, "hello", 300));
    BroadcastToTopWindows(WM_NULL, 0, 300);  // passes the hung window too
    // Loose bound: the point is that the calls come back at all.
    EXPECT_LT(GetTickCount() - start, 20000u);
}

TEST(SystemHelpers, RegionFileRoundTripAndDamagedFiles)
{
    TestFolder dir;
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(20, 5, 40, 30);
    CombineRgn(a, a, b, RGN_OR);
    SaveRegionToFile(a, dir.File("surface0.pngr.dat"));
    HRGN loaded = LoadRegionFromFile(dir.File("surface0.pngr.dat")).release();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(EqualRgn(a, loaded));
    DeleteObject(loaded);

    EXPECT_THROW(LoadRegionFromFile(dir.File("missing.dat")), EInOutError);
    EXPECT_THROW(SaveRegionToFile(a, dir.File("no\\such\\folder\\r.dat")), EInOutError);

    // A header that promises more rectangles than the file holds, a foreign header, a stub.
    std::string bytes = dir.Read("surface0.pngr.dat");
    std::string many = bytes;
    many[8] = '\x7f';  // nCount
    dir.Write("many.dat", many);
    std::string foreign = bytes;
    // Only the first byte of the header is changed, so the header no longer matches what the
    // loader accepts.
    foreign[0] = 40;
    dir.Write("foreign.dat", foreign);
    dir.Write("stub.dat", "RGN");
    dir.Write("empty.dat", "");
    // A damaged or missing-content file gives a null region rather than an exception; only a
    // missing file or an unwritable path throws EInOutError.
    for (const char* name : {"many.dat", "foreign.dat", "stub.dat", "empty.dat"})
        EXPECT_EQ(LoadRegionFromFile(dir.File(name)), nullptr) << name;
    DeleteObject(a);
    DeleteObject(b);
}

TEST(SystemHelpers, OsNames)
{
    struct Case {
        DWORD platform, major, minor;
        const char* name;
    } cases[] = {
        {VER_PLATFORM_WIN32s, 3, 1, "32s"},       {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "ME"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "95"}, {VER_PLATFORM_WIN32_WINDOWS, 3, 10, "95"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "98"}, {VER_PLATFORM_WIN32_NT, 5, 1, "2000"},
        {VER_PLATFORM_WIN32_NT, 6, 1, "NT"},      {VER_PLATFORM_WIN32_NT, 4, 0, "NT"},
        {7, 1, 0, "??"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsNameOf(c.platform, c.major, c.minor), c.name);
    EXPECT_FALSE(OsName().empty());
}

TEST(SystemHelpers, FoldersAndTemporaryFiles)
{
    const std::string windows = WindowsFolder();
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.back(), '\\');
    const std::string temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\');
    // TempFileName creates the file it names, empty, in the temp folder with a "tmp" prefix, so
    // the test deletes it afterwards.
    const std::string file = TempFileName();
    ASSERT_EQ(file.compare(0, temp.size(), temp), 0) << file;
    EXPECT_EQ(file.compare(temp.size(), 3, "tmp"), 0) << file;
    EXPECT_EQ(FileSizeOf(file), 0);
    DeleteFileA(file.c_str());
    EXPECT_TRUE(IsOnline());
}

TEST(SystemHelpers, GeometryOnOneMonitor)
{
    // With a null monitor the results are those of the primary screen, so on one monitor the
    // rectangle starts at the origin and spans the screen size.
    BindOptionalApis();
    const RECT screen = MonitorRectOf(nullptr);
    EXPECT_EQ(screen.left, 0);
    EXPECT_EQ(screen.top, 0);
    EXPECT_EQ(screen.right, ScreenWidth());
    EXPECT_EQ(screen.bottom, ScreenHeight());
    EXPECT_TRUE(IsPrimaryMonitorOf(nullptr));
    EXPECT_EQ(WorkAreaBottomOf(nullptr), WorkAreaBottom());
    EXPECT_EQ(MonitorCenterX(nullptr), ScreenWidth() / 2);
    FreeOptionalApis();
    // The rectangle is still right after FreeOptionalApis, so MonitorRectOf has a result without
    // the optional functions.
    EXPECT_EQ(MonitorRectOf(nullptr).right, ScreenWidth());
}

// Global because the runner is a plain function pointer and cannot capture state.
std::string g_ran;
bool FakeRunner(const std::string& command_line)
{
    g_ran = command_line;
    return true;
}

TEST(SystemHelpers, ProgramsStartThroughTheSeam)
{
    // SetProgramRunner returns the runner it replaces; restoring it before the last two checks
    // lets them reach the real start-up, which fails on an empty or missing program.
    ProgramRunner previous = SetProgramRunner(FakeRunner);
    EXPECT_TRUE(RunProgram("browser.exe http://example.invalid/"));
    EXPECT_EQ(g_ran, "browser.exe http://example.invalid/");
    SetProgramRunner(previous);
    EXPECT_FALSE(RunProgram(""));
    EXPECT_FALSE(RunProgram("Z:\\no\\such\\program.exe"));
}

TEST(GlobalBlocks, LengthGoesWithTheBlock)
{
    long length = 99;
    tglobalblock block = StringToGlobalBlock("hello", length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 5);
    // The block holds exactly the five characters, with no terminating zero stored.
    EXPECT_EQ(GlobalSize(block.get()), 5u);
    EXPECT_EQ(GlobalBlockToString(std::move(block), length), "hello");

    length = 99;
    EXPECT_EQ(StringToGlobalBlock("", length), nullptr);
    EXPECT_EQ(length, 0);  // never a stale length beside no block

    // A negative length gives an empty string even though the block holds "abc".
    EXPECT_EQ(GlobalBlockToString(StringToGlobalBlock("abc"), -1), "");
}

}  // namespace
