/*
 * Runs save, savecrypt and load through an engine whose file hooks only record their arguments.
 * This shows the path each command resolves below the data folder "data/". Refused names, such as
 * those that climb out, use drive letters, device names, streams, wildcards, control characters or
 * trailing dots and spaces, reach no hook. The exception is that save strips leading separators
 * first. The engine's ini files are refused as save targets under any spelling tried, and an
 * exception from a hook leaves a running script with the command stack back at depth 0.
 */
#include "script/filecommands.h"
#include "tests/script/vxsfixture.h"

namespace {

// Records the file operations the commands ask of the engine.
class TRecordingEngine : public TVanethEngine {
public:
    // Records the resolved path and reports success with 0.
    int LoadDictionary(const std::string& fileName) override {
        loads.push_back(fileName);
        return 0;
    }
    int SaveDictionary(const std::string& fileName, const std::vector<std::string>& names,
                       bool encipher) override {
        saves.push_back({fileName, names, encipher});
        return 0;
    }
    // One save request: the resolved path, the entry names in call order, and whether to encipher.
    struct Save {
        std::string file;
        std::vector<std::string> names;
        bool encipher;
    };
    std::vector<std::string> loads;
    std::vector<Save> saves;
};

class FileCommands : public ::testing::Test {
protected:
    // Every resolved file name begins with this prefix.
    FileCommands() { engine.SetDataPath("data/"); }
    std::string Call(std::vector<std::string> words) { return engine.Vxs().CallFunction(words); }
    TRecordingEngine engine;
};

}  // namespace

TEST_F(FileCommands, SaveBelowTheDataFolder) {
    // A save with no entry names calls no hook. Duplicate names pass through as given.
    EXPECT_EQ(Call({"save", "a.txt"}), "");
    EXPECT_TRUE(engine.saves.empty());
    EXPECT_EQ(Call({"save", "a.txt", "x", "y", "x"}), "");
    EXPECT_EQ(Call({"savecrypt", "sub\\b.txt", "x"}), "");
    EXPECT_EQ(Call({"save", "\\c.txt", "x"}), "");  // still below the data folder
    ASSERT_EQ(engine.saves.size(), 3u);
    EXPECT_EQ(engine.saves[0].file, "data/a.txt");
    EXPECT_EQ(engine.saves[0].names, (std::vector<std::string>{"x", "y", "x"}));
    EXPECT_FALSE(engine.saves[0].encipher);
    EXPECT_EQ(engine.saves[1].file, "data/sub\\b.txt");
    EXPECT_TRUE(engine.saves[1].encipher);
    EXPECT_EQ(engine.saves[2].file, "data/c.txt");
}

TEST_F(FileCommands, LoadBelowTheDataFolder) {
    EXPECT_EQ(Call({"load"}), "");
    EXPECT_EQ(Call({"load", "dic.txt", "ignored"}), "");
    EXPECT_EQ(Call({"load", "x"}), "");
    ASSERT_EQ(engine.loads, (std::vector<std::string>{"data/dic.txt", "data/x"}));
}

TEST_F(FileCommands, NamesThatLeaveTheDataFolderAreRefused) {
    const char* const refused[] = {
        "", "..\\x.txt", "../x.txt", "a\\..\\..\\x", "C:x.txt", "C:\\x.txt", "/etc/passwd",
        "\\\\server\\share\\x", "a.txt:stream", "con", "nul.txt", "x.txt.", "x.txt ", "a*.txt",
        "a\x01.txt",
    };
    for (const char* name : refused) {
        Call({"load", name});
        Call({"save", name, "e"});
        Call({"savecrypt", name, "e"});
    }
    // The message reads front() only when the check fails, that is, when loads is not empty.
    EXPECT_TRUE(engine.loads.empty()) << engine.loads.front();
    // Leading separators of a save name are dropped: the file stays below the data folder.
    std::vector<std::string> files;
    for (const auto& save : engine.saves) files.push_back(save.file);
    // load refuses "/etc/passwd" and the double-backslash name. save and savecrypt strip their
    // leading separators and record them below "data/", giving two records each.
    EXPECT_EQ(files, (std::vector<std::string>{"data/etc/passwd", "data/etc/passwd",
                                               "data/server\\share\\x", "data/server\\share\\x"}));
}

// The ini files the loader read are settings, not dictionaries: "save" and "savecrypt" write
// nothing over them, however the name is spelled, and still write every other file.
TEST_F(FileCommands, TheIniFilesAreNoSaveTargets) {
    // Matching against these ignores case and treats "/" and "\" alike. It also drops the "./", so
    // "sub\\more.ini" matches.
    engine.AddIniFile("data/vaneth.ini");
    engine.AddIniFile("data/./sub\\more.ini");
    const struct {
        const char* name;
        bool saved;
    } cases[] = {
        {"vaneth.ini", false},   {"VANETH.INI", false},      {"\\vaneth.ini", false},
        {"/vaneth.ini", false},  {"sub\\more.ini", false},  {"sub/More.ini", false},
        {"vaneth.ini.txt", true}, {"more.ini", true},        {"sub\\vaneth.ini", true},
    };
    for (const auto& c : cases) {
        for (const char* command : {"save", "savecrypt"}) {
            // Cleared before each call, so the count reflects that one call alone.
            engine.saves.clear();
            EXPECT_EQ(Call({command, c.name, "e"}), "");
            EXPECT_EQ(engine.saves.size(), c.saved ? 1u : 0u) << command << " " << c.name;
        }
    }
}

TEST_F(FileCommands, AnErrorFromLoadingPassesThrough) {
    class TThrowingEngine : public TVanethEngine {
    public:
        int LoadDictionary(const std::string&) override { throw std::string("error"); }
    } throwing;
    // The loop's first load throws, which ends the script before the second pass.
    EXPECT_THROW(throwing.RunScript("$(loop 2 $(load bad.txt))"), std::string);
    EXPECT_EQ(throwing.Vxs().StackDepth(), 0u);
}
