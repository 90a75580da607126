/*
 * Reads the usage files' lines into trealizetable, ranks the ghosts with the most minutes and
 * formats their share, time and bar. Keys are copied into block storage owned by the table, and in
 * merged mode an open-addressing index finds earlier keys. RealizeHosts turns the shared memory's
 * key/value lines into the host folders whose files are read.
 */
#include "host/dialogs/realizerate.h"

#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

int64_t RealizeMinutes(const std::string& value)
{
    int32_t minutes = 0;
    // With no 0x01 the find gives npos, and the whole value is parsed.
    if (!ParseIntegerText(value.substr(0, value.find('\x01')), minutes) || minutes <= 0)
        return 0;
    return minutes;
}

std::string RealizeName(const std::string& key)
{
    return key.substr(0, key.find('\x01'));
}

// Only merged mode has an index. It is grown until it stays at most half full even after all the
// reserved lines are added. Example: 100 entries and 50 more lines need (151) x 2 = 302 slots, so
// an index of 256 grows to 512.
void trealizetable::Reserve(size_t lines)
{
    entries_.reserve(entries_.size() + lines);
    if (merged_)
        while ((entries_.size() + lines + 1) * 2 > index_.size())
            Grow();
}

// When the current block lacks room, a new one is started and the rest of the old block is left
// unused. A key longer than 32 KiB gets a block of its own size. Blocks are never moved or freed
// while the table lives, so every view returned here stays valid.
std::string_view trealizetable::Keep(const char* data, size_t size)
{
    if (blocks_.empty() || blocksize_ - blockused_ < size) {
        blocksize_ = std::max<size_t>(size, 32 * 1024);
        blocks_.emplace_back(new char[blocksize_]);
        blockused_ = 0;
    }
    char* kept = blocks_.back().get() + blockused_;
    std::copy(data, data + size, kept);
    blockused_ += size;
    return std::string_view(kept, size);
}

// Linear probing from the hash. The index size is always a power of two (64, then doubles), so the
// mask wraps the probe. It ends at the key's slot or the first free one, because the index is
// never full. The index must not be empty.
size_t trealizetable::Slot(std::string_view key) const
{
    const size_t mask = index_.size() - 1;
    size_t slot = std::hash<std::string_view>()(key) & mask;
    while (index_[slot] != 0 && entries_[index_[slot] - 1].key != key)
        slot = (slot + 1) & mask;
    return slot;
}

void trealizetable::Grow()
{
    // Every entry is re-placed by its key, because a slot depends on the index size.
    std::vector<uint32_t> old = std::move(index_);
    index_.assign(std::max<size_t>(64, old.size() * 2), 0);
    for (uint32_t number : old)
        if (number != 0)
            index_[Slot(entries_[number - 1].key)] = number;
}

void trealizetable::AddLine(const std::string& line)
{
    const size_t comma = line.find(',');
    // The key is the text before the first comma. A line without a comma is all key and adds 0
    // minutes, yet it still becomes an entry.
    const std::string_view key(line.data(), comma == std::string::npos ? line.size() : comma);
    int64_t minutes = 0;
    if (comma != std::string::npos) {
        const size_t end = line.find('\x01', comma + 1);
        number_.assign(line, comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1);
        int32_t parsed = 0;
        if (ParseIntegerText(number_, parsed) && parsed > 0)
            minutes = parsed;
    }
    total_ += minutes;
    if (merged_) {
        // On the first merged line the index is empty, so this check also gives it its first 64
        // slots before Slot is called.
        if ((entries_.size() + 1) * 2 > index_.size())
            Grow();
        const size_t slot = Slot(key);
        if (index_[slot] != 0) {
            tentry& entry = entries_[index_[slot] - 1];
            entry.minutes += minutes;
            entry.order = next_++;
            return;
        }
        // The index stores the number of the entry pushed below plus 1, because 0 marks a free
        // slot.
        index_[slot] = static_cast<uint32_t>(entries_.size() + 1);
    }
    // The key still points into the caller's line, so it is copied into the table's own store.
    entries_.push_back(tentry{Keep(key.data(), key.size()), minutes, next_++});
}

