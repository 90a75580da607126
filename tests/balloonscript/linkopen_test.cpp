/*
 * Tests the planning behind script links. PlanFileOpen resolves a file target against the ghost's
 * master folder, PlanLinkOpen turns a URL into a shell open or a browser command line, and
 * OpenScriptLink routes a link through the stage. Each plan is a tlinkopen whose kind is
 * shellopen, run or refused, with file, parameters or commandline filled in to match.
 * LastPathComponent is the name trimming the file plans rely on.
 */
#include "balloonscript/linkopen.h"

#include <gtest/gtest.h>

#include "tests/balloonscript/recordingstage.h"

namespace {

TEST(LinkOpen, FilesOpenFromTheMasterFolderWithParametersApart)
{
    const std::string master = "C:\\Program Files\\velmor\\ghost\\g\\ghost\\master\\";
    struct Case { std::string target; tlinkopen::tkind kind; std::string file; std::string parameters; };
    const Case cases[] = {
        {"readme.txt", tlinkopen::shellopen, master + "readme.txt", ""},
        {"tool.exe -x", tlinkopen::shellopen, master + "tool.exe", "-x"},
        // Only the last component counts, "/" and "\" and ":" alike.
        {"C:\\other\\tool.exe", tlinkopen::shellopen, master + "tool.exe", ""},
        {"../../x.exe", tlinkopen::shellopen, master + "x.exe", ""},
        {"..\\..\\Windows/System32/cmd.exe /c del x", tlinkopen::shellopen, master + "cmd.exe", "/c del x"},
        // The split comes first: a parameter with separators does not cut the file name.
        {"tool.exe C:\\a\\b.txt", tlinkopen::shellopen, master + "tool.exe", "C:\\a\\b.txt"},
        // A trail byte 0x5C belongs to its character.
        {"\x83\x5c.txt", tlinkopen::shellopen, master + "\x83\x5c.txt", ""},
        {"..", tlinkopen::refused, "", ""},
        {"dir/", tlinkopen::refused, "", ""},
        {"", tlinkopen::refused, "", ""},
        {"x.exe.", tlinkopen::refused, "", ""},
        {"a:", tlinkopen::refused, "", ""},
        {"con", tlinkopen::refused, "", ""},
        {" -x", tlinkopen::refused, "", ""},
    };
    // Each case checks all three fields, so a refused plan must also leave file and parameters
    // empty.
    for (const Case& c : cases) {
        const tlinkopen plan = PlanFileOpen(c.target, master);
        EXPECT_EQ(plan.kind, c.kind) << c.target;
        EXPECT_EQ(plan.file, c.file) << c.target;
        EXPECT_EQ(plan.parameters, c.parameters) << c.target;
    }
}

TEST(LinkOpen, UrlsGoToTheSystemOrTheQuotedBrowser)
{
    tlinkopen plan = PlanLinkOpen("http://example.org/a?b=c", "");
    EXPECT_EQ(plan.kind, tlinkopen::shellopen);
    EXPECT_EQ(plan.file, "http://example.org/a?b=c");
    EXPECT_EQ(plan.parameters, "");
    plan = PlanLinkOpen("http://example.org/", "C:\\Program Files\\Browser\\b.exe");
    EXPECT_EQ(plan.kind, tlinkopen::run);
    // Both the browser path and the URL are quoted, so a space in the path stays part of the
    // program name.
    EXPECT_EQ(plan.commandline, "\"C:\\Program Files\\Browser\\b.exe\" \"http://example.org/\"");
    plan = PlanLinkOpen("http://example.org/", "\"C:\\b.exe\"");
    // A browser path that is already quoted is not quoted a second time.
    EXPECT_EQ(plan.commandline, "\"C:\\b.exe\" \"http://example.org/\"");
    // The refused URLs have a space, a quote, a tab or a control byte, or are empty. Each is
    // refused with and without a browser, so the check does not depend on which form is built.
    for (const char* url : {"http://x/ -extra", "http://x/\" -extra \"", "http://x/\t", "http://x/\x7f", ""}) {
        EXPECT_EQ(PlanLinkOpen(url, "").kind, tlinkopen::refused) << url;
        EXPECT_EQ(PlanLinkOpen(url, "b.exe").kind, tlinkopen::refused) << url;
    }
}

TEST(LinkOpen, LastComponentIsCutWholeAt255Bytes)
{
    EXPECT_EQ(LastPathComponent("a/b\\c:d"), "d");
    EXPECT_EQ(LastPathComponent("nothing"), "nothing");
    // Three hundred single bytes are cut to the first 255.
    EXPECT_EQ(LastPathComponent(std::string(300, 'a')), std::string(255, 'a'));
    // 127 double-byte characters fill 254 bytes; the 128th does not fit whole.
    std::string wide;
    for (int i = 0; i < 130; ++i)
        wide += "\x82\xa0";
    // 130 double-byte characters make 260 bytes; 127 whole characters make 254, and the next one
    // would need 256.
    EXPECT_EQ(LastPathComponent(wide).size(), 254u);
    // With one leading byte, 1 + 127 × 2 = 255 bytes fit exactly.
    EXPECT_EQ(LastPathComponent("a" + wide).size(), 255u);
}

TEST(LinkOpen, OneRoutineForEveryLink)
{
    trecordingstage stage;
    EXPECT_TRUE(OpenScriptLink(stage, "http://a/"));
    EXPECT_TRUE(OpenScriptLink(stage, "file://b c"));
    EXPECT_FALSE(OpenScriptLink(stage, "https://a/"));
    EXPECT_FALSE(OpenScriptLink(stage, "greet"));
    EXPECT_EQ(stage.effects, (std::vector<std::string>{"open:http://a/", "file:b c"}));
}

}  // namespace
