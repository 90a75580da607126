// The staged default package under wine: its files, its pictures through pendra.dll, and its
// conversation module through the module host `tai`, as the host uses them.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/tprofiler.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "balloonscript/scripttokenizer.h"
#include "tests/common/testfolder.h"
#include "tests/host/modules/modulehosttesting.h"

namespace {

using modulehost_testing::RecordingSite;
using testing_support::PlatformPath;
using testing_support::TestFolder;

// Joins the staging folder from VELMOR_STAGE_DIR, with a separator passed through PlatformPath, to
// a package path written with backslashes. For example, "ghost\tovani\shell\master\surface0.png"
// is appended to that folder unchanged.
std::string Stage(const std::string& relative)
{
    return PlatformPath(std::string(VELMOR_STAGE_DIR) + "/") + relative;
}

// Package-relative folders. Each ends in a backslash so that a file name can be appended directly.
const std::string kMaster = "ghost\\tovani\\ghost\\master\\";
const std::string kShell = "ghost\\tovani\\shell\\master\\";
const std::string kBalloon = "balloon\\default\\";

// Any attribute value other than INVALID_FILE_ATTRIBUTES counts, so a folder of that name passes
// as well as a file.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFileBytes(const std::string& path)
{
    return testmodule::ReadBytes(path);
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    testing_support::TestModule::WriteAll(path, bytes);
}

// An event request made as the host makes it: through the request builder, from "Name: value"
// lines.
std::string Event(const std::string& name, const std::string& lines = std::string())
{
    // Every entry in lines must end with "\r\n" and must hold ": " between name and value. For
    // example, "Reference0: left\r\n" adds the header Reference0 with the value left.
    ShioriRequest request("GET Sentence SHIORI/2.2");
    request.Add("Event", name);
    size_t p = 0;
    while (p < lines.size()) {
        const size_t end = lines.find("\r\n", p);
        const std::string line = lines.substr(p, end - p);
        const size_t colon = line.find(": ");
        request.Add(line.substr(0, colon), line.substr(colon + 2));
        // Steps past the two-byte "\r\n" to where the next line starts.
        p = end + 2;
    }
    return request.Text();
}

// The script's tags in order ("\s[5]" gives "\s" then "\s=5").
std::vector<std::string> Tags(const std::string& script)
{
    // Tokens that are plain text or a lone character are dropped, so only backslash tags are
    // collected, in script order.
    std::vector<std::string> tags;
    size_t p = 0;
    while (p < script.size()) {
        // ReadScriptToken moves p past the token it returns, and that is what lets the loop end.
        const std::string token = ReadScriptToken(script, p);
        if (token.size() < 2 || token[0] != '\\')
            continue;
        tags.push_back(token);
        // After a surface tag, the bracketed number is kept as its own entry so that callers can
        // check that the surface file exists.
        if (token == "\\s")
            tags.push_back("\\s=" + ReadBracketArgument(script, p));
    }
    return tags;
}

// A copy of the staged module folder in a fresh "ghost\master\" (the fixture files replace the
// package's own ini and dictionary when given).
class GhostCopy {
public:
    // master_ is built from folder_.Path(). This works only because folder_ is declared first and
    // so is constructed before master_.
    GhostCopy() : master_(folder_.Path() + "\\ghost\\master\\")
    {
        // The two levels are made one at a time, because CreateDirectoryA creates only the last
        // folder of a path.
        CreateDirectoryA((folder_.Path() + "\\ghost").c_str(), nullptr);
        CreateDirectoryA(master_.c_str(), nullptr);
        // The module, both descriptors, the ini and the package dictionary are copied, and FALSE
        // lets a copy overwrite. Tests then Write or Remove files in the copy and leave the staged
        // package untouched.
        for (const char* name : {"shiori.dll", "descript.txt", "alias.txt", "vaneth.ini", "tovani.txt"})
            CopyFileA(Stage(kMaster + name).c_str(), (master_ + name).c_str(), FALSE);
    }
    const std::string& Master() const { return master_; }
    void Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(master_ + name, bytes); }
    void Remove(const std::string& name) const { DeleteFileA((master_ + name).c_str()); }

private:
    TestFolder folder_{"tovani"};
    std::string master_;
};

