// langsetup.exe as users run it: copied into a program folder of the test's own with language
// files and settings written here, its window found by its process id and driven by window
// messages, and the settings file's bytes checked once it has ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/datafilescramble.h"
#include "tests/common/testfolder.h"

using testing_support::PlatformPath;
using testing_support::TestFolder;

namespace {

// Raw multibyte display names for the language files; the combo box is expected to show them as
// the wide strings in kItems.
const char* const kJapanese = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語
const char* const kChinese = "\x92\x86\x95\xb6";           // 中文

// The stage directory comes in as a build definition, and PlatformPath turns the joined path into
// the platform's form.
std::string Staged(const std::string& name) { return PlatformPath(std::string(VELMOR_STAGE_DIR) + "/" + name); }

// A program folder: langsetup.exe with olvar.dll beside it, "language\" and "profile\" as a test
// writes them.
class tprogramfolder : public TestFolder {
public:
    // Each folder gets its own copy of the program and the DLL next to it, so runs never share a
    // profile or language folder.
    tprogramfolder() : TestFolder("langsetup")
    {
        for (const char* f : {"langsetup.exe", "olvar.dll"})
            CopyFileA(Staged(f).c_str(), File(f).c_str(), FALSE);
    }
    // The usual folder: a capitalised file, a Shift-JIS display name, one without "name" and a
    // scrambled ".dft" file.
    void WriteLanguages() const
    {
        // The four files cover a name in multibyte bytes, a capitalised file name, a file with no
        // "name" line (shown by its file name) and a scrambled file that has to be read with its
        // own key.
        CreateDirectoryA(File("language").c_str(), nullptr);
        Write("language\\japan.lcl", "name," + std::string(kJapanese) + "\r\nversion,1\r\n");
        Write("language\\English.lcl", "name,English\r\n");
        Write("language\\plain.lcl", "popupmenu.strings\r\n{\r\nquit.caption,Quit\r\n}\r\n");
        std::string dft = "name," + std::string(kChinese) + "\r\n";
        // The key is made from the file name, so the file's bytes depend on being called "zh.dft".
        datafilescramble::XorWithKey(dft, datafilescramble::DftKeyFor("zh.dft"));
        Write("language\\zh.dft", dft);
    }
    // The language files of the program folder as the build stages them.
    void CopyStagedLanguages() const
    {
        CreateDirectoryA(File("language").c_str(), nullptr);
        for (const char* f : {"japan.lcl", "korea.lcl", "usa.lcl"})
            CopyFileA(Staged(std::string("language/") + f).c_str(), File(std::string("language\\") + f).c_str(), FALSE);
    }
    void WriteProfile(const std::string& bytes) const
    {
        CreateDirectoryA(File("profile").c_str(), nullptr);
        Write("profile\\mainform.txt", bytes);
    }
    // Maps each file name in "language\" to its bytes so a test can prove that nothing was
    // changed; with no such folder the map is empty.
    std::map<std::string, std::string> Languages() const
    {
        std::map<std::string, std::string> files;
        WIN32_FIND_DATAA entry;
        HANDLE h = FindFirstFileA(File("language\\*").c_str(), &entry);
        if (h == INVALID_HANDLE_VALUE)
            return files;
        do {
            // The "." and ".." entries, and any subfolder, carry the directory attribute and are
            // skipped.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files[entry.cFileName] = Read(std::string("language\\") + entry.cFileName);
        } while (FindNextFileA(h, &entry));
        FindClose(h);
        return files;
    }
};

// Both ways of the enumeration: the process id and class name go in, and the first matching window
// comes out in found.
struct tfindwindow {
    DWORD pid;
    const char* classname;
    HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM param)
{
    auto* find = reinterpret_cast<tfindwindow*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    // Only a visible window of that process and that exact class counts; a class name longer than
    // the buffer is cut short and so never matches.
    if (pid == find->pid && IsWindowVisible(hwnd) && std::string(name) == find->classname) {
        find->found = hwnd;
        // Returning FALSE ends EnumWindows at the first match.
        return FALSE;
    }
    return TRUE;
}

// One run of langsetup.exe in the folder, ended at the latest when the test ends.
class trun {
public:
    explicit trun(const tprogramfolder& folder)
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // The path is quoted so that spaces in the folder cannot split it; CreateProcessA needs a
        // writable command buffer, hence &command[0].
        std::string command = "\"" + folder.File("langsetup.exe") + "\"";
        // The program folder is made the current directory of the new process.
        started_ = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.Path().c_str(),
                                  &startup, &process_) != 0;
    }
    ~trun()
    {
        if (!started_)
            return;
        // A process still running when the test ends is killed with exit code 99 and given up to
        // 10 s to go before its handles are closed.
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.hProcess, 99);
            WaitForSingleObject(process_.hProcess, 10000);
        }
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    trun(const trun&) = delete;
    trun& operator=(const trun&) = delete;

    bool Started() const { return started_; }
    // A visible top-level window of the process with that class; null after 60 s (a loaded
    // machine may take long to start a program).
    HWND WaitForWindow(const char* classname) const
    {
        // The search polls every 20 ms.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            tfindwindow find{process_.dwProcessId, classname, nullptr};
            EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&find));
            if (find.found)
                return find.found;
            // If the process has already ended, the wait stops at once with null rather than
            // running on for the full minute.
            if (WaitForSingleObject(process_.hProcess, 20) == WAIT_OBJECT_0)
                return nullptr;
        }
        return nullptr;
    }
    // The exit code; 999 when it has not ended within 20 s.
    DWORD WaitForExit() const
    {
        if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0)
            return 999;
        // 999 stays if GetExitCodeProcess fails, the same value that a timeout gives.
        DWORD code = 999;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// Sent with a 5 s limit that also gives up on a hung window, so a stuck program fails the test
