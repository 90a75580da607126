#include "classlib/delayimports.h"

#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Trimmed(std::string line)
{
    line = line.substr(0, line.find(';'));
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
}

}  // namespace

// A function added to a delay-import list without a stand-in would end the program, unexplained,
// on a system that lacks the DLL.
TEST(DelayImports, EveryDelayedFunctionHasAStandIn)
{
    const std::filesystem::path folder = std::filesystem::path(VELMOR_SOURCE_DIR) / "cmake" / "delayimport";
    int listed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".def")
            continue;
        std::ifstream in(entry.path());
        bool exports = false;
        for (std::string line; std::getline(in, line);) {
            line = Trimmed(line);
            if (line == "EXPORTS") {
                exports = true;
            } else if (exports && !line.empty()) {
                const std::string name = line.substr(0, line.find('@'));
                EXPECT_NE(DelayImportStandIn(name.c_str()), nullptr) << name << " in " << entry.path().filename();
                ++listed;
            }
        }
    }
    EXPECT_GT(listed, 0);
    EXPECT_EQ(DelayImportStandIn("NoSuchFunction"), nullptr);
}

// This program takes the three functions from velmor_absent.dll, which does not exist: each call
// answers the function's failure, again on a second call, and the program goes on.
TEST(DelayImports, AMissingDllAnswersEachFunctionsFailure)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, bitmap);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    for (int round = 0; round < 2; ++round) {
        SetLastError(0);
        EXPECT_FALSE(TransparentBlt(dc, 0, 0, 2, 2, dc, 2, 2, 2, 2, RGB(255, 0, 255)));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        SetLastError(0);
        EXPECT_FALSE(InitCommonControlsEx(&icc));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_FALSE(GetOpenFileNameA(&ofn));
    }
    EXPECT_EQ(GetModuleHandleA("velmor_absent.dll"), nullptr);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