using RegionEntry = HRGN(__cdecl*)(const BITMAPINFOHEADER*, int, int, int, int);
using PngEntry = HGLOBAL(__cdecl*)(const char*);

}  // namespace

TEST(TovaniPackage, StagedFilesAndKeys)
{
    // The descriptors are read as key files, and the names, id and SSTP switch are checked for the
    // values the host reads from them.
    tprofiler master(Stage(kMaster + "descript.txt"));
    EXPECT_EQ(master.ReadString("name", ""), "Tovani");
    EXPECT_EQ(master.ReadString("sakura.name", ""), "Tovani");
    EXPECT_EQ(master.ReadString("kero.name", ""), "Pip");
    EXPECT_EQ(master.ReadString("id", ""), "tovani");
    EXPECT_EQ(master.ReadString("sstp.allowunspecifiedsend", ""), "1");
    tprofiler alias(Stage(kMaster + "alias.txt"));
    EXPECT_EQ(alias.ReadString("shiori", ""), "shiori.dll");
    tprofiler shell(Stage(kShell + "descript.txt"));
    EXPECT_EQ(shell.ReadString("type", ""), "shell");

    for (const char* name : {"shiori.dll", "vaneth.ini", "tovani.txt"})
        EXPECT_TRUE(Exists(Stage(kMaster + name))) << name;
    // Each listed surface needs a png and a collision file whose first three collision lines name
    // Head, Face and Bust.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 19}) {
        const std::string base = Stage(kShell + "surface" + std::to_string(n));
        EXPECT_TRUE(Exists(base + ".png")) << n;
        tprofiler areas(base + "s.txt");
        std::set<std::string> names;
        for (int i = 0; i < 3; ++i) {
            const std::string line = areas.ReadString("collision" + std::to_string(i), "");
            // The area name is the text after the last comma, so a value like "10,20,30,40,Head"
            // gives "Head". With no comma, rfind gives npos, and npos + 1 wraps to 0, which yields
            // the whole line.
            names.insert(line.substr(line.rfind(',') + 1));
        }
        // Duplicates collapse in a set, so the three lines must name all three areas, in any
        // order.
        EXPECT_EQ(names, (std::set<std::string>{"Head", "Face", "Bust"})) << n;
    }
    tprofiler blink(Stage(kShell + "surface0a.txt"));
    EXPECT_EQ(blink.ReadString("0interval", ""), "sometimes");
    // The text before the first comma of the first blink step is a surface number, and that
    // surface's png must exist.
    const std::string blink_step = blink.ReadString("0pattern0", "");
    EXPECT_TRUE(Exists(Stage(kShell + "surface" + blink_step.substr(0, blink_step.find(',')) + ".png"))) << blink_step;

    // The dictionary is code page 932: its first Japanese text, "トヴァニ", in those bytes.
    EXPECT_NE(ReadFileBytes(Stage(kMaster + "tovani.txt")).find("\x83g\x83\x94\x83@\x83j"), std::string::npos);

    // Only the presence of each balloon key is checked, not its value.
    tprofiler balloon(Stage(kBalloon + "descript.txt"));
    for (const char* key :
         {"cursor", "font.name", "font.height", "fontcolor.r", "fontcolor.g", "fontcolor.b", "shadowcolor.r",
          "shadowcolor.g", "shadowcolor.b", "maskcolor.r", "maskcolor.g", "maskcolor.b", "maskmethod",
          "number.font.name", "number.font.height", "sstpmessage.font.name", "sstpmessage.font.height",
          "sstpmessage.font.color.r", "sstpmessage.font.color.g", "sstpmessage.font.color.b", "windowposition.x",
          "windowposition.y", "wordwrappoint.x", "communicatebox.x", "communicatebox.y", "communicatebox.width",
          "communicatebox.font.name"})
        EXPECT_TRUE(balloon.KeyExists(key)) << key;
    // Each balloon image has its own layout file named after it with "s.txt" appended, and every
    // one must carry the same key set.
    for (const char* image : {"balloons0", "balloons1", "balloons2", "balloons3", "balloonk0", "balloonk1"}) {
        tprofiler layout(Stage(kBalloon + image + "s.txt"));
        for (const char* key : {"zeropoint.x", "zeropoint.y", "validrect.left", "validrect.top", "validrect.right",
                                "validrect.bottom", "arrow0.x", "arrow0.y", "arrow1.x", "arrow1.y",
                                "onlinemarker.x", "onlinemarker.y", "sstpmarker.x", "sstpmarker.y",
                                "sstpmessage.x", "sstpmessage.y", "number.xr", "number.y"})
            EXPECT_TRUE(layout.KeyExists(key)) << image << " " << key;
    }
}