// instead of blocking it.
LRESULT Query(HWND hwnd, UINT message, WPARAM wparam = 0, LPARAM lparam = 0)
{
    DWORD_PTR result = 0;
    // The wide form is used so that item texts cross the process boundary as UTF-16.
    if (!SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_ABORTIFHUNG, 5000, &result))
        return -2;
    return static_cast<LRESULT>(result);
}

std::vector<std::wstring> ComboItems(HWND combo)
{
    std::vector<std::wstring> items;
    // If the count times out as −2, the loop does not run and the list comes back empty.
    const LRESULT count = Query(combo, CB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        // Text is fetched only when it fits the 256-character buffer with its terminator; a longer
        // item is recorded as the empty text.
        if (Query(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i)) < 255)
            Query(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

std::string WindowText(HWND hwnd)
{
    char text[256] = {};
    // The text comes in the ANSI form and is cut at 255 characters.
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// The window's parts, found as a user's tool would find them.
struct tsetupwindow {
    // The controls stay null when the form is never found, and the callers assert on them.
    HWND form = nullptr, combo = nullptr, button = nullptr, label = nullptr;
};

tsetupwindow FindSetupWindow(const trun& run)
{
    tsetupwindow w;
    w.form = run.WaitForWindow("Tsetupform");
    if (w.form) {
        // Each control is the first child of its class; the window is expected to have just one of
        // each.
        w.combo = FindWindowExA(w.form, nullptr, "ComboBox", nullptr);
        w.button = FindWindowExA(w.form, nullptr, "Button", nullptr);
        w.label = FindWindowExA(w.form, nullptr, "Static", nullptr);
    }
    return w;
}

// The order of the items is the byte order of the file names: 'E' (0x45) comes before 'j', 'p' and
// 'z', so English.lcl comes first even though it is capitalised.
const std::vector<std::wstring> kItems = {L"English", L"\u65e5\u672c\u8a9e", L"plain.lcl", L"\u4e2d\u6587"};
// The profile lines other than the language line, expected after it and in their old order once
// the choice is written.
const char* const kOtherLines = "a,1\r\nb,\x83\x7d\r\n";

enum class tending { enter, esc, click, close, sysclose };

// The input is posted rather than sent, so the test is not held up while the program handles it
// and exits.
void End(const tsetupwindow& w, tending how)
{
    switch (how) {
    // The key message goes to the combo box, which has the focus; its lParam gives a repeat count
    // of 1 and a scan code, like a real key press.
    case tending::enter: PostMessageA(w.combo, WM_KEYDOWN, VK_RETURN, 0x001C0001); break;
    case tending::esc: PostMessageA(w.combo, WM_KEYDOWN, VK_ESCAPE, 0x00010001); break;
    case tending::click: PostMessageA(w.button, BM_CLICK, 0, 0); break;
    case tending::close: PostMessageA(w.form, WM_CLOSE, 0, 0); break;
    case tending::sysclose: PostMessageA(w.form, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
}

TEST(LangsetupE2e, TheWindowAsLaidOut)
{
    tprogramfolder folder;
    folder.WriteLanguages();
    folder.WriteProfile("languagefilename,japan.lcl\r\n");
    trun run(folder);
    ASSERT_TRUE(run.Started());
    const tsetupwindow w = FindSetupWindow(run);
    ASSERT_NE(w.form, nullptr);
    ASSERT_NE(w.combo, nullptr);
    ASSERT_NE(w.button, nullptr);
    ASSERT_NE(w.label, nullptr);

    RECT client{}, outer{};
    GetClientRect(w.form, &client);
    GetWindowRect(w.form, &outer);
    // The client size and the screen position of the window are fixed values.
    EXPECT_EQ(client.right, 427);
    EXPECT_EQ(client.bottom, 85);
    EXPECT_EQ(outer.left, 233);
    EXPECT_EQ(outer.top, 106);
    const LONG style = GetWindowLongA(w.form, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX), 0);  // no close box, a fixed size
    EXPECT_EQ(WindowText(w.form), "");
    EXPECT_EQ(WindowText(w.label), "language");
    EXPECT_EQ(WindowText(w.button), "OK");
    EXPECT_EQ(GetWindowLongA(w.button, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    // The low two style bits give the combo box's kind.
    EXPECT_EQ(GetWindowLongA(w.combo, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_TRUE(IsWindowUnicode(w.combo));
    // Its own icon, in the program file.
    HMODULE exe = LoadLibraryExA(folder.File("langsetup.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    // The icon group is looked up in the program file loaded as data, so none of its code runs.
    EXPECT_NE(FindResourceA(exe, "MAINICON", reinterpret_cast<LPCSTR>(RT_GROUP_ICON)), nullptr);
    FreeLibrary(exe);
    End(w, tending::click);
    EXPECT_EQ(run.WaitForExit(), 0u);
}

TEST(LangsetupE2e, EveryWayOutWritesTheSelection)
{
    // A select of −2 leaves the combo's starting selection as it is.
    struct Case { tending how; int select; const char* written; const char* why; };
    const Case cases[] = {
        {tending::enter, 0, "English.lcl", "Enter after changing the selection"},
        {tending::esc, -2, "japan.lcl", "Esc writes the selection as it was"},
        {tending::click, 2, "plain.lcl", "a click on OK"},
        {tending::close, 3, "zh.dft", "WM_CLOSE acts as OK"},
        {tending::sysclose, 0, "English.lcl", "the close command of Alt+F4 and the taskbar too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tprogramfolder folder;
        folder.WriteLanguages();
        // The folder's bytes are taken before the run, to be compared after it.
        const auto languages = folder.Languages();
        // The profile names the language in capitals, between two other lines.
        folder.WriteProfile("a,1\r\nlanguagefilename,JAPAN.LCL\r\nb,\x83\x7d\r\n");
        trun run(folder);
        const tsetupwindow w = FindSetupWindow(run);
        ASSERT_NE(w.combo, nullptr);
        EXPECT_EQ(ComboItems(w.combo), kItems);
        EXPECT_EQ(Query(w.combo, CB_GETCURSEL), 1);  // the capitals select "japan.lcl"
        if (c.select != -2)
            Query(w.combo, CB_SETCURSEL, static_cast<WPARAM>(c.select));
        End(w, c.how);
        EXPECT_EQ(run.WaitForExit(), 0u);
        EXPECT_EQ(folder.Read("profile\\mainform.txt"), "languagefilename," + std::string(c.written) + "\r\n" + kOtherLines);
        EXPECT_EQ(folder.Languages(), languages);  // the ".dft" file included: nothing touched
        // The run must not leave a file of that name in the program folder.
        EXPECT_FALSE(folder.Exists("selvin.thl"));
    }
}

TEST(LangsetupE2e, RunsOnTheSystemCodePageItWasStartedFor)
{
    // langsetup.exe inherits this process's locale, and with it the system code page; the second
    // run names its code page.
    const char* asked = std::getenv("VELMOR_EXPECT_ACP");
    // Without the environment variable, the code page expected is 932.
    EXPECT_EQ(GetACP(), asked ? static_cast<UINT>(std::strtoul(asked, nullptr, 10)) : 932u);
}

TEST(LangsetupE2e, TheShippedLanguagesShowTheirOwnNames)
{
    // Each name in its file's code page: Korean in 949, Japanese in 932, whatever the system's.
    tprogramfolder folder;
    folder.CopyStagedLanguages();
    folder.WriteProfile("languagefilename,korea.lcl\r\n");
    trun run(folder);
    const tsetupwindow w = FindSetupWindow(run);
    ASSERT_NE(w.combo, nullptr);
    EXPECT_EQ(ComboItems(w.combo),
              (std::vector<std::wstring>{L"\u65e5\u672c\u8a9e", L"\ud55c\uad6d\uc5b4", L"English"}));
    // Index 1 is the Korean entry, matching "korea.lcl" in the profile.
    EXPECT_EQ(Query(w.combo, CB_GETCURSEL), 1);
    End(w, tending::enter);
    EXPECT_EQ(run.WaitForExit(), 0u);
    // Enter with the selection unchanged writes the same line back.
    EXPECT_EQ(folder.Read("profile\\mainform.txt"), "languagefilename,korea.lcl\r\n");
}

TEST(LangsetupE2e, MissingFoldersAndProfile)
{
    {
        SCOPED_TRACE("no language folder: an empty list, the empty text written");
        tprogramfolder folder;
        folder.WriteProfile("languagefilename,japan.lcl\r\nb,\x83\x7d\r\n");
        trun run(folder);
        const tsetupwindow w = FindSetupWindow(run);
        ASSERT_NE(w.combo, nullptr);
        EXPECT_EQ(Query(w.combo, CB_GETCOUNT), 0);
        // With no items there is nothing to select, so the current selection is CB_ERR.
        EXPECT_EQ(Query(w.combo, CB_GETCURSEL), CB_ERR);
        End(w, tending::enter);
        EXPECT_EQ(run.WaitForExit(), 0u);
        // The other lines stay after the language line, which now has the empty text.
        EXPECT_EQ(folder.Read("profile\\mainform.txt"), "languagefilename,\r\nb,\x83\x7d\r\n");
    }
    {
        SCOPED_TRACE("no profile: the default selected, the file made with its folder");
        tprogramfolder folder;
        folder.WriteLanguages();
        trun run(folder);
        const tsetupwindow w = FindSetupWindow(run);
        ASSERT_NE(w.combo, nullptr);
        // With no profile the default "japan.lcl" is selected, at index 1 in this folder.
        EXPECT_EQ(Query(w.combo, CB_GETCURSEL), 1);
        End(w, tending::esc);
        EXPECT_EQ(run.WaitForExit(), 0u);
        // The file is created along with its "profile" folder.
        EXPECT_EQ(folder.Read("profile\\mainform.txt"), "languagefilename,japan.lcl\r\n");
    }
}

TEST(LangsetupE2e, AReadOnlyProfileIsReportedAndLeftAsItWas)
{
    tprogramfolder folder;
    folder.WriteLanguages();
    const std::string old = "a,1\r\nlanguagefilename,japan.lcl\r\n";
    folder.WriteProfile(old);
    const std::string profile = folder.File("profile\\mainform.txt");
    // The read-only attribute makes the save fail while the file can still be read.
    SetFileAttributesA(profile.c_str(), FILE_ATTRIBUTE_READONLY);
    trun run(folder);
    const tsetupwindow w = FindSetupWindow(run);
    ASSERT_NE(w.combo, nullptr);
    Query(w.combo, CB_SETCURSEL, 0);
    End(w, tending::click);
    // The message box says so; the program waits for it to be closed.
    HWND box = run.WaitForWindow("#32770");
    ASSERT_NE(box, nullptr);
    HWND text = FindWindowExA(box, nullptr, "Static", nullptr);
    // The first Static child of the box may be its icon, with no text, so the search moves on to
    // the first one that has text.
    while (text && WindowText(text).empty())
        text = FindWindowExA(box, text, "Static", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(WindowText(text).find("could not be saved"), std::string::npos) << WindowText(text);
    // The program stays open until its box is closed, and then ends with a code that is not zero.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_NE(run.WaitForExit(), 0u);
    EXPECT_EQ(folder.Read("profile\\mainform.txt"), old);
    // The attribute is cleared so that the file can be deleted again.
    SetFileAttributesA(profile.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
