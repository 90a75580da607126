// The main window's menu and developer commands, in process: a program folder written by the
// tests (ghosts, shells, balloons), the test conversation module answering strings, probes and
// status. The menu is driven by its handlers; it is never opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "classlib/menu.h"
#include "core/messagebox.h"
#include "foundation/olvar.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/mainformmenu.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/modules/testmodules.h"

namespace {

using testing_support::TestFolder;
using testing_support::TestModule;

// A fixture in which each test lays out its own program folder under tmp, then calls Start to
// build the main form around the test module. The module pointer starts empty and is only used
// after Start.
class MenuTest : public ::testing::Test {
protected:
    // Hot keys are turned off and the application is reset before any form exists, so each test
    // starts with a fresh form list. Message boxes are answered OK so none waits for a user.
    void SetUp() override
    {
        Tmainform::TakeHotKeys = false;
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
    }
    // Undoes what SetUp and the forms changed: the form list, the window profile folder and the
    // message box handler. The next test then starts from the same state.
    void TearDown() override
    {
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    // Creates the parent folders first, so a nested path such as a ghost's
    // "ghost\master\descript.txt" can be written in one call.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp.File(name)).parent_path());
        tmp.Write(name, bytes);
    }
    // An empty folder still counts as an entry. Without a descript.txt its menu caption falls back
    // to the folder name, as "alpha" and "plain" show below.
    void Folder(const std::string& name) { std::filesystem::create_directories(tmp.File(name)); }
    // EXPECT rather than ASSERT, so a module that fails to load is reported while the form is
    // still returned.
    Tmainform& Start()
    {
        Tmainform& m = testing_support::CreateMainformWithTestModule(tmp, module);
        EXPECT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
        return m;
    }
    // The lookup also reaches submenu items such as "switchproxybutton", not just the top level.
    TMenuItem& Item(Tmainform& m, const std::string& name) { return *m.MenuItem(name); }
    // Only direct children, in menu order; deeper submenus are not walked.
    static std::vector<std::string> Captions(const TMenuItem& root)
    {
        std::vector<std::string> captions;
        for (size_t i = 0; i < root.Count(); ++i)
            captions.push_back(root.Item(i).Caption);
        return captions;
    }
    // Unnamed items fall back to their caption, which is why separators appear as "-" in the
    // expected name lists.
    static std::vector<std::string> Names(const TMenuItem& root)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < root.Count(); ++i)
            names.push_back(root.Item(i).Name.empty() ? root.Item(i).Caption : root.Item(i).Name);
        return names;
    }

    // The per-test program folder that the form and its menus read from.
    TestFolder tmp{"mainformmenu"};
    std::unique_ptr<TestModule> module;
};

