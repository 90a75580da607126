// The built-in captions of language/defaultcaptions.h against the Japanese language file the build
// writes into the program folder: the two come from language/japan.lcl.txt by different scripts,
// and the windows show the first when the second is missing or lacks a key.
#include "language/defaultcaptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "foundation/tstringlistex.h"
#include "host/settings/languagefile.h"
#include "tests/common/testfolder.h"

namespace {

using defaultcaptions::kAll;
using defaultcaptions::tdefaultcaption;
using testing_support::PlatformPath;
using testing_support::TestFolder;

std::string StagedJapaneseFile()
{
    std::ifstream in(PlatformPath(std::string(VELMOR_STAGE_DIR) + "/language/japan.lcl"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The key lines of every section of a language file as it is written, by section and key, the
// lines split as the program's reader splits them. No line of the Japanese file holds a brace or a
// comma as the trail byte of a double-byte character.
std::map<std::pair<std::string, std::string>, std::string> KeyLines(const std::string& data)
{
    tstringlistex lines;
    lines.SetText(data);
    std::map<std::pair<std::string, std::string>, std::string> keys;
    std::string section;
    bool inside = false;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        const size_t comma = line.find(',');
        if (!inside && line == "{" && i > 0) {
            inside = true;
            section = lines[i - 1];
        } else if (inside && line == "}") {
            inside = false;
        } else if (inside && comma != std::string::npos) {
            keys[{section, line.substr(0, comma)}] = line.substr(comma + 1);
        }
    }
    return keys;
}

std::string EndingOf(const std::string& text, const std::string& ending)
{
    return text.size() > ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0
               ? text.substr(0, text.size() - ending.size())
               : std::string();
}

TEST(DefaultCaptions, EveryKeyOfTheJapaneseFileWithTheSameBytes)
{
    const std::map<std::pair<std::string, std::string>, std::string> keys = KeyLines(StagedJapaneseFile());
    ASSERT_FALSE(keys.empty()) << "the build writes language/japan.lcl into the program folder";
    // Both ways: no default without its line, no line of the file without its default.
    std::map<std::pair<std::string, std::string>, std::string> generated;
    for (const tdefaultcaption& row : kAll) {
        generated[{row.section, row.key}] = row.text;
        const auto line = keys.find({row.section, row.key});
        if (line == keys.end())
            ADD_FAILURE() << "no line of the file for " << row.section << " " << row.key;
        else
            EXPECT_EQ(row.text, line->second) << row.section << " " << row.key;
    }
    for (const auto& line : keys)
        EXPECT_EQ(generated.count(line.first), 1u) << "no default for " << line.first.first << " " << line.first.second;
}

TEST(DefaultCaptions, TheProgramReadsEachUnderItsName)
{
    TestFolder dir;
    dir.Write("japan.lcl", StagedJapaneseFile());
    tlanguagefile file(dir.File("japan.lcl"));
    for (const tdefaultcaption& row : kAll) {
        const std::string section = row.section;
        const std::string component = EndingOf(row.key, ".caption");
        if (EndingOf(section, ".strings").size() && component.size())
            EXPECT_EQ(file.Caption(section, component, "?"), row.text) << section << " " << row.key;
        else if (section == "system.properties")
            EXPECT_EQ(file.Property(row.key, "?"), row.text) << row.key;
        else
            ADD_FAILURE() << "no reader for " << section << " " << row.key;
    }
}

}  // namespace
