// The banner window over pictures made at build time: variants, the ".pnr" shape, placement and
// the hint handler's part, under Xvfb.
#include "host/windows/bannerform.h"

#include "classlib/application.h"
#include "core/handles.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "tests/common/imagelibrarytest.h"
#include "tests/common/testfolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using testing_support::BinaryPath;

std::string Picture(const std::string& name)
{
    return BinaryPath("tests/host/windows/bannerpictures/" + name);
}

class BannerTest : public testing_support::ImageLibraryTest {
protected:
    void SetUp() override
    {
        Application().Reset();
        Tbannerform::GoesLeft = nullptr;
        folder = tmp.Path() + "\\";
        for (const char* name : {"site0.png", "site1.jpg", "shaped.pnr", "plain.png"})
            Copy(name, name);
    }
    void TearDown() override
    {
        Application().Reset();
        Tbannerform::GoesLeft = nullptr;
    }
    void Copy(const std::string& from, const std::string& to)
    {
        ASSERT_TRUE(CopyFileA(Picture(from).c_str(), tmp.File(to).c_str(), FALSE)) << from;
    }
    Tbannerform& Make() { return Application().CreateForm<Tbannerform>(folder); }
    static bool HasRegion(HWND window)
    {
        const tregion shape(CreateRectRgn(0, 0, 0, 0));
        return GetWindowRgn(window, shape.get()) != ERROR;
    }
    static COLORREF Centre(Tbannerform& form)
    {
        TBitmap& p = form.Picture();
        return p.Canvas().Pixel(p.GetWidth() / 2, p.GetHeight() / 2);
    }

    testing_support::TestFolder tmp{"banner"};
    std::string folder;
};

TEST_F(BannerTest, VariantsAreChosenAtRandomAndAMissingPngFallsBackToItsJpeg)
{
    Tbannerform& form = Make();
    // A fixed random source: the same seed gives the same choices.
    std::set<std::string> shown;
    std::string first;
    for (int seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
        RandomizeWith(seed);
        form.ShowPicture(folder + "plain.png");
        form.ShowPicture(folder + "site.png");
        shown.insert(form.ShownPath());
        if (form.ShownPath() == folder + "site0.png") {
            // site0.png: 40 x 20, red.
            EXPECT_EQ(form.Picture().GetWidth(), 40);
            EXPECT_EQ(Centre(form), RGB(255, 0, 0));
        } else {
            // site1.png does not exist: site1.jpg (44 x 24, blue) is shown.
            EXPECT_EQ(form.ShownPath(), folder + "site1.png");
            EXPECT_EQ(form.Picture().GetWidth(), 44);
            EXPECT_LT(GetRValue(Centre(form)), 40);
            EXPECT_GT(GetBValue(Centre(form)), 200);
        }
        EXPECT_TRUE(form.Visible());
        if (seed == 1)
            first = form.ShownPath();
    }
    EXPECT_EQ(shown.size(), 2u);
    RandomizeWith(1);
    form.ShowPicture(folder + "plain.png");
    form.ShowPicture(folder + "site.png");
    EXPECT_EQ(form.ShownPath(), first);
}

TEST_F(BannerTest, TheSamePathIsNotLoadedAgain)
{
    Tbannerform& form = Make();
    form.ShowPicture(folder + "plain.png");
    const int loads = form.LoadCount();
    form.ShowPicture(folder + "plain.png");
    form.ShowPicture(folder + "plain.png");
    EXPECT_EQ(form.LoadCount(), loads);
    form.ShowPicture(folder + "shaped.png");
    EXPECT_EQ(form.LoadCount(), loads + 1);
}

TEST_F(BannerTest, OnlyAPnrPictureShapesTheWindowAndItStandsInABottomCorner)
{
    Tbannerform& form = Make();
    form.ShowPicture(folder + "shaped.png");
    ASSERT_TRUE(form.Visible());
    EXPECT_TRUE(HasRegion(form.Handle()));
    // shaped.pnr: 60 x 40 on magenta, a disc in the middle; its corner is outside the shape.
    const tregion shape(CreateRectRgn(0, 0, 0, 0));
    GetWindowRgn(form.Handle(), shape.get());
    EXPECT_TRUE(PtInRegion(shape.get(), 30, 20));
    EXPECT_FALSE(PtInRegion(shape.get(), 1, 1));
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(form.Width(), 60);
    EXPECT_EQ(form.Height(), 40);
    EXPECT_EQ(form.Left(), work.right - 60 - 20);
    EXPECT_EQ(form.Top(), WorkAreaBottomOf(form.Handle()) - 40 - 20);
    EXPECT_NE(GetForegroundWindow(), form.Handle());

    // A plain picture: no shape, and with the characters on the right it goes left.
    Tbannerform::GoesLeft = [] { return true; };
    form.ShowPicture(folder + "plain.png");
    EXPECT_FALSE(HasRegion(form.Handle()));
    EXPECT_EQ(form.Width(), 50);
    EXPECT_EQ(form.Left(), work.left + 20);
    EXPECT_EQ(form.Top(), WorkAreaBottomOf(form.Handle()) - 30 - 20);

    // A name with no picture at all hides the window.
    form.ShowPicture(folder + "nothing.png");
    EXPECT_FALSE(form.Visible());
}

TEST_F(BannerTest, TheHintHandlerCreatesShowsAndReleasesTheWindow)
{
    Tbannerform* banner = nullptr;
    const size_t forms = Application().FormCount();
    ShowHintBanner(banner, folder + "plain.png", folder);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(Application().FormCount(), forms + 1);
    Tbannerform* same = banner;
    ShowHintBanner(banner, folder + "shaped.png", folder);
    EXPECT_EQ(banner, same);
    EXPECT_EQ(Application().FormCount(), forms + 1);
    ShowHintBanner(banner, "", folder);
    EXPECT_EQ(banner, nullptr);
    EXPECT_EQ(Application().FormCount(), forms);

    // A picture that cannot be read releases the window rather than ending anything.
    tmp.Write("broken.png", "not a picture at all");
    ShowHintBanner(banner, folder + "plain.png", folder);
    ASSERT_NE(banner, nullptr);
    ShowHintBanner(banner, folder + "broken.png", folder);
    EXPECT_EQ(banner, nullptr);
    EXPECT_EQ(Application().FormCount(), forms);
    // The next hint makes a new one.
    ShowHintBanner(banner, folder + "plain.png", folder);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->Visible());
    // A window the exit path destroys forgets itself too.
    Application().FreeForm(banner);
    EXPECT_EQ(banner, nullptr);
}

TEST_F(BannerTest, ThePlaceholderSizesTheNewWindow)
{
    CreateDirectoryA(tmp.File("data").c_str(), nullptr);
    Copy("plain.png", "data\\blank.png");
    Tbannerform& form = Make();
    EXPECT_EQ(form.LoadCount(), 1);
    EXPECT_EQ(form.Picture().GetWidth(), 50);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.Caption(), "banner");
}

}  // namespace