// Each pair is compared both ways, so the order must be antisymmetric as well as byte-wise.
TEST(CompareMenuNames, ByteOrderWithShorterPrefixFirst)
{
    // sign is the expected sign of CompareMenuNames(a, b), one of -1, 0 or 1.
    struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"a", "ab", -1},  {"ab", "b", -1},   {"b", "a", 1},    {"same", "same", 0}, {"", "", 0},  {"", "x", -1},
        // Bytes above 0x7F are larger than every ASCII byte (unsigned), and compare among themselves.
        {"\x82\xa0", "z", 1}, {"\x82\xa0", "\x82\xa2", -1}, {"\x83" "A", "\x82\xa0", 1},
    };
    for (const auto& c : cases) {
        // (r > 0) - (r < 0) folds any result to its sign: r = -37 gives 0 - 1 = -1, and r = 5
        // gives 1 - 0 = 1.
        const int r = CompareMenuNames(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
        // Swapping the arguments must flip the sign; for equal strings it stays 0.
        const int back = CompareMenuNames(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
    }
}

TEST_F(MenuTest, TreeAndDeveloperSubmenuInTheirOrderWithHiddenItems)
{
    // One installed ghost is enough to build the whole tree.
    Folder("ghost\\tovani");
    // A caption from the Shift-JIS language file ("Ghost" in the user's words).
    Write("language\\japan.lcl", "popupmenu.strings\r\n{\r\nghostrootbutton.caption,\x82\xb4\x82\xa4\x82\xb7\x82\xc6(&G)\r\n}\r\n");
    Tmainform& m = Start();
    // The whole top level in order. Each "-" is an unnamed separator.
    const std::vector<std::string> top = {
        "duibutton", "developseparateline", "recommendrootbutton", "portalrootbutton", "recommandseparator",
        "updatebutton", "headlinesenserootbutton", "sntpbutton", "biffbutton", "configurationrootbutton",
        "switchrootbutton", "-", "dressuprootbutton", "ghostrootbutton", "shellrootbutton", "balloonrootbutton", "-",
        "aigraphbutton", "realizeraterootbutton", "-", "alwaysstayontopbutton", "alwaystrayiconvisiblebutton",
        "hidebutton", "-", "firststaffbutton", "quitbutton"};
    EXPECT_EQ(Names(m.popupmenu0()->Items()), top);
    const std::vector<std::string> developer = {
        "debugwindowbutton", "collisionvisiblebutton", "debugballoonbutton", "testbutton", "teachbutton", "a1", "K7",
        "KSHIORITEST1", "K6", "-", "reloadtranslatorbutton", "K3", "reloadheadlinesenserbutton", "reloadsurfacebutton",
        "remakemenubutton", "remakekisekaetreebutton", "-", "sstpsendbutton", "-", "closebutton", "messagesendbutton",
        "sstpcommunicatebutton", "headlinesensercheckbutton"};
    // The developer submenu hangs under duibutton.
    TMenuItem& dui = Item(m, "duibutton");
    EXPECT_EQ(Names(dui), developer);
    // Hidden items are collected by position so that separators can be counted too. Exactly one of
    // the three separators is hidden.
    std::vector<std::string> hidden;
    for (size_t i = 0; i < dui.Count(); ++i)
        if (!dui.Item(i).Visible)
            hidden.push_back(Names(dui)[i]);
    EXPECT_EQ(hidden, (std::vector<std::string>{"testbutton", "teachbutton", "K7", "-", "closebutton", "messagesendbutton",
                                                 "sstpcommunicatebutton", "headlinesensercheckbutton"}));
    // The switch submenu's order, including its three separators.
    EXPECT_EQ(Names(Item(m, "switchrootbutton")),
              (std::vector<std::string>{"switchproxybutton", "switchlocalsstpbutton", "switchremotesstpbutton",
                                        "switchblacklistingbutton", "-", "switchautobiffbutton",
                                        "switchautoheadlinesensebutton", "-", "switchmovetodefaultpositionbutton", "-",
                                        "switchduivisiblebutton"}));
    EXPECT_EQ(Names(Item(m, "configurationrootbutton")),
              (std::vector<std::string>{"configurationinternalbutton", "configurationexternalbutton"}));
    EXPECT_EQ(Names(Item(m, "realizeraterootbutton")),
              (std::vector<std::string>{"realizeratetotalbutton", "realizeratesinglebutton"}));
    // The caption comes from the language file written above, not from the built-in default.
    EXPECT_EQ(Item(m, "ghostrootbutton").Caption, "\x82\xb4\x82\xa4\x82\xb7\x82\xc6(&G)");
    EXPECT_EQ(Item(m, "KSHIORITEST1").Caption, "TEST SHIORI/2.0");
    // Built-in captions are compared byte for byte in the program's own encoding.
    EXPECT_EQ(Item(m, "K3").Caption, "\x83\x8a\x83\x8d\x81[\x83h\x9ex(&S)");
    EXPECT_EQ(Item(m, "collisionvisiblebutton").Caption,
              "\x93\xaa\x81^\x8a\xe7\x81^\x8b\xb9\x93\x96\x82\xbd\x82\xe8\x94\xbb\x92\xe8\x95\x5c\x8e\xa6");
    // Shortcut texts are checked as they would be drawn next to the items.
    EXPECT_EQ(Item(m, "quitbutton").ShortCutText(), "Ctrl+Q");
    EXPECT_EQ(Item(m, "debugwindowbutton").ShortCutText(), "Ctrl+I");
    // K3 does nothing; every other command has its handler.
    EXPECT_FALSE(Item(m, "K3").OnClick);
    // Hidden items such as teachbutton and closebutton still carry handlers.
    for (const char* name : {"testbutton", "a1", "K6", "remakemenubutton", "closebutton", "messagesendbutton",
                             "headlinesensercheckbutton", "quitbutton", "hidebutton", "teachbutton"})
        EXPECT_TRUE(Item(m, name).OnClick) << name;
}

TEST_F(MenuTest, PopUpStatesFollowTheModuleTheSettingsAndTheWindow)
{
    Folder("ghost\\tovani");
    Tmainform& m = Start();
    // Local banners are looked up under the ghost's master folder. Remote ones are cached under
    // the program folder's "data\banner\".
    const std::string master = m.MasterDir();
    const std::string banners = m.ProgramFolder() + "data\\banner\\";

    // Nothing answered: default captions, hidden probes, no sites, developer items hidden.
    module->SetTable("");
    // With developui off, the developer root and its separator stay hidden.
    m.developui = false;
    // Runs the refresh the menu performs before it is shown: probes, captions, site lists and
    // marks.
    m.popupmenu0Popup();
    for (const char* name : {"sntpbutton", "biffbutton", "headlinesenserootbutton", "recommendrootbutton",
                             "portalrootbutton", "recommandseparator", "duibutton", "developseparateline"})
        EXPECT_FALSE(Item(m, name).Visible) << name;
    // With no answers, both the update command and aigraphbutton are disabled.
    EXPECT_FALSE(Item(m, "updatebutton").Enabled);
    EXPECT_FALSE(Item(m, "aigraphbutton").Enabled);
    // Default captions are compared byte for byte.
    EXPECT_EQ(Item(m, "updatebutton").Caption, "\x83l\x83" "b\x83g\x83\x8f\x81[\x83N\x8dX\x90V(&U)");
    EXPECT_EQ(Item(m, "recommendrootbutton").Caption, "\x82\xa8\x82\xb7\x82\xb7\x82\xdf(&R)");
    EXPECT_EQ(Item(m, "portalrootbutton").Caption, "\x83|\x81[\x83^\x83\x8b(&P)");
    // There is no portal list, so no banner is queued.
    EXPECT_EQ(m.bannerqueue.Count(), 0);
    // The probes as the module received them.
    const std::string log = module->Received();
    // Each probe goes out as a GET Sentence request with Reference0 and Reference1. Finding the
    // exact substring checks the request's header order and line ends.
    for (const char* event : {"OnSNTPBegin", "OnBIFFBegin", "OnHeadlinesenseBegin"})
        EXPECT_NE(log.find(std::string("GET Sentence SHIORI/2.2\r\nSender: velmor\r\nEvent: ") + event +
                           "\r\nReference0: test\r\nReference1: test\r\n"),
                  std::string::npos)
            << event;

    // Everything answered.
    module->SetTable(
        "[OnSNTPBegin]\nSHIORI/2.0 200 OK\nSentence: \\0sntp\\e\n"
        "[OnBIFFBegin]\nSHIORI/2.0 200 OK\nSentence: \\0biff\\e\n"
        "[homeurl]\nSHIORI/2.0 200 OK\nString: http://home.test/\n"
        "[GET Status SHIORI/2.0]\nSHIORI/2.0 200 OK\nStatus: 1,2,3,4,5,6,7,8,9,10,11,12\n"
        "[sakura.updatebuttoncaption]\nSHIORI/2.0 200 OK\nString: Update!\n"
        "[sakura.recommendbuttoncaption]\nSHIORI/2.0 200 OK\nString: Mine\n"
        "[sakura.portalsites]\nSHIORI/2.0 200 OK\nString: Web\x01http://w.test/\x01http://b.test/pic.gif"
        "\x02-\x01\x01\x02Own\x01http://o.test/\x01own"
        "\x02" "Bad\x01http://x.test/\x01..\\..\\evil"
        "\x02Trick\x01http://t.test/\x01http://t.test/a.b/..\\..\\x\n"
        "[sakura.recommendsites]\nSHIORI/2.0 200 OK\nString: One\x01http://one.test/\x01\n"
        "[kero.recommendsites]\nSHIORI/2.0 200 OK\nString: K\x01http://k.test/\x01\n");
    // These four settings are mirrored by the switch submenu's check marks below.
    m.developui = true;
    m.proxyenabled = true;
    m.newssiteautocheck = false;
    m.mailautocheck = true;
    m.popupmenu0Popup();
    for (const char* name : {"sntpbutton", "biffbutton", "duibutton", "developseparateline"})
        EXPECT_TRUE(Item(m, name).Visible) << name;
    // No headline sensors: the root stays hidden.
    EXPECT_FALSE(Item(m, "headlinesenserootbutton").Visible);
    EXPECT_TRUE(Item(m, "updatebutton").Enabled);
    EXPECT_TRUE(Item(m, "aigraphbutton").Enabled);
    // Captions come from the module's sakura.*caption strings when it answers them.
    EXPECT_EQ(Item(m, "updatebutton").Caption, "Update!");
    EXPECT_EQ(Item(m, "recommendrootbutton").Caption, "Mine");
    // The table has no portal caption entry, so the default caption stays.
    EXPECT_EQ(Item(m, "portalrootbutton").Caption, "\x83|\x81[\x83^\x83\x8b(&P)");
    // The marks follow the settings set above: proxy on, developer UI on, headline auto-check off,
    // mail auto-check on. The form is not minimised, so hide is unchecked.
    EXPECT_TRUE(Item(m, "switchproxybutton").Checked);
    EXPECT_TRUE(Item(m, "switchduivisiblebutton").Checked);
    EXPECT_FALSE(Item(m, "switchautoheadlinesensebutton").Checked);
    EXPECT_TRUE(Item(m, "switchautobiffbutton").Checked);
    EXPECT_FALSE(Item(m, "hidebutton").Checked);

    TMenuItem& portal = Item(m, "portalrootbutton");
    // Five records give five items; the separator counts as one.
    ASSERT_EQ(portal.Count(), 5u);
    EXPECT_TRUE(portal.Visible);
    EXPECT_TRUE(Item(m, "recommandseparator").Visible);
    EXPECT_EQ(Captions(portal), (std::vector<std::string>{"Web", "-", "Own", "Bad", "Trick"}));
    // A remote banner's cache name is the MD5 text of its URL plus the URL's extension, here
    // ".gif".
    EXPECT_EQ(portal.Item(0).Hint, banners + Md5Text("http://b.test/pic.gif") + ".gif");
    EXPECT_EQ(portal.Item(1).Hint, "");  // a separator has no banner
    // A banner that is not a URL is read from the master folder's "banner\" folder with ".png"
    // appended: "own" becomes banner\own.png.
    EXPECT_EQ(portal.Item(2).Hint, master + "banner\\own.png");
    // "..\..\evil" would leave the banner folder, so the item gets no hint.
    EXPECT_EQ(portal.Item(3).Hint, "");  // a local banner outside "banner\" gives none
    // An extension that is a path is no extension: the banner stays in "data\banner\".
    EXPECT_EQ(portal.Item(4).Hint, banners + Md5Text("http://t.test/a.b/..\\..\\x") + ".png");
    // kind 1 marks a portal entry; index 2 is its position in the site list, counting the
    // separator.
    EXPECT_EQ(dynamic_cast<tmenuitemex&>(portal.Item(2)).kind, 1);
    EXPECT_EQ(dynamic_cast<tmenuitemex&>(portal.Item(2)).index, 2);
    // Only the two remote banners are queued, in menu order, each as the URL and the target path
    // joined by 0x01.
    ASSERT_EQ(m.bannerqueue.Count(), 2);
    EXPECT_EQ(m.bannerqueue[0], "http://b.test/pic.gif\x01" + portal.Item(0).Hint);
    EXPECT_EQ(m.bannerqueue[1], "http://t.test/a.b/..\\..\\x\x01" + portal.Item(4).Hint);
    // Opening the menu only queues downloads; nothing is written to disk yet.
    EXPECT_FALSE(tmp.Exists("data\\banner"));
    TMenuItem& recommend = Item(m, "recommendrootbutton");
    ASSERT_EQ(recommend.Count(), 1u);
    // kind 0 marks a recommendation entry.
    EXPECT_EQ(dynamic_cast<tmenuitemex&>(recommend.Item(0)).kind, 0);
    // The kero list is kept in the menus' state with its one entry.
    EXPECT_EQ(m.menus().kerorecommendsites.Count(), 1);

    // Minimised: only the hide item and those below it show.
    m.SetMinimized(true);
    m.popupmenu0Popup();
    TMenuItem& items = m.popupmenu0()->Items();
    // Going by the top-level order above, hidebutton is at index 22. So only indexes 22 to 25 are
    // visible: hide, the separator, firststaffbutton and quitbutton.
    const int hide = items.IndexOf(&Item(m, "hidebutton"));
    for (size_t i = 0; i < items.Count(); ++i)
        EXPECT_EQ(items.Item(i).Visible, int(i) >= hide) << Names(items)[i];
    EXPECT_TRUE(Item(m, "hidebutton").Checked);
    // Restored, so later steps see a normal window.
    m.SetMinimized(false);

    // The stay-on-top mark shows the value the windows return to after the menu.
    m.SetStayOnTop(false);
    // While the menu is open, the mark reads the saved menustayontop rather than the current
    // stayontop, which is false here.
    m.menus().menuopen = true;
    m.menus().menustayontop = true;
    m.popupmenu0Popup();
    EXPECT_TRUE(Item(m, "alwaysstayontopbutton").Checked);
    // A click while the menu is open only toggles the saved value the windows return to.
    Item(m, "alwaysstayontopbutton").Click();
    EXPECT_FALSE(m.menus().menustayontop);
    // With the menu closed, the click changes the window setting itself: false becomes true.
    m.menus().menuopen = false;
    Item(m, "alwaysstayontopbutton").Click();
    EXPECT_TRUE(m.stayontop());
}

TEST_F(MenuTest, FolderSubmenusListSortedCaptionsThumbnailsAndTheCurrentOnes)
{
    // tovani keeps its descript.txt and thumbnails in ghost\master.
    Write("ghost\\tovani\\ghost\\master\\descript.txt", "name,Tovani\r\n");
    Write("ghost\\tovani\\ghost\\master\\thumbnail.jpg", "j");
    Write("ghost\\tovani\\ghost\\master\\thumbnail.pnr", "p");
    // beta keeps its descript.txt and thumbnail at the folder root.
    Write("ghost\\beta\\descript.txt", "name,beta flat\r\n");
    Write("ghost\\beta\\thumbnail.png", "t");
    // alpha has no descript.txt and noname has an empty name; both are listed under their folder
    // names. .hidden starts with a dot and is not listed.
    Folder("ghost\\alpha");
    Write("ghost\\noname\\ghost\\master\\descript.txt", "name,\r\n");
    Folder("ghost\\.hidden");
    // Three shells are listed. Banner and profile are folders too, but they never appear in the
    // list.
    Write("ghost\\tovani\\shell\\master\\descript.txt", "name,Zmaster\r\n");
    Write("ghost\\tovani\\shell\\second\\descript.txt", "name,Abc\r\n");
    Folder("ghost\\tovani\\shell\\plain");
    Folder("ghost\\tovani\\shell\\Banner");
    Folder("ghost\\tovani\\shell\\profile");
    // b1 is named Zeta; b2 has no descript.txt and shows its folder name.
    Write("balloon\\b1\\descript.txt", "name,Zeta\r\n");
    Folder("balloon\\b2");
    Tmainform& m = Start();
    // Naming b2 in the ghost profile makes b2 the checked balloon.
    tcurrentghost inuse = m.ghost();
    inuse.balloonname = "b2";
    m.SetGhost(inuse);
    // The rebuild runs through the same handler a menu click would.
    m.ClickMenuItem("remakemenubutton");

    TMenuItem& ghosts = Item(m, "ghostrootbutton");
    // Byte order puts the upper-case "T" (0x54) before any lower-case letter, so "Tovani" comes
    // first.
    EXPECT_EQ(Captions(ghosts), (std::vector<std::string>{"Tovani", "alpha", "beta flat", "noname"}));
    auto ghost = [&](size_t i) -> tmenuitemex& { return dynamic_cast<tmenuitemex&>(ghosts.Item(i)); };
    // nametext keeps the folder relative to the program folder, which is what selecting the ghost
    // uses.
    EXPECT_EQ(ghost(0).nametext, "ghost\\tovani");
    EXPECT_TRUE(ghost(0).Checked);
    EXPECT_FALSE(ghost(2).Checked);
    // ".png" is missing: ".pnr" comes before ".jpg".
    EXPECT_EQ(ghost(0).Hint, m.ProgramFolder() + "ghost\\tovani\\ghost\\master\\thumbnail.pnr");
    // A flat ghost's thumbnail is looked up at its folder root.
    EXPECT_EQ(ghost(2).Hint, m.ProgramFolder() + "ghost\\beta\\thumbnail.png");

    TMenuItem& shells = Item(m, "shellrootbutton");
    // "Abc" < "Zmaster" < "plain", because upper case sorts before lower case.
    EXPECT_EQ(Captions(shells), (std::vector<std::string>{"Abc", "Zmaster", "plain"}));
    EXPECT_EQ(dynamic_cast<tmenuitemex&>(shells.Item(0)).nametext, "second");
    // The hint names thumbnail.png even though "second" has none on disk. The same holds for
    // balloon b1 below.
    EXPECT_EQ(shells.Item(0).Hint, m.ShellRootDir() + "second\\thumbnail.png");

    TMenuItem& balloons = Item(m, "balloonrootbutton");
    EXPECT_EQ(Captions(balloons), (std::vector<std::string>{"Zeta", "b2"}));
    EXPECT_FALSE(balloons.Item(0).Checked);
    EXPECT_TRUE(balloons.Item(1).Checked);
    EXPECT_EQ(balloons.Item(0).Hint, m.ProgramFolder() + "balloon\\b1\\thumbnail.png");

    // Opening the menu marks the shell in use, "master", whose caption is Zmaster.
    m.popupmenu0Popup();
    EXPECT_TRUE(ghosts.Checked);
    EXPECT_TRUE(shells.Item(1).Checked);  // the shell "master"
    EXPECT_FALSE(shells.Item(0).Checked);

    // The ghost manager reads the ghost submenu.
    EXPECT_TRUE(m.HasOtherGhosts());
    // The ghost manager's list holds the same four entries as the submenu.
    EXPECT_EQ(m.menus().GhostMenuItems().size(), 4u);

    // A shell list that comes up empty keeps the shells; another program's rebuild request waits
    // for the open menu.
    std::filesystem::remove_all(tmp.File("ghost\\tovani\\shell\\second"));
    std::filesystem::remove_all(tmp.File("ghost\\tovani\\shell\\plain"));
    std::filesystem::remove_all(tmp.File("ghost\\tovani\\shell\\master"));
    Folder("ghost\\later");
    // While the menu is open, a rebuild request from another program is held back and the count
    // stays at 4.
    m.menus().menuopen = true;
    m.SakuraMessageReceived(0, 0);
    EXPECT_EQ(ghosts.Count(), 4u);
    m.menus().menuopen = false;
    // Once the menu is closed, the rebuild picks up "later". The shell scan comes back empty, so
    // the old three shells are kept.
    m.SakuraMessageReceived(0, 0);
    EXPECT_EQ(ghosts.Count(), 5u);
    EXPECT_EQ(shells.Count(), 3u);
}

// The balloon checked is the one the first balloon window uses: a ghost profile that names no
// balloon, or one not installed, leaves "default" in use, and "default" is checked.
TEST_F(MenuTest, TheBalloonInUseIsChecked)
{
    Folder("balloon\\default");
    Folder("balloon\\other");
    Tmainform& m = Start();
    // Two linked balloon windows; the first one's balloonname is what the check mark must follow.
    Tmessageform& first = Application().CreateForm<Tmessageform>(m.balloontext());
    Tmessageformu& second = Application().CreateForm<Tmessageformu>(m.balloontext(), first);
    first.SetSecond(&second);
    m.AttachBalloons(&first, &second);
    for (const char* named : {"", "notinstalled", "other"}) {
        tcurrentghost ghost = m.ghost();
        ghost.balloonname = named;
        m.SetGhost(ghost);
        // LoadBalloon falls back to "default" when the name is empty or not installed.
        first.balloonname = named;
        first.LoadBalloon();
        const std::string inuse = first.balloonname;
        // Only "other" starts with 'o'. "" gives '\0' and "notinstalled" gives 'n', so both expect
        // "default".
        ASSERT_EQ(inuse, *named == 'o' ? "other" : "default") << named;
        m.ClickMenuItem("remakemenubutton");
        // Joins the nametext of every checked item with ";". "default;" therefore means exactly
        // one item is checked, and it is the right one.
        auto checked = [&] {
            TMenuItem& root = Item(m, "balloonrootbutton");
            std::string names;
            for (size_t i = 0; i < root.Count(); ++i)
                if (root.Item(i).Checked)
                    names += dynamic_cast<tmenuitemex&>(root.Item(i)).nametext + ";";
            return names;
        };
        // The mark must match both after a rebuild and after the pop-up refresh, since either one
        // sets it.
        EXPECT_EQ(checked(), inuse + ";") << "rebuilt, profile names '" << named << "'";
        m.popupmenu0Popup();
        EXPECT_EQ(checked(), inuse + ";") << "opened, profile names '" << named << "'";
    }
}

// Site lists are the module's answers: one of tens of thousands of lines is cut, with a note in
// the log, and a menu whose refresh fails (here every item id is held) still opens and the host
// goes on.
TEST_F(MenuTest, HugeSiteListsAreCutAndAFailingRefreshNeverEndsTheHost)
{
    Tmainform& m = Start();
    std::string sites;
    // 2000 sites s0 to s1999, each with an empty banner field, so no banners are queued.
    for (int i = 0; i < 2000; ++i)
        sites += (i ? "\x02" : "") + std::string("s") + std::to_string(i) + "\x01http://x.test/\x01";
    module->SetTable("[sakura.portalsites]\nSHIORI/2.5 200 OK\nString: " + sites + "\n"
                     "[kero.recommendsites]\nSHIORI/2.5 200 OK\nString: " + sites + "\n");
    // OnPopup is called the way the menu calls it, so any exception would surface here.
    ASSERT_NO_THROW(m.popupmenu0()->OnPopup(*m.popupmenu0()));
    EXPECT_EQ(Item(m, "portalrootbutton").Count(), size_t(MaxSiteLines));
    // The list is cut at its end: the last item kept is s(MaxSiteLines - 1).
    EXPECT_EQ(Item(m, "portalrootbutton").Item(MaxSiteLines - 1).Caption, "s" + std::to_string(MaxSiteLines - 1));
    // The stored lists are cut as well, not just the menu built from them.
    EXPECT_EQ(m.menus().portalsites.Count(), MaxSiteLines);
    EXPECT_EQ(m.menus().kerorecommendsites.Count(), MaxSiteLines);
    // The note gives how many lines were dropped: 2000 - MaxSiteLines.
    const std::string log = tmp.Read("log\\debug.txt");
    EXPECT_NE(log.find("sakura.portalsites: " + std::to_string(2000 - MaxSiteLines) + " lines beyond the first"), std::string::npos)
        << log.substr(0, 400);

    // Every id held: the refresh fails half-way, is logged, and nothing escapes.
    std::vector<std::unique_ptr<TMenuItem>> held;
    try {
        for (;;)
            held.emplace_back(new TMenuItem("held"));
    } catch (const std::length_error&) {
    }
    // Enough items were made to be sure the id space was really used up.
    ASSERT_GT(held.size(), 1000u);
    EXPECT_NO_THROW(m.popupmenu0()->OnPopup(*m.popupmenu0()));
    // The ids are released before the log is read and before the next refresh.
    held.clear();
    EXPECT_NE(tmp.Read("log\\debug.txt").find("menu not built whole: too many menu items"), std::string::npos);
    // With the ids back, the menu is whole again.
    ASSERT_NO_THROW(m.popupmenu0()->OnPopup(*m.popupmenu0()));
    EXPECT_EQ(Item(m, "portalrootbutton").Count(), size_t(MaxSiteLines));
}

// The menu asks for the site lists at every opening; a cut list is logged once for each answer,
// and again when the module answers otherwise.
TEST_F(MenuTest, ACutSiteListIsLoggedOncePerAnswer)
{
    Tmainform& m = Start();
    // Builds a portal list and a kero recommendation list of count sites each.
    auto table = [&](int count) {
        std::string sites;
        for (int i = 0; i < count; ++i)
            sites += (i ? "\x02" : "") + std::string("s") + std::to_string(i) + "\x01http://x.test/\x01";
        module->SetTable("[sakura.portalsites]\nSHIORI/2.5 200 OK\nString: " + sites + "\n"
                         "[kero.recommendsites]\nSHIORI/2.5 200 OK\nString: " + sites + "\n");
    };
    // Counts occurrences by searching again from one past each hit.
    auto logged = [&](const std::string& line) {
        const std::string log = tmp.Read("log\\debug.txt");
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    // 300 sites drop 300 - MaxSiteLines lines.
    const std::string portal = "sakura.portalsites: " + std::to_string(300 - MaxSiteLines) + " lines beyond";
    const std::string kero = "kero.recommendsites: " + std::to_string(300 - MaxSiteLines) + " lines beyond";
    table(300);
    // Four openings ask for the same answer four times, yet each list is logged once.
    for (int opening = 0; opening < 4; ++opening)
        ASSERT_NO_THROW(m.popupmenu0()->OnPopup(*m.popupmenu0()));
    EXPECT_EQ(logged(portal), 1);
    EXPECT_EQ(logged(kero), 1);
    EXPECT_EQ(Item(m, "portalrootbutton").Count(), size_t(MaxSiteLines));

    // A different answer, 400 sites, is logged once again. The earlier 300-site note is not
    // repeated.
    table(400);
    ASSERT_NO_THROW(m.popupmenu0()->OnPopup(*m.popupmenu0()));
    ASSERT_NO_THROW(m.popupmenu0()->OnPopup(*m.popupmenu0()));
    EXPECT_EQ(logged("sakura.portalsites: " + std::to_string(400 - MaxSiteLines) + " lines beyond"), 1);
    EXPECT_EQ(logged("kero.recommendsites: " + std::to_string(400 - MaxSiteLines) + " lines beyond"), 1);
    EXPECT_EQ(logged(portal), 1);
}

TEST_F(MenuTest, DressUpPartsSeparatorsCategoriesAndRefusedGroups)
{
    Folder("ghost\\tovani");
    // menuitem3 "-" places a separator. A group with one field (Scarf) has no category. Entries
    // 200 and -7 are refused. Group 6 names a thumbnail outside the folder.
    Write("ghost\\tovani\\shell\\master\\descript.txt",
          "sakura.menuitem3,-\r\nsakura.bindgroup0.name,hat,Cap,capthumb\r\nsakura.bindgroup1.name,hat,Beret\r\n"
          "sakura.bindgroup2.name,Scarf\r\nsakura.menuitem4,200\r\nsakura.bindgroup200.name,hat,Huge\r\n"
          "sakura.menuitem5,-7\r\nsakura.bindgroup-7.name,hat,Negative\r\n"
          "sakura.bindgroup6.name,coat,Coat,..\\..\\evil\r\n");
    Tmainform& m = Start();
    // Rebuilds the dress-up tree from the shell's descript.txt.
    m.ClickMenuItem("remakekisekaetreebutton");
    TMenuItem& root = Item(m, "dressuprootbutton");
    // Huge and Negative are absent. Coat follows the separator.
    EXPECT_EQ(Captions(root), (std::vector<std::string>{"Cap", "Beret", "Scarf", "-", "Coat"}));
    EXPECT_TRUE(root.Visible);
    auto part = [&](size_t i) -> tmenuitemex& { return dynamic_cast<tmenuitemex&>(root.Item(i)); };
    // keytext is the category; a single-field group gets an empty one.
    EXPECT_EQ(part(0).keytext, "hat");
    EXPECT_EQ(part(2).keytext, "");
    // index keeps the group number, 6, not the menu position.
    EXPECT_EQ(part(4).index, 6);
    // A named thumbnail becomes thumbnail\<name>.png. Without one, the caption is used, as with
    // Beret.png.
    EXPECT_EQ(part(0).Hint, m.MasterDir() + "thumbnail\\capthumb.png");
    EXPECT_EQ(part(1).Hint, m.MasterDir() + "thumbnail\\Beret.png");
    EXPECT_EQ(part(4).Hint, "");  // a thumbnail outside the folder gives none

    // One flag per bind group of the first character; the clicks below toggle these flags.
    auto& worn = m.surfaces().characters[0].bindgroups;
    root.Item(0).Click();
    EXPECT_TRUE(worn[0]);
    EXPECT_TRUE(part(0).Checked);
    // One hat at a time; the scarf stays on.
    root.Item(2).Click();
    root.Item(1).Click();
    EXPECT_FALSE(worn[0]);
    EXPECT_TRUE(worn[1]);
    EXPECT_TRUE(worn[2]);
    EXPECT_FALSE(part(0).Checked);
    EXPECT_TRUE(part(1).Checked);
    // Taking it off leaves the others alone.
    root.Item(1).Click();
    EXPECT_FALSE(worn[1]);
    EXPECT_TRUE(worn[2]);
    // The pop-up takes the marks from the flags.
    worn[0] = true;
    m.popupmenu0Popup();
    EXPECT_TRUE(part(0).Checked);
}

TEST_F(MenuTest, TestRequestsAndTheBalloonMarkersAndTheDefaultPosition)
{
    Folder("ghost\\tovani");
    Tmainform& m = Start();
    module->ClearLogs();
    // Three routes each send one TEST request: the KSHIORITEST1 item, testbutton, and the stage's
    // command. Hence three.
    m.ClickMenuItem("KSHIORITEST1");
    m.ClickMenuItem("testbutton");
    m.player().Stage().commands.TestButton();
    const std::string log = module->Received();
    size_t count = 0;
    for (size_t at = log.find("TEST SHIORI/2.0\r\n"); at != std::string::npos; at = log.find("TEST SHIORI/2.0\r\n", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);

    m.ClickMenuItem("switchmovetodefaultpositionbutton");
    // The default position puts the form's left edge 305 pixels from the right of the screen.
    EXPECT_EQ(m.Left(), GetSystemMetrics(SM_CXSCREEN) - 305);
    const bool dui = m.developui;
    // The item toggles developui in either direction.
    m.ClickMenuItem("switchduivisiblebutton");
    EXPECT_NE(m.developui, dui);
    // K3 is no command.
    m.ClickMenuItem("K3");

    // The balloons' text layers come back empty with the default font (no balloon window: no size).
    m.balloonbitmaps()[0].SetSize(10, 10);
    // K6 empties every balloon text layer and sets the default font.
    m.ClickMenuItem("K6");
    for (TBitmap& layer : m.balloonbitmaps()) {
        EXPECT_TRUE(layer.GetEmpty());
        EXPECT_EQ(layer.Canvas().Font().name, "\x82l\x82r \x83S\x83V\x83" "b\x83N");
        // A negative height is a character height in the usual GDI font convention.
        EXPECT_EQ(layer.Canvas().Font().height, -12);
    }
}

TEST_F(MenuTest, AGhostChosenInTheMenuStartsWhileItsOwnSubmenuIsRebuilt)
{
    Write("ghost\\tovani\\ghost\\master\\descript.txt", "name,Tovani\r\n");
    // Only beta names its sakura.
    Write("ghost\\beta\\ghost\\master\\descript.txt", "name,Beta\r\nsakura.name,B\r\n");
    Folder("ghost\\beta\\shell\\master");
    Tmainform& m = Start();
    // A second copy of the test module, installed in beta's master folder, lets beta load.
    TestModule second("testshiori", tmp.File("ghost\\beta\\ghost\\master"), "shiori.dll");
    m.ClickMenuItem("remakemenubutton");
    TMenuItem& ghosts = Item(m, "ghostrootbutton");
    // "Beta" sorts before "Tovani" ('B' < 'T').
    ASSERT_EQ(Captions(ghosts), (std::vector<std::string>{"Beta", "Tovani"}));
    // The click starts the ghost again, which rebuilds the submenu the clicked item lives in.
    ghosts.Item(0).Click();
    EXPECT_EQ(m.ghostname, "ghost\\beta");
    ASSERT_EQ(ghosts.Count(), 2u);
    EXPECT_TRUE(ghosts.Item(0).Checked);
    EXPECT_FALSE(ghosts.Item(1).Checked);
    EXPECT_EQ(m.menus().GhostMenuItems()[0].folder, "ghost\\beta");
}

// Helpers that read tovani's master folder, where Start puts shiori.dll.
class ShioriSwitchTest : public MenuTest {
protected:
    std::string Master(const std::string& name) { return tmp.Read("ghost\\tovani\\ghost\\master\\" + name); }
    bool InMaster(const std::string& name) { return tmp.Exists("ghost\\tovani\\ghost\\master\\" + name); }
};

TEST_F(ShioriSwitchTest, WithoutAnAlternativeNothingChanges)
{
    Folder("ghost\\tovani");
    Tmainform& m = Start();
    module->ClearLogs();
    // With no shiori.dl2 present, the switch does nothing: no unload and no backup.
    m.ClickMenuItem("a1");
    EXPECT_EQ(module->CountCalls("unload"), 0);
    EXPECT_TRUE(InMaster("shiori.dll"));
    EXPECT_FALSE(InMaster("shiori.bak"));
}

TEST_F(ShioriSwitchTest, TheAlternativeTakesThePlaceAndTheOldOneIsKept)
{
    Folder("ghost\\tovani");
    Tmainform& m = Start();
    const std::string old = Master("shiori.dll");
    // The alternative: the same test module with a note appended (still a loadable module).
    const std::string alternative = old + "alternative";
    Write("ghost\\tovani\\ghost\\master\\shiori.dl2", alternative);
    // A stale backup must be replaced by the module that was running.
    Write("ghost\\tovani\\ghost\\master\\shiori.bak", "stale");
    m.ClickMenuItem("a1");
    // The alternative becomes shiori.dll and the old module becomes shiori.bak. shiori.dl2 is gone
    // and a module is loaded again.
    EXPECT_EQ(Master("shiori.dll"), alternative);
    EXPECT_EQ(Master("shiori.bak"), old);
    EXPECT_FALSE(InMaster("shiori.dl2"));
    ASSERT_TRUE(m.shiorihost());
    EXPECT_TRUE(m.shiorihost()->Loaded());
}

TEST_F(ShioriSwitchTest, AFailedRenameLeavesTheModuleInPlace)
{
    Folder("ghost\\tovani");
    Tmainform& m = Start();
    const std::string old = Master("shiori.dll");
    Write("ghost\\tovani\\ghost\\master\\shiori.dl2", old + "alternative");
    // A folder named like the kept module: it can be neither deleted as a file nor replaced.
    Folder("ghost\\tovani\\ghost\\master\\shiori.bak");
    m.ClickMenuItem("a1");
    EXPECT_EQ(Master("shiori.dll"), old);
    EXPECT_EQ(Master("shiori.dl2"), old + "alternative");
    ASSERT_TRUE(m.shiorihost());
    EXPECT_TRUE(m.shiorihost()->Loaded());
}

TEST_F(ShioriSwitchTest, AnAlternativeThatCannotMoveBringsTheOldModuleBack)
{
    Folder("ghost\\tovani");
    Tmainform& m = Start();
    const std::string old = Master("shiori.dll");
    Write("ghost\\tovani\\ghost\\master\\shiori.dl2", old + "alternative");
    // Held open without sharing: it cannot be renamed.
    HANDLE held = CreateFileA(tmp.File("ghost\\tovani\\ghost\\master\\shiori.dl2").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // This probe shows whether this system refuses the rename. If it allows it, the file is moved
    // back and the test is skipped.
    const bool movable = MoveFileA(tmp.File("ghost\\tovani\\ghost\\master\\shiori.dl2").c_str(),
                                   tmp.File("ghost\\tovani\\ghost\\master\\probe.tmp").c_str()) != FALSE;
    if (movable) {
        MoveFileA(tmp.File("ghost\\tovani\\ghost\\master\\probe.tmp").c_str(),
                  tmp.File("ghost\\tovani\\ghost\\master\\shiori.dl2").c_str());
        CloseHandle(held);
        GTEST_SKIP() << "open files can be renamed here";
    }
    m.ClickMenuItem("a1");
    // The handle is closed only after the click, so the switch meets the held file.
    CloseHandle(held);
    // The old module is back as shiori.dll, the alternative stays where it was, and the host has a
    // loaded module.
    EXPECT_EQ(Master("shiori.dll"), old);
    EXPECT_EQ(Master("shiori.dl2"), old + "alternative");
    ASSERT_TRUE(m.shiorihost());
    EXPECT_TRUE(m.shiorihost()->Loaded());
}

}  // namespace
