#pragma once
// Shared by the profile and data-file tests: fixtures copied into a fresh folder, which is also
// made the current folder (the key registry "selvin.thl" lives there).
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tstringlistex.h"
#include "tests/common/testfolder.h"

namespace datafile_test {

class DataFolder : public testing_support::TestFolder {
public:
    DataFolder() : TestFolder("datafile"), previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(Path());
    }
    ~DataFolder() { std::filesystem::current_path(previous_); }

    // Places a checked-in fixture under `name` (default: its own name).
    void Place(const std::string& fixture, const std::string& name = std::string()) const
    {
        const std::string source =
            testing_support::SourcePath("tests/foundation/fixtures/datafile/" + fixture);
        std::ifstream in(source, std::ios::binary);
        Write(name.empty() ? fixture : name,
              std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

private:
    std::filesystem::path previous_;
};

inline std::vector<std::string> Items(const tstringlistex& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

// The lines every fixture holds, after its "[SAKURA]" header lines are gone.
inline std::vector<std::string> SettingsLines(const std::string& variant)
{
    return {"variant," + variant,
            "username,\x96\xbc\x91\x4f",
            "messagespeed,50",
            "popupmenu.strings",
            "{",
            "menu.caption,\x83\x81\x83\x6a\x83\x85\x81\x5b\x83\x7d",
            "quit.caption,\x83\x7b\x83\x5e\x83\x93",
            "}"};
}

}  // namespace datafile_test