TEST(TovaniPackage, PicturesDecodeWithShapes)
{
    // The picture library is loaded by name from the search path. The test stops if the library or
    // either export is missing.
    HMODULE pendra = LoadLibraryA("pendra.dll");
    ASSERT_NE(pendra, nullptr);
    auto load = reinterpret_cast<PngEntry>(reinterpret_cast<void*>(GetProcAddress(pendra, "LoadPNGFile2")));
    auto region = reinterpret_cast<RegionEntry>(reinterpret_cast<void*>(GetProcAddress(pendra, "CreateDIBitmapRgn2")));
    ASSERT_TRUE(load && region);

    std::vector<std::string> pictures;
    // The shell surfaces, then the balloon images, then the balloon markers are gathered into one
    // list and decoded the same way.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 19, 101})
        pictures.push_back(kShell + "surface" + std::to_string(n) + ".png");
    const std::vector<std::string> balloons = {"balloons0", "balloons1", "balloons2", "balloons3", "balloonk0",
                                               "balloonk1", "balloonc0", "balloonc1", "balloonc2"};
    for (const std::string& b : balloons)
        pictures.push_back(kBalloon + b + ".png");
    for (const char* marker : {"arrow0", "arrow1", "online", "sstp"})
        pictures.push_back(kBalloon + marker + ".png");

    for (const std::string& picture : pictures) {
        // The loader returns a global block holding a bitmap file image; the test frees it below.
        HGLOBAL block = load(Stage(picture).c_str());
        ASSERT_NE(block, nullptr) << picture;
        const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
        // The info header starts after the 14-byte bitmap file header at the front of the block.
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data + 14);
        const int width = header->biWidth;
        // A negative biHeight marks a top-down bitmap, so the row count is its absolute value.
        const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        // The shape is taken over the whole picture, starting at its top-left corner.
        HRGN shape = region(header, 0, 0, width, height);
        ASSERT_NE(shape, nullptr) << picture;
        RECT box = {};
        EXPECT_NE(GetRgnBox(shape, &box), NULLREGION) << picture;
        // Pixel (0,0) is the key colour: outside the shape, and the shape is not the whole picture.
        EXPECT_FALSE(PtInRegion(shape, 0, 0)) << picture;
        // The shape's box must be wider than half the picture, so a shape that keeps only a sliver
        // of the picture fails.
        EXPECT_GT(box.right - box.left, width / 2) << picture;
        // Only the balloon images, whose paths start with "balloon\default\balloon", need an even
        // width. The arrow, online and sstp markers start differently and are exempt.
        if (picture.find("balloon\\default\\balloon") == 0) {
            EXPECT_EQ(width % 2, 0) << picture;
        }
        // Resources are released in reverse order: the region, then the lock, then the block
        // returned by the loader.
        DeleteObject(shape);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    FreeLibrary(pendra);
}

