// Dropped pictures as the wallpaper on the real main window: the kind comes from the content,
// PNG and JPEG go through "temp\wallpaper.bmp", and the desktop is a recording stand-in so the
// prefix's own wallpaper never changes.
#include "host/mainform/_mainform.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "core/messagebox.h"
#include "foundation/imageloaders.h"
#include "host/modules/tai.h"
#include "host/services/wallpaper.h"
#include "tests/common/dropfiles.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/modules/testmodules.h"

namespace {

class recordingdesktop : public twallpapersystem {
public:
    bool SetWallpaper(const std::string& path) override
    {
        set.push_back(path);
        return true;
    }
    void SetTiled() override { ++tiled; }
    std::vector<std::string> set;
    int tiled = 0;
};

// Reads the whole file as raw bytes; a file that can't be opened gives an empty string, which the
// size assertions in the tests then catch.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Picture(const std::string& name)
{
    return ReadFile(testing_support::BinaryPath("tests/host/wallpaperpictures/" + name));
}

// Copies four bytes at the offset into an int32 in host byte order, which matches the
// little-endian BMP fields on Windows; callers must have at least at + 4 bytes, hence the check
// above 54 bytes before reading offsets 18 and 22.
int32_t Le32(const std::string& bytes, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

class MainformWallpaper : public testing::Test {
protected:
    // The message box answer and the recording desktop are installed before the form is created,
    // so nothing the form does while starting can block on a dialog or reach the real desktop.
    void SetUp() override
    {
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
        SetWallpaperSystemForTests(&desktop_);
        BindPendraLibrary(testing_support::BinaryPath("bin") + "\\");
        // The temp folder with a trailing backslash stands for the program folder; the converted
        // bitmap is expected at its "temp\wallpaper.bmp".
        program_ = tmp_.Path() + "\\";
        std::filesystem::create_directories(tmp_.File("dropped"));
        form_ = &testing_support::CreateMainformWithTestModule(tmp_, shiori_);
        // Every check below reads events from the test module's log, so a form without a loaded
        // module would make them meaningless.
        ASSERT_TRUE(form_->shiorihost() && form_->shiorihost()->Loaded());
    }
    void TearDown() override
    {
        // Forms go before the module they talk to, and the hooks return to their defaults last so
        // the next test starts from nothing.
        Application().DestroyForms();
        shiori_.reset();
        Application().Reset();
        SetWallpaperSystemForTests(nullptr);
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    // Writes the bytes under "dropped" and returns the full path the form is handed.
    std::string Dropped(const std::string& name, const std::string& bytes)
    {
        tmp_.Write("dropped\\" + name, bytes);
        return tmp_.File("dropped\\" + name);
    }

    testing_support::TestFolder tmp_{"mainformwallpaper"};
    std::string program_;
    recordingdesktop desktop_;
    std::unique_ptr<testing_support::TestModule> shiori_;
    Tmainform* form_ = nullptr;
};

TEST_F(MainformWallpaper, ContentDecidesWhatBecomesTheWallpaper)
{
    const std::string png = Picture("picture.png");
    const std::string jpeg = Picture("picture.jpg");
    ASSERT_GT(png.size(), 100u);
    ASSERT_GT(jpeg.size(), 300u);
    const std::string converted = program_ + "temp\\wallpaper.bmp";
    // none means the desktop got nothing and no bitmap was converted, itself that the dropped path
    // was set unchanged, temp that the converted bitmap was set.
    enum set_t { none, itself, temp };
    // taken is the result of SetWallpaperFile and event whether OnWallpaperChange named the
    // dropped path; a GIF is known as a picture and raises the event without being taken, while
    // truncated or foreign content raises nothing, whatever the extension says.
    struct Case {
        const char* name;
        std::string bytes;
        bool taken;
        bool event;
        set_t set;
    } cases[] = {
        {"plain.bmp", Picture("picture.bmp"), true, true, itself},
        {"named.bmp", png, true, true, temp},  // a PNG whatever its name
        {"photo.jpg", jpeg, true, true, temp},
        {"moving.gif", Picture("picture.gif"), false, true, none},
        {"tiny.bmp", std::string("BM") + std::string(13, 'x'), false, false, none},
        {"damaged.png", png.substr(0, 90), false, false, none},
        {"damaged.jpg", jpeg.substr(0, 250), false, false, none},
        {"notes.txt", "nothing like a picture at all", false, false, none},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Clearing the converted file before each case keeps a bitmap left by an earlier temp case
        // from passing the none check; the error code stops a missing file from throwing.
        std::filesystem::remove(converted, ec);
        desktop_.set.clear();
        shiori_->ClearLogs();
        const std::string path = Dropped(c.name, c.bytes);
        EXPECT_EQ(form_->SetWallpaperFile(path, false), c.taken) << c.name;
        const std::string log = shiori_->Received();
        // The event must carry the exact dropped path as Reference0, not the converted one.
        EXPECT_EQ(log.find("Event: OnWallpaperChange\r\nReference0: " + path + "\r\nCharset: ") != std::string::npos, c.event)
            << c.name << log;
        switch (c.set) {
        case none:
            EXPECT_TRUE(desktop_.set.empty()) << c.name;
            EXPECT_FALSE(std::filesystem::exists(converted)) << c.name;
            break;
        case itself:
            EXPECT_EQ(desktop_.set, std::vector<std::string>{path}) << c.name;
            break;
        case temp: {
            EXPECT_EQ(desktop_.set, std::vector<std::string>{converted}) << c.name;
            const std::string bmp = ReadFile(converted);
            // 54 bytes is the 14-byte file header plus the 40-byte info header.
            ASSERT_GT(bmp.size(), 54u) << c.name;
            EXPECT_EQ(bmp.substr(0, 2), "BM") << c.name;
            EXPECT_EQ(Le32(bmp, 18), 40) << c.name;
            // Offset 22 holds the height, which is negative for top-down rows, so only its size of
            // 30 rows is checked.
            EXPECT_EQ(std::abs(Le32(bmp, 22)), 30) << c.name;
            break;
        }
        }
    }
    // Every case passed false for tiling, so SetTiled was never called; the missing file with true
    // still tiles once even though it is refused.
    EXPECT_EQ(desktop_.tiled, 0);
    EXPECT_FALSE(form_->SetWallpaperFile(tmp_.File("dropped\\missing.bmp"), true));
    EXPECT_EQ(desktop_.tiled, 1);
}

TEST_F(MainformWallpaper, TheDroppedFileItselfIsDecodedNeverASibling)
{
    // A damaged PNG named ".bmp" with a good "photo.png" and "photo.pnr" beside it.
    const std::string png = Picture("picture.png");
    Dropped("photo.png", png);
    Dropped("photo.pnr", png);
    const std::string path = Dropped("photo.bmp", png.substr(0, 60));
    // Only the dropped file's own bytes are decoded, so good pictures sharing its stem can't turn
    // a truncated one into a wallpaper.
    EXPECT_FALSE(form_->SetWallpaperFile(path, false));
    EXPECT_TRUE(desktop_.set.empty());
}

TEST_F(MainformWallpaper, DropsOfPicturesReachTheGhost)
{
    // A bitmap is the wallpaper and nothing more.
    shiori_->ClearLogs();
    const std::string bmp = Dropped("plain.bmp", Picture("picture.bmp"));
    // SendMessageA runs the drop handler before returning, so the log is complete when it is read.
    SendMessageA(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(testing_support::DropBlock({bmp})), 0);
    std::string log = shiori_->Received();
    EXPECT_NE(log.find("Event: OnWallpaperChange\r\n"), std::string::npos) << log;
    // A bitmap taken as the wallpaper ends the drop; no file-drop event follows.
    EXPECT_EQ(log.find("Event: OnFileDrop\r\n"), std::string::npos) << log;
    EXPECT_EQ(desktop_.set.size(), 1u);

    // A GIF raises the change and then goes on as a dropped file; the wallpaper stays.
    shiori_->ClearLogs();
    const std::string gif = Dropped("moving.gif", Picture("picture.gif"));
    SendMessageA(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(testing_support::DropBlock({gif})), 0);
    log = shiori_->Received();
    const size_t change = log.find("Event: OnWallpaperChange\r\n");
    const size_t drop = log.find("Event: OnFileDrop\r\n");
    ASSERT_NE(change, std::string::npos) << log;
    ASSERT_NE(drop, std::string::npos) << log;
    // The wallpaper event must come before the ordinary drop events that follow it.
    EXPECT_LT(change, drop);
    EXPECT_NE(log.find("Event: OnFileDropped\r\n"), std::string::npos) << log;
    EXPECT_EQ(desktop_.set.size(), 1u);

    // A damaged PNG is an ordinary dropped file and the program goes on.
    shiori_->ClearLogs();
    const std::string damaged = Dropped("damaged.png", Picture("picture.png").substr(0, 90));
    SendMessageA(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(testing_support::DropBlock({damaged})), 0);
    log = shiori_->Received();
    EXPECT_NE(log.find("Event: OnFileDrop\r\n"), std::string::npos) << log;
    // The count is still one from the first bitmap, so neither the GIF nor the damaged PNG reached
    // the desktop.
    EXPECT_EQ(desktop_.set.size(), 1u);
}

}  // namespace
