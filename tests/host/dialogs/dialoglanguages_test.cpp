// The dialogs' titles in each shipped language file, read back as Unicode: the real main window
// over a program folder with the staged "language\" folder, its menu commands opening the real
// dialogs. The program is run twice, on the Japanese system code page and on a Latin one
// (VELMOR_WINE_LOCALE), since a title that passes through the system's code page reads right on
// the first only where the language is Japanese.
#include "classlib/application.h"
#include "classlib/controls.h"
#include "core/messagebox.h"
#include "host/dialogs/_preferenceform.h"
#include "host/dialogs/_versionforms.h"
#include "host/dialogs/configform.h"
#include "host/dialogs/versiondialogs.h"
#include "host/settings/languagefile.h"
#include "tests/common/testfolder.h"
#include "tests/host/dialogs/dialogtesting.h"
#include "tests/host/mainform/mainformtesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::FindOwnWindow;
using testing_support::RunLater;
using testing_support::TestFolder;

std::string StagedLanguage(const std::string& name)
{
    return std::string(VELMOR_STAGE_DIR) + "/language/" + name;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring WideText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// What a user reads in each language; the shipped files' bytes are in their own code pages.
struct tlanguage {
    const char* file;
    const wchar_t* settingstitle;
    const wchar_t* preferencetitle;
    const wchar_t* bottomtitlestart;  // the bottom-line field's title says what the number does
};
const tlanguage kLanguages[] = {
    {"japan.lcl", L"\u57fa\u790e\u8a2d\u5b9a", L"\u8a2d\u5b9a", L"\u30ad\u30e3\u30e9\u30af\u30bf\u30fc\u306e\u4e0b\u7aef (0: "},
    {"korea.lcl", L"\uae30\ucd08 \uc124\uc815", L"\uc124\uc815", L"\uce90\ub9ad\ud130\uc758 \uc544\ub798 \ub05d (0: "},
    {"usa.lcl", L"Settings", L"Preferences", L"Characters' bottom edge (0: "},
};

// "ファーストスタッフ"
const wchar_t* const kAboutFrameTitle = L"\u30d5\u30a1\u30fc\u30b9\u30c8\u30b9\u30bf\u30c3\u30d5";

TEST(DialogLanguages, RunsOnTheSystemCodePageItWasStartedFor)
{
    // The second run names its code page; without it the run is the Japanese one.
    const char* asked = std::getenv("VELMOR_EXPECT_ACP");
    EXPECT_EQ(GetACP(), asked ? static_cast<UINT>(std::strtoul(asked, nullptr, 10)) : 932u);
}

TEST(DialogLanguages, EveryShippedFileHasTheSectionsAndTheDialogTitles)
{
    for (const tlanguage& l : kLanguages) {
        SCOPED_TRACE(l.file);
        const std::string path = StagedLanguage(l.file);
        ASSERT_TRUE(std::filesystem::exists(path));
        std::vector<std::string> lines;
        std::istringstream text(ReadBytes(path));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        for (const char* section : {"popupmenu.strings", "configform.strings", "preferenceform.strings",
                                    "system.properties"}) {
            bool found = false;
            for (const std::string& line : lines)
                found |= line == section;
            EXPECT_TRUE(found) << section;
        }
        bool named = false;
        for (const std::string& line : lines)
            named |= line.rfind("name,", 0) == 0 && line.size() > 5;
        EXPECT_TRUE(named) << "the display name";
        tlanguagefile language(path);
        for (const char* section : {"configform.strings", "preferenceform.strings"})
            EXPECT_FALSE(language.Caption(section, "form", "").empty()) << section;
    }
}

class DialogLanguagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
    }
    void TearDown() override
    {
        testing_support::ClearLater();
        testing_support::EndMainformTest(shiori);
    }
    // The main window over a program folder whose settings choose the shipped file.
    Tmainform& Start(TestFolder& tmp, const std::string& file)
    {
        std::filesystem::create_directories(tmp.File("language"));
        std::filesystem::copy_file(StagedLanguage(file), tmp.File("language\\" + file));
        std::filesystem::create_directories(tmp.File("profile"));
        tmp.Write("profile\\mainform.txt", "languagefilename," + file + "\r\n");
        Tmainform& form = testing_support::CreateMainformWithTestModule(tmp, shiori);
        EXPECT_EQ(form.languagefilename, file);
        return form;
    }
    std::unique_ptr<testing_support::TestModule> shiori;
};

TEST_F(DialogLanguagesTest, TheDialogTitlesReadInTheLanguageWhateverTheSystemCodePage)
{
    for (const tlanguage& l : kLanguages) {
        SCOPED_TRACE(l.file);
        TestFolder tmp{"dialoglanguages"};
        Tmainform& form = Start(tmp, l.file);

        std::wstring title, bottom;
        RunLater(50, [&] {
            HWND window = FindOwnWindow("Tconfigform");
            if (!window)
                return false;
            title = WideText(window);
            for (size_t i = 0; i < Application().FormCount(); ++i)
                if (auto* dialog = dynamic_cast<Tconfigform*>(Application().Form(i)))
                    if (auto* label = dynamic_cast<TLabel*>(dialog->FindComponent("desktopbottomtitlelabel")))
                        bottom = WideText(label->Handle());
            PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
            return true;
        });
        form.configurationinternalbuttonClick();
        EXPECT_EQ(title, l.settingstitle);
        EXPECT_EQ(bottom.compare(0, std::wcslen(l.bottomtitlestart), l.bottomtitlestart), 0) << bottom.c_str();

        title.clear();
        RunLater(50, [&] {
            HWND window = FindOwnWindow("Tpreferenceform");
            if (!window)
                return false;
            title = WideText(window);
            SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
            return true;
        });
        form.configurationexternalbuttonClick();
        EXPECT_EQ(title, l.preferencetitle);

        std::wstring frame;
        int framecharset = -1;
        RunLater(50, [&] {
            Tversionforms* box = form.versiondialog().form();
            if (!box || !box->ready())
                return false;
            frame = WideText(box->beveltitlelabel->Handle());
            LOGFONTW font = {};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(box->beveltitlelabel->Handle(), WM_GETFONT, 0, 0)),
                       sizeof font, &font);
            framecharset = font.lfCharSet;
            SendMessageA(box->Handle(), WM_KEYDOWN, VK_RETURN, 0);
            return true;
        });
        form.firststaffbuttonClick();
        EXPECT_EQ(frame, kAboutFrameTitle);
        // A face of the Japanese character set, whose glyphs the title needs.
        EXPECT_EQ(framecharset, SHIFTJIS_CHARSET);

        testing_support::ClearLater();
        Application().DestroyForms();
        shiori.reset();
        Application().Reset();
        SetWindowProfileFolder("");
    }
}

}  // namespace