TEST(TovaniPackage, ModuleTalksThroughTheModuleHost)
{
    RecordingSite site;
    // The host loads shiori.dll from the staged master folder under the owner name Tovani.
    tai host(Stage(kMaster), "Tovani", site);
    ASSERT_TRUE(host.Loaded());
    EXPECT_EQ(host.Version(), 25);
    // The first 19 characters are exactly "SHIORI/2.5 200 OK" followed by "\r\n".
    EXPECT_EQ(host.NotifyOwnerGhost("Tovani").substr(0, 19), "SHIORI/2.5 200 OK\r\n");

    // area stops after "Reference3: ". Each case completes that line with 0 or 1 and "\r\n", and
    // may add Reference4 with a collision area name. Every line must end in "\r\n" for Event to
    // split it.
    const std::string area = "Reference0: 80\r\nReference1: 40\r\nReference2: 0\r\nReference3: ";
    struct Case {
        std::string request;
        const char* ends_with;  // the last tag
    } cases[] = {
        {Event("OnBoot"), "\\e"},
        {Event("OnBoot", "Reference0: lastletter\r\n"), "\\e"},
        {Event("OnFirstBoot"), "\\e"},
        {Event("OnClose"), "\\-"},
        {Event("OnMouseDoubleClick", area + "0\r\nReference4: Head\r\n"), "\\e"},
        {Event("OnMouseDoubleClick", area + "0\r\nReference4: Face\r\n"), "\\e"},
        {Event("OnMouseDoubleClick", area + "0\r\nReference4: Bust\r\n"), "\\e"},
        {Event("OnMouseDoubleClick", area + "0\r\n"), "\\e"},
        {Event("OnMouseDoubleClick", area + "1\r\nReference4: Head\r\n"), "\\e"},
        {Event("OnMouseDoubleClick", area + "1\r\n"), "\\e"},
        {Event("OnWindowStateRestore"), "\\e"},
        {Event("OnShellChanging", "Reference0: master\r\n"), "\\e"},
        {Event("OnShellChanged", "Reference0: master\r\n"), "\\e"},
        {Event("OnGhostChanging", "Reference0: Other\r\nReference1: manual\r\n"), "\\e"},
        {Event("OnGhostChanged", "Reference0: Other\r\n"), "\\e"},
        {Event("OnChoiceSelect", "Reference0: talk\r\n"), "\\e"},
        {Event("OnChoiceSelect", "Reference0: sing\r\n"), "\\e"},
        {Event("OnChoiceSelect", "Reference0: nothing\r\n"), "\\e"},
        {Event("OnSNTPBegin", "Reference0: test\r\nReference1: test\r\n"), "\\e"},
        {Event("OnBIFFBegin", "Reference0: test\r\nReference1: test\r\n"), "\\e"},
        // What the host sends after a successful time check.
        {Event("OnSNTPCompare",
               "Reference0: ntp.example\r\nReference1: 2024,1,1,0,0,5,\r\nReference2: 2024,1,1,0,0,0,\r\nReference3: 5\r\n"),
         "\\e"},
        {Event("OnBIFFComplete", "Reference0: 3\r\n"), "\\e"},
        {Event("OnUpdateFailure"), "\\e"},
        {Event("OnInstallComplete"), "\\e"},
        {RandomSentenceRequest(), "\\e"},
    };
    for (const Case& c : cases) {
        // Several times, so that most of an entry's words are seen.
        for (int round = 0; round < 12; ++round) {
            // SendRequest gives back the script alone, so it can be tokenized directly.
            const std::string script = host.SendRequest(c.request);
            ASSERT_FALSE(script.empty()) << c.request;
            const std::vector<std::string> tags = Tags(script);
            ASSERT_FALSE(tags.empty()) << script;
            // Every answer must end with its case's closing tag: "\e" for most events and "\-" for
            // OnClose.
            EXPECT_EQ(tags.back(), c.ends_with) << script;
            // Each surface the script switches to must exist as a png in the staged shell. For
            // example, "\s[5]" becomes "\s=5", which checks surface5.png.
            for (const std::string& tag : tags)
                if (tag.compare(0, 3, "\\s=") == 0) {
                    EXPECT_TRUE(Exists(Stage(kShell + "surface" + tag.substr(3) + ".png"))) << script;
                }
        }
    }
    // A choice with no entry and an unknown event both give an empty script.
    EXPECT_EQ(host.SendRequest(Event("OnChoiceSelect", "Reference0: elsewhere\r\n")), "");
    EXPECT_EQ(host.SendRequest(Event("OnNoSuchEvent")), "");
    // GetString reads a value from the module; an id it lacks gives back the fallback that was
    // passed in.
    EXPECT_FALSE(host.GetString("sakura.recommendbuttoncaption", "").empty());
    EXPECT_EQ(host.GetString("no.such.string", "fallback"), "fallback");
    EXPECT_EQ(host.SendTest(), "");
}

