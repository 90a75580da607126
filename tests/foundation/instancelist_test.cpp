/*
 * Tests the instance list, a file "hwnd" in the temporary folder that holds one window handle per
 * line in decimal, each ended by CRLF. The fixture points TMP and TEMP at a test folder and
 * registers a window class whose procedure counts one probe message. Registering, broadcasting and
 * pruning can then be checked from the file's text and the counter. A child process provides a
 * live window that belongs to another process.
 */
#include "foundation/instancelist.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/exceptions.h"
#include "tests/common/testfolder.h"
#include "tests/foundation/childprocess.h"

namespace {

using testing_support::Child;
using testing_support::TestFolder;

// Only this message with wparam 5 and lparam 6 is counted.
constexpr UINT kProbe = WM_USER + 77;
// Global because the window procedure has no way to reach the fixture; SetUp resets it for each
// test.
int g_received = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kProbe && wparam == 5 && lparam == 6)
        ++g_received;
    return DefWindowProcA(window, message, wparam, lparam);
}

// Points the temporary folder (and with it the "hwnd" file) at a folder of the test.
class InstanceListTest : public ::testing::Test {
protected:
    // The old variables are saved before they are overwritten, so TearDown can put them back.
    // RegisterClassA fails from the second test on because the class already exists; the result is
    // ignored and the class stays usable.
    void SetUp() override
    {
        old_tmp_ = Get("TMP");
        old_temp_ = Get("TEMP");
        SetEnvironmentVariableA("TMP", dir_.Path().c_str());
        SetEnvironmentVariableA("TEMP", dir_.Path().c_str());
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VelmorInstanceTest";
        RegisterClassA(&wc);
        g_received = 0;
    }
    void TearDown() override
    {
        for (HWND w : windows_)
            DestroyWindow(w);
        SetEnvironmentVariableA("TMP", old_tmp_.c_str());
        SetEnvironmentVariableA("TEMP", old_temp_.c_str());
    }
    // When the value does not fit, GetEnvironmentVariableA returns the needed size, which is at
    // least sizeof buffer, so the result is empty; an unset variable also gives 0 and an empty
    // string.
    static std::string Get(const char* name)
    {
        char buffer[1024];
        const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
        return std::string(buffer, n < sizeof buffer ? n : 0);
    }
    // Every window made here is kept in windows_ so TearDown destroys it.
    HWND NewWindow()
    {
        HWND w = CreateWindowExA(0, "VelmorInstanceTest", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        windows_.push_back(w);
        return w;
    }
    // The handle as a signed decimal number, the same form the file stores.
    static std::string Line(HWND w) { return std::to_string(reinterpret_cast<INT_PTR>(w)); }
    std::string FileText() const { return dir_.Read("hwnd"); }

    TestFolder dir_;
    std::vector<HWND> windows_;
    std::string old_tmp_, old_temp_;
};

TEST_F(InstanceListTest, TheFileLivesInTheTemporaryFolder)
{
    EXPECT_EQ(InstanceListFile(), dir_.Path() + "\\hwnd");
}

TEST_F(InstanceListTest, ABroadcastWithoutFileCreatesAnEmptyOne)
{
    BroadcastToInstances({kProbe, 5, 6});
    ASSERT_TRUE(dir_.Exists("hwnd"));
    EXPECT_EQ(FileText(), "");
}

TEST_F(InstanceListTest, RegisteringTwiceListsTwiceAndBothReceive)
{
    HWND w = NewWindow();
    ASSERT_NE(w, nullptr);
    // Duplicates are not merged: the file gets two identical lines and the window receives the
    // broadcast twice.
    RegisterInstanceWindow(w);
    RegisterInstanceWindow(w);
    EXPECT_EQ(FileText(), Line(w) + "\r\n" + Line(w) + "\r\n");
    BroadcastToInstances({kProbe, 5, 6});
    EXPECT_EQ(g_received, 2);
}

TEST_F(InstanceListTest, LinesOfEndedHostsAndGarbageAreDropped)
{
    HWND w = NewWindow();
    Child host("\"" + testing_support::ProgramFolder() + "system_child.exe\" sink VelmorInstanceSink");
    const std::string line = host.ReadLine();
    ASSERT_FALSE(line.empty());
    // The file mixes the live host's line, text that is not a number, a null handle, a number that
    // is too large and this test's window. After the broadcast only the two live windows remain.
    dir_.Write("hwnd", line + "\r\nnot a number\r\n0\r\n99999999999999\r\n" + Line(w) + "\r\n");

    // The other host gets the message while it runs...
    BroadcastToInstances({kProbe, 5, 6});
    EXPECT_EQ(host.ReadLine(), "message 5 6");
    EXPECT_EQ(g_received, 1);
    EXPECT_EQ(FileText(), line + "\r\n" + Line(w) + "\r\n");

    // ...and its line goes with the next use after it ended.
    host.Kill();
    HWND w2 = NewWindow();
    // Registering a new window rewrites the file without the line of the killed host.
    RegisterInstanceWindow(w2);
    EXPECT_EQ(FileText(), Line(w) + "\r\n" + Line(w2) + "\r\n");
}

TEST_F(InstanceListTest, HandlesParseStrictly)
{
    // Only an optional minus followed by digits is accepted: no blanks, no plus sign, and no empty
    // digits. 4294967296 and 123456789012 give null.
    EXPECT_EQ(InstanceHandleOf("123"), reinterpret_cast<HWND>(static_cast<INT_PTR>(123)));
    EXPECT_EQ(InstanceHandleOf("-2"), reinterpret_cast<HWND>(static_cast<INT_PTR>(-2)));
    for (const char* bad : {"", "-", "12a", " 12", "12 ", "+5", "4294967296", "123456789012"})
        EXPECT_EQ(InstanceHandleOf(bad), nullptr) << bad;
}

TEST_F(InstanceListTest, AFileThatCannotBeWrittenIsReported)
{
    // A folder in the file's place makes the write fail, which is reported as EInOutError.
    CreateDirectoryA(dir_.File("hwnd").c_str(), nullptr);  // a folder where the file should be
    EXPECT_THROW(RegisterInstanceWindow(NewWindow()), EInOutError);
}

}  // namespace