std::vector<trealizerow> trealizetable::Rank() const
{
    std::vector<trealizerow> rows;
    // Example: entries of 30, 10 and 0 minutes make a total of 40. The ranked rows are 30 (0.75)
    // and 10 (0.25); the entry with 0 minutes is no candidate.
    if (total_ <= 0)
        return rows;
    // Only the best few are ordered: the candidates are the entries with minutes, and the order
    // (most minutes, then gathered first) is total, so the partial sort gives the one answer.
    std::vector<const tentry*> candidates;
    for (const tentry& entry : entries_)
        if (entry.minutes > 0)
            candidates.push_back(&entry);
    const size_t count = std::min<size_t>(candidates.size(), RealizeRowLimit);
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count), candidates.end(),
                      [](const tentry* a, const tentry* b) {
                          return a->minutes != b->minutes ? a->minutes > b->minutes : a->order < b->order;
                      });
    for (size_t i = 0; i < count; ++i) {
        trealizerow row;
        row.name = RealizeName(std::string(candidates[i]->key));
        row.minutes = candidates[i]->minutes;
        row.rate = static_cast<double>(row.minutes) / static_cast<double>(total_);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RealizeRateText(double rate)
{
    char text[64];
    // A rate of 0.125 gives "12.5%".
    std::snprintf(text, sizeof text, "%.1f%%", rate * 100.0);
    return text;
}

namespace {

// Hours and minutes (none below zero) through a format taking the two as long long.
std::string HoursMinutes(const char* format, int64_t minutes)
{
    // Negative counts show as zero. 187 minutes gives "3:07", and in the width format "  3: 7".
    if (minutes < 0)
        minutes = 0;
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    return text;
}

}  // namespace

std::string RealizeTimeText(int64_t minutes)
{
    return HoursMinutes("%lld:%02lld", minutes);
}

std::string RealizeTimeWidthText(int64_t minutes)
{
    return HoursMinutes("%3lld:%2lld", minutes);
}

namespace {

double Share(double rate, double growth)
{
    // A NaN fails both comparisons and gives 0. Example: rate 0.5 and growth 1 give shade 16 and
    // length 80.
    if (!(rate >= 0 && rate <= 1) || !(growth >= 0 && growth <= 1))
        return 0;
    return rate * growth;
}

}  // namespace

int RealizeBarShade(double rate, double growth)
{
    return static_cast<int>(std::lround(Share(rate, growth) * 32));
}

int RealizeBarLength(double rate, double growth)
{
    return static_cast<int>(std::lround(Share(rate, growth) * 160));
}

bool IsLocalFolderPath(const std::string& path)
{
    if (path.size() < 3)
        return false;
    const char drive = path[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) || path[1] != ':')
        return false;
    if (path[2] != '\\' && path[2] != '/')
        return false;
    // "C:\" alone passes, because nothing follows the separator.
    const std::string rest = path.substr(3);
    return rest.empty() || IsSafeRelativePath(rest);
}

std::vector<trealizehost> RealizeHosts(const std::vector<std::string>& lines)
{
    auto split = [](const std::string& line, std::string& key, std::string& value) {
        const size_t mark = line.find('\x01');
        key = line.substr(0, mark);
        value = mark == std::string::npos ? std::string() : line.substr(mark + 1);
    };
    auto endswith = [](const std::string& text, const char* suffix) {
        const size_t n = std::char_traits<char>::length(suffix);
        return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
    };
    // The ".hwnd" of each identifier (the first line of a key counts, as the table reads it).
    std::unordered_map<std::string, std::string> windows;
    std::string key, value;
    for (const std::string& line : lines) {
        split(line, key, value);
        if (endswith(key, ".hwnd"))
            windows.emplace(key.substr(0, key.size() - 5), value);
    }
    std::vector<trealizehost> hosts;
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> seenkeys;
    for (const std::string& line : lines) {
        split(line, key, value);
        // The key is recorded as seen before the path is checked, so a repeated key is skipped
        // even when its first value was rejected.
        if (!endswith(key, ".path") || !seenkeys.insert(key).second || !IsLocalFolderPath(value))
            continue;
        std::string folder = value;
        // IsLocalFolderPath ensures at least three characters, so back() is safe. The added
        // separator makes "C:\a" and "C:\a\" the same folder for the check that follows.
        if (folder.back() != '\\' && folder.back() != '/')
            folder += '\\';
        if (!seen.insert(LowerText(folder)).second)
            continue;
        trealizehost host;
        host.id = key.substr(0, key.size() - 5);
        host.folder = std::move(folder);
        const auto window = windows.find(host.id);
        if (window != windows.end())
            host.hwnd = window->second;
        hosts.push_back(std::move(host));
    }
    return hosts;
}
