#pragma once
// The usage-rate table: what the usage window shows of the "realize.txt" files that the clock of
// every host keeps. A line of such a file is
//     first name 0x01 second name 0x01 ghost path "," minutes 0x01 date
// and counts one ghost's minutes of use in one host. The window shows the ghosts with the most
// minutes, each with its share of all minutes.
//
// Counts come from files any program may write, so they are read defensively: a count that is
// not a number, or not above 0, adds nothing; sums are 64-bit, so no number of hosts or lines
// overflows them; a table whose total is 0 has no rows (nothing is divided by it).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// At most this many ghosts are shown.
constexpr int RealizeRowLimit = 16;

// One shown ghost.
struct trealizerow {
    std::string name;     // the key's first field
    double rate = 0;      // minutes / total minutes
    int64_t minutes = 0;
};

// Gathers lines of one or more files. In merged mode (the sum of every running host) a line whose
// key was gathered before adds its minutes to that entry, which then counts as gathered last; in
// plain mode (one host's own file) every line is an entry of its own. A key index keeps the
// merge linear in the number of lines.
class trealizetable {
public:
    explicit trealizetable(bool merged) : merged_(merged) {}

    // Room for that many more lines (a file's count, known before its lines are added).
    void Reserve(size_t lines);
    void AddLine(const std::string& line);
    template <class Lines>
    void AddLines(const Lines& lines)
    {
        for (const auto& line : lines)
            AddLine(line);
    }

    // The sum of the positive counts of every line gathered.
    int64_t Total() const { return total_; }
    size_t EntryCount() const { return entries_.size(); }
    // Up to RealizeRowLimit entries with more than 0 minutes, most minutes first; of equal counts
    // the one gathered first comes first.
    std::vector<trealizerow> Rank() const;

private:
    struct tentry {
        std::string_view key;  // in the table's own store
        int64_t minutes;
        uint64_t order;  // when the entry was gathered (or merged) last
    };
    // Keys are kept in large blocks (no allocation per line) and found through an open-addressing
    // index of entry numbers + 1 (0 = free), at most half full.
    std::string_view Keep(const char* data, size_t size);
    size_t Slot(std::string_view key) const;
    void Grow();
    bool merged_;
    int64_t total_ = 0;
    uint64_t next_ = 0;
    std::vector<tentry> entries_;
    std::vector<uint32_t> index_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockused_ = 0, blocksize_ = 0;
    std::string number_;  // the count's text, reused
};

// The minutes of a value ("minutes" 0x01 "date"): the count before the first 0x01 as the settings
// reader parses numbers; 0 for anything that is not a number above 0.
int64_t RealizeMinutes(const std::string& value);
// The first field of a key (before the first 0x01).
std::string RealizeName(const std::string& key);

// The texts of a row: the share as "12.5%" (of a rate from 0 to 1) and a time as hours ":"
// two-digit minutes ("3:07").
std::string RealizeRateText(double rate);
std::string RealizeTimeText(int64_t minutes);
// The time text the column is measured with: hours and minutes padded ("%3d:%2d").
std::string RealizeTimeWidthText(int64_t minutes);
// A bar at growth `growth` (0 to 1): its colour step round(rate x growth x 32) and its length
// round(rate x 160 x growth), both 0 for a rate outside 0 to 1 or not a number.
int RealizeBarShade(double rate, double growth);
int RealizeBarLength(double rate, double growth);

// A ".path" value of the shared memory names a running host's program folder; only a local folder
// given by drive letter is read: "C:\..." with safe names after it (no UNC or device path, no
// "..", no streams). The folder's existence is the caller's to check.
bool IsLocalFolderPath(const std::string& path);

// One running host named in the shared memory: its identifier, program folder and window text.
struct trealizehost {
    std::string id;
    std::string folder;
    std::string hwnd;
};
// The hosts of the lines of the shared memory "Sakura" (key 0x01 value): every key ending in
// ".path" whose value passes IsLocalFolderPath, with the value of the same identifier's ".hwnd"
// ("" when none), each folder once (compared without case), in the order of the lines.
std::vector<trealizehost> RealizeHosts(const std::vector<std::string>& lines);
