// velmor.exe for real: the settings dialog of a language file that lacks keys, opened through the
// menu as a user opens it (a right click on the character, then the keys), its texts read back
// as Unicode from outside, and the file dialog its browse button opens. Run on the Japanese system
// code page with the other host tests, and once more on a Latin one (VELMOR_WINE_LOCALE), where
// the built-in Japanese texts meet a system code page that is not theirs.
#include "tests/host/velmorsuite.h"
#include "tests/host/velmormenuinput.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace velmorhosting;

std::wstring WideText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// A tab's text, asked of the other process through a block of its own memory.
std::wstring TabText(HWND tabs, int index)
{
    DWORD process = 0;
    GetWindowThreadProcessId(tabs, &process);
    const tkernelhandle other(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process));
    if (!other.get())
        return L"(no access)";
    const size_t units = 128;
    auto* block = static_cast<char*>(VirtualAllocEx(other.get(), nullptr, sizeof(TCITEMW) + units * sizeof(wchar_t),
                                                    MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!block)
        return L"(no memory)";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(block + sizeof(TCITEMW));
    item.cchTextMax = static_cast<int>(units);
    SIZE_T moved = 0;
    WriteProcessMemory(other.get(), block, &item, sizeof item, &moved);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(block), SMTO_BLOCK, 5000, &result);
    wchar_t text[128] = {};
    ReadProcessMemory(other.get(), block + sizeof(TCITEMW), text, sizeof text - sizeof(wchar_t), &moved);
    VirtualFreeEx(other.get(), block, 0, MEM_RELEASE);
    return text;
}

// The first child window of the class (and text, when given), at any depth.
HWND ChildOf(HWND parent, const wchar_t* classname, const std::wstring& text = std::wstring())
{
    struct tfind {
        const wchar_t* classname;
        std::wstring text;
        HWND found;
    } find{classname, text, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            tfind& f = *reinterpret_cast<tfind*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (_wcsicmp(name, f.classname) == 0 && (f.text.empty() || WideText(window) == f.text)) {
                f.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// The staged language file without the lines the test names, as bytes in its own code page.
std::string Without(const std::string& path, const std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::istringstream text(data);
    std::string kept;
    for (std::string line; std::getline(text, line);) {
        std::string bare = line;
        if (!bare.empty() && bare.back() == '\r')
            bare.pop_back();
        bool drop = false;
        for (const std::string& gone : lines)
            drop |= bare == gone;
        if (!drop)
            kept += line + "\n";
    }
    return kept;
}

class VelmorCaptionsTest : public thostsuite {};

// "基礎設定", "ブラウザ" and "ブラウザさがし".
const wchar_t* const kBuiltInTitle = L"\u57fa\u790e\u8a2d\u5b9a";
const wchar_t* const kBuiltInBrowserTab = L"\u30d6\u30e9\u30a6\u30b6";
const wchar_t* const kFileDialogTitle = L"\u30d6\u30e9\u30a6\u30b6\u3055\u304c\u3057";

// A Korean or English language file without the settings dialog's title and browser tab: the
// dialog shows the built-in Japanese texts for both, read right, beside the file's own texts; the
// browse button's file dialog has its Japanese title, whatever the system's code page.
TEST_F(VelmorCaptionsTest, TextsTheLanguageFileLacksReadInJapaneseBesideItsOwn)
{
    struct tcase {
        const char* file;
        std::vector<std::string> removed;  // the lines taken out of the file, in its code page
        const wchar_t* firsttab;           // the file's own caption of the first tab
        const wchar_t* browsebutton;       // and of the browse button
    } cases[] = {
        // "기초 설정" and "브라우저" in code page 949; the tab "UI", "찾아보기(&R)".
        {"korea.lcl",
         {"form.caption,\xb1\xe2\xc3\xca \xbc\xb3\xc1\xa4", "browsertab.caption,\xba\xea\xb6\xf3\xbf\xec\xc0\xfa"},
         L"UI",
         L"\ucc3e\uc544\ubcf4\uae30(&R)"},
        {"usa.lcl", {"form.caption,Settings", "browsertab.caption,Browser"}, L"UI", L"Browse(&R)"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.file);
        tprogramfolder program(std::string("velmor-captions-") + c.file);
        const std::string language = "language\\" + std::string(c.file);
        const std::string text = Without(program.folder.File(language), c.removed);
        ASSERT_EQ(CountOf(text, "form.caption,"), 1) << "the preference dialog's title stays";
        program.folder.Write(language, text);
        program.folder.Write("profile\\mainform.txt", "languagefilename," + std::string(c.file) + "\r\n");
        thost host(program.Exe());
        ASSERT_TRUE(host.WaitListed());
        ASSERT_TRUE(WaitFor([&] { return host.Ask(140, 0) == 0 && IsWindowVisible(host.window); }, 60000));

        ASSERT_TRUE(TakeKeys(host.window));
        POINT at{};
        ASSERT_TRUE(PointOn(host.window, at)) << "no point of the character is hit";
        RightClickAt(at);
        ASSERT_TRUE(WaitFor([] { return MenusShown() > 0; }, 10000)) << "the right click opened no menu";
        PressInTurn({'P', 'P'});
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (dialog = ShownWindowOf(host.info.dwProcessId, "Tconfigform")) != nullptr; }, 20000))
            << "the keys opened no settings dialog";
        const HWND tabs = ChildOf(dialog, L"SysTabControl32");
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(WideText(dialog), kBuiltInTitle);
        EXPECT_EQ(TabText(tabs, 0), c.firsttab);
        EXPECT_EQ(TabText(tabs, 4), kBuiltInBrowserTab);

        // The browse button, as a click on it: the file dialog opens over the settings dialog.
        const HWND browse = ChildOf(dialog, L"Button", c.browsebutton);
        ASSERT_NE(browse, nullptr);
        PostMessageW(browse, BM_CLICK, 0, 0);
        HWND files = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
                    if (w.visible && w.classname == "#32770" && GetWindow(w.window, GW_OWNER) == dialog)
                        files = w.window;
                return files != nullptr;
            },
            20000))
            << "the browse button opened no file dialog";
        EXPECT_EQ(WideText(files), kFileDialogTitle);
        PostMessageW(files, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(files) || !IsWindowVisible(files); }, 10000));
        // Esc, as the user closes it.
        PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000));
        EXPECT_TRUE(host.Running());
    }
}

}  // namespace