TEST(TovaniPackage, ReferencesReachAFixtureDictionary)
{
    GhostCopy ghost;
    // The replacement ini names only fixture.txt, so the package dictionary copied alongside it is
    // not read.
    ghost.Write("vaneth.ini", "dict: fixture.txt\r\n");
    ghost.Write("fixture.txt", "event.OnEcho : ${system.Reference0}/${system.Reference7}\r\n");
    RecordingSite site;
    tai host(ghost.Master(), "Tovani", site);
    // Reference7 is reached directly, with no Reference1 to Reference6 sent.
    EXPECT_EQ(host.SendRequest(Event("OnEcho", "Reference0: left\r\nReference7: right\r\n")), "left/right");
    const std::string big(8192, 'r');
    // Reference7 was not sent this time, so it expands to nothing, while the 8192-byte reference
    // comes back whole.
    EXPECT_EQ(host.SendRequest(Event("OnEcho", "Reference0: " + big + "\r\n")), big + "/");
    // Reference text is inserted as it stands, so the ${...} inside it is not expanded a second
    // time.
    EXPECT_EQ(host.SendRequest(Event("OnEcho", "Reference0: ${system.Reference7}\r\n")), "${system.Reference7}/");
}

TEST(TovaniPackage, EditedDictionaryLineChangesTheAnswer)
{
    GhostCopy ghost;
    const std::string request = Event("OnWindowStateRestore");
    std::string before;
    {
        RecordingSite site;
        tai host(ghost.Master(), "Tovani", site);
        before = host.SendRequest(request);
    }
    ASSERT_FALSE(before.empty());
    std::string dictionary = ReadFileBytes(ghost.Master() + "tovani.txt");
    const size_t line = dictionary.find("event.OnWindowStateRestore :");
    ASSERT_NE(line, std::string::npos);
    // Only the text up to the line's own "\r\n" is replaced, so that line break and every later
    // line stay as they were.
    dictionary.replace(line, dictionary.find("\r\n", line) - line, "event.OnWindowStateRestore : \\h\\s[6]edited\\e");
    ghost.Write("tovani.txt", dictionary);

    RecordingSite site;
    tai host(ghost.Master(), "Tovani", site);
    // The edited entry has a single fixed value, so the answer can be compared exactly.
    EXPECT_EQ(host.SendRequest(request), "\\h\\s[6]edited\\e");
}

