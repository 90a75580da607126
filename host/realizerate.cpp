/*
 * Turns "key,minutes" lines into a ranked share table and formats its numbers as percentages,
 * clock times and bar sizes. Keys and values may carry a suffix after a \x01 byte, which parsing
 * and display drop. trealizetable gathers lines with AddLine, merging equal keys when merged_ is
 * set, and Rank then picks the largest shares. RealizeHosts separately reads "id.path" and
 * "id.hwnd" lines into a list of distinct local folders.
 */
#include "host/realizerate.h"

#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

int64_t RealizeMinutes(const std::string& value)
{
    int32_t minutes = 0;
    // Only the text before the first \x01 counts: "45\x01x" gives 45, while "0", "-3" or text that
    // does not parse give 0.
    if (!ParseIntegerText(value.substr(0, value.find('\x01')), minutes) || minutes <= 0)
        return 0;
    return minutes;
}

std::string RealizeName(const std::string& key)
{
    return key.substr(0, key.find('\x01'));
}

void trealizetable::AddLine(const std::string& line)
{
    const size_t comma = line.find(',');
    std::string key = line.substr(0, comma);
    // A line without a comma keeps its whole text as key with 0 minutes; total_ counts every
    // line's minutes, merged or not.
    const int64_t minutes = comma == std::string::npos ? 0 : RealizeMinutes(line.substr(comma + 1));
    total_ += minutes;
    if (merged_) {
        const auto found = index_.find(key);
        if (found != index_.end()) {
            tentry& entry = entries_[found->second];
            entry.minutes += minutes;
            // A repeated key takes a fresh order, so on equal minutes it ranks after keys gathered
            // before its latest line.
            entry.order = next_++;
            return;
        }
        index_.emplace(key, entries_.size());
    }
    entries_.push_back(tentry{std::move(key), minutes, next_++});
}

std::vector<trealizerow> trealizetable::Rank() const
{
    std::vector<trealizerow> rows;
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
        // Keys differing only after \x01 stay separate rows with the same name.
        row.name = RealizeName(candidates[i]->key);
        row.minutes = candidates[i]->minutes;
        // Shares are of all gathered minutes: entries of 30 and 10 in a total of 40 give 0.75 and
        // 0.25.
        row.rate = static_cast<double>(row.minutes) / static_cast<double>(total_);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RealizeRateText(double rate)
{
    char text[64];
    // 0.125 gives "12.5%".
    std::snprintf(text, sizeof text, "%.1f%%", rate * 100.0);
    return text;
}

std::string RealizeTimeText(int64_t minutes)
{
    if (minutes < 0)
        minutes = 0;
    char text[64];
    // 125 minutes give "2:05"; negative input shows as "0:00".
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    return text;
}

std::string RealizeTimeWidthText(int64_t minutes)
{
    if (minutes < 0)
        minutes = 0;
    char text[64];
    // Space-padded to fixed widths: 125 minutes give "  2: 5".
    std::snprintf(text, sizeof text, "%3lld:%2lld", static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    return text;
}

namespace {

double Share(double rate, double growth)
{
    // Either factor outside 0..1, NaN included, makes the share 0.
    if (!(rate >= 0 && rate <= 1) || !(growth >= 0 && growth <= 1))
        return 0;
    return rate * growth;
}

}  // namespace

int RealizeBarShade(double rate, double growth)
{
    // Shade 0..32 and bar length 0..160 scale the same share: rate 0.5 and growth 0.5 give 8 and
    // 40.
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
    const std::string rest = path.substr(3);
    // "C:\" alone passes; "C:" is too short, a path without a drive letter fails, and anything
    // after the separator must pass IsSafeRelativePath.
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
        // A repeated .path key is judged by its first line only, even when that line is rejected.
        if (!endswith(key, ".path") || !seenkeys.insert(key).second || !IsLocalFolderPath(value))
            continue;
        std::string folder = value;
        // Appending "\" makes "C:\a" and "C:\a\" the same folder; folders are then compared
        // through LowerText, so ones differing only in letter case are kept once.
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