TEST(TovaniPackage, RandomTalkOnTheNthTick)
{
    GhostCopy ghost;
    // A fixed seed and an interval of 4 make the talk both timed and repeatable.
    ghost.Write("vaneth.ini", "randomseed: 11\r\ndict: fixture.txt\r\n");
    ghost.Write("fixture.txt", "config.talkinterval : 4\r\ntalk.random : one, two, three, four, five\r\n");
    const std::string tick = Event("OnSecondChange", "Reference0: 0\r\nReference1: 0\r\nReference2: 0\r\n");
    std::vector<std::string> runs[2];
    // Each run uses a new host, so each run counts ticks from one.
    for (auto& talks : runs) {
        RecordingSite site;
        tai host(ghost.Master(), "Tovani", site);
        for (int n = 1; n <= 12; ++n) {
            const std::string answer = host.SendRequest(tick);
            // With an interval of 4, ticks 4, 8 and 12 talk and the other nine give nothing, which
            // makes three talks per run.
            if (n % 4 == 0) {
                EXPECT_FALSE(answer.empty()) << n;
                talks.push_back(answer);
            } else {
                EXPECT_EQ(answer, "") << n;
            }
        }
    }
    // The same seed gives the same talk.
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(TovaniPackage, BrokenDictionaryLineAndMissingIni)
{
    GhostCopy ghost;
    ghost.Write("vaneth.ini", "dict: fixture.txt\r\n");
    ghost.Write("fixture.txt", "event.OnClose : bye\\-\r\n# a comment\r\nthis line has no colon\r\n");
    {
        RecordingSite site;
        tai host(ghost.Master(), "Tovani", site);
        EXPECT_EQ(host.Version(), 25);
        const std::string boot = host.SendRequest(Event("OnBoot"));
        EXPECT_NE(boot.find("fixture.txt"), std::string::npos) << boot;
        // The boot answer names the file and the broken line number, written as " 3 " with a space
        // on each side.
        EXPECT_NE(boot.find(" 3 "), std::string::npos) << boot;
        EXPECT_EQ(host.SendRequest(Event("OnClose")), "bye\\-");
    }
    // Without the ini, no dictionary is loaded even though tovani.txt is still in the folder. The
    // module still loads, reports its version and names the missing ini at boot.
    ghost.Remove("vaneth.ini");
    RecordingSite site;
    tai host(ghost.Master(), "Tovani", site);
    EXPECT_EQ(host.Version(), 25);
    EXPECT_NE(host.SendRequest(Event("OnBoot")).find("vaneth.ini"), std::string::npos);
    EXPECT_EQ(host.SendRequest(Event("OnClose")), "");
}

TEST(TovaniPackage, EntriesAnswerGarbageAndNullBlocks)
{
    GhostCopy ghost;
    // The copied module is loaded directly, without the host, so that its exported entries can be
    // called by hand.
    HMODULE module = LoadLibraryA((ghost.Master() + "shiori.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto entry = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
    auto load = reinterpret_cast<ModuleLoadEntry>(entry("load"));
    auto request = reinterpret_cast<ModuleTextEntry>(entry("request"));
    auto unload = reinterpret_cast<ModuleUnloadEntry>(entry("unload"));
    auto getversion = reinterpret_cast<ModuleQueryEntry>(entry("getversion"));
    ASSERT_TRUE(load && request && unload && getversion);

    // text takes ownership of an answer block: it copies length bytes out, then unlocks and frees
    // the block.
    auto text = [](HGLOBAL block, long length) {
        std::string out(static_cast<const char*>(GlobalLock(block)), static_cast<size_t>(length));
        GlobalUnlock(block);
        GlobalFree(block);
        return out;
    };
    // n carries the request length in and the answer length out. A null answer shows up as
    // "(null)".
    auto ask = [&](const std::string& bytes, long length) {
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size() + 1);
        memcpy(block, bytes.data(), bytes.size());
        long n = length;
        HGLOBAL answer = request(block, &n);
        return answer ? text(answer, n) : std::string("(null)");
    };

    long n = 0;
    // getversion writes the length of its answer into n.
    HGLOBAL version = getversion(&n);
    EXPECT_EQ(text(version, n), "SHIORI/2.5");
    // A null folder block: the module loads from its own folder.
    EXPECT_TRUE(load(nullptr, 0));
    const std::string bad = "SHIORI/2.5 400 Bad Request\r\n\r\n";
    // 11 is the full length: three control bytes, a space and "garbage".
    EXPECT_EQ(ask("\x01\x02\x03 garbage", 11), bad);
    // The 43 bytes keep the NUL inside the event name, and that NUL makes the request bad.
    EXPECT_EQ(ask(std::string("GET Sentence SHIORI/2.2\r\nEvent: On\0Boot\r\n\r\n", 43), 43), bad);
    // A negative length is answered as a bad request.
    EXPECT_EQ(ask("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n", -5), bad);
    // A length beyond the block reads no further than the block; what follows the closing empty
    // line is no part of the request.
    EXPECT_EQ(ask("GET Sentence SHIORI/2.2\r\nEvent: OnClose\r\n\r\n", 1 << 30).substr(0, 19), "SHIORI/2.5 200 OK\r\n");
    n = 0;
    // A null request block still gets the bad-request answer, with its length written into n.
    HGLOBAL answer = request(nullptr, &n);
    EXPECT_EQ(text(answer, n), bad);
    // With no length pointer, there is no answer block at all.
    EXPECT_EQ(request(GlobalAlloc(GMEM_FIXED, 4), nullptr), nullptr);
    EXPECT_TRUE(unload());
    // After unload the module still answers, with nothing to say.
    EXPECT_EQ(ask("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n", 42), "SHIORI/2.5 204 No Content\r\n\r\n");
    EXPECT_EQ(ask("nonsense", 8), bad);
    FreeLibrary(module);
}
