/*
 * Parses, compares and rewrites an update file list held as raw bytes. ForEachLine cuts the bytes
 * into lines, and Field takes the 0x01-separated fields of each line; ParseUpdateList and
 * RecordUpdateLine build on both. FilesToFetch compares two parsed lists through a hash table, and
 * the name helpers pick the name a download is saved under.
 */
#include "host/ghosts/updatelist.h"

#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/leadbyte.h"

namespace {

std::string Field(const std::string& text, size_t& from)
{
    // Without a separator the rest of the line becomes the field and `from` moves to the end, so
    // any later call returns an empty string.
    const size_t end = text.find('\x01', from);
    std::string out = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? text.size() : end + 1;
    return out;
}

template <class Each>
void ForEachLine(const std::string& bytes, Each each)
{
    size_t p = 0;
    while (p < bytes.size()) {
        // Text after the last line end still forms a line, but an end at the very end of the bytes
        // adds no empty line.
        size_t q = bytes.find_first_of("\r\n", p);
        if (q == std::string::npos)
            q = bytes.size();
        each(bytes.substr(p, q - p));
        // A CR followed directly by LF counts as one end, so "a\r\nb" gives two lines, while
        // "a\n\nb" gives an empty line between them.
        if (q < bytes.size() && bytes[q] == '\r' && q + 1 < bytes.size() && bytes[q + 1] == '\n')
            ++q;
        p = q + 1;
    }
}

}  // namespace

std::vector<tupdateline> ParseUpdateList(const std::string& bytes)
{
    std::vector<tupdateline> lines;
    ForEachLine(bytes, [&](const std::string& text) {
        size_t from = 0;
        tupdateline line;
        line.path = Field(text, from);
        line.md5 = Field(text, from);
        line.text = text;
        // Empty lines, and lines that start with 0x01, have no path and are dropped.
        if (!line.path.empty())
            lines.push_back(std::move(line));
    });
    return lines;
}

std::vector<tupdateline> FilesToFetch(const std::vector<tupdateline>& fresh, const std::vector<tupdateline>& previous)
{
    // The previous lines by path and MD5 text, in one open-addressed table of their indexes and
    // hashes: one allocation for the whole list, small enough to stay an ordinary heap block
    // (8 bytes a slot), and a string is compared only when the hashes agree.
    struct tslot {
        uint32_t hash = 0;
        uint32_t line = 0;  // the index in `previous` and 1; 0 for an empty slot
    };
    const auto hashof = [](const tupdateline& line) {
        const size_t path = std::hash<std::string_view>{}(line.path);
        const size_t both = path ^ (std::hash<std::string_view>{}(line.md5) + size_t(0x9e3779b9) + (path << 6) + (path >> 2));
        return static_cast<uint32_t>(both ^ (both >> 16) ^ (sizeof both > 4 ? both >> 32 : 0));
    };
    // The table size is a power of two, at least 16 and at least twice the list: 20 previous lines
    // give 64 slots. At most half the slots fill, so every probe reaches an empty slot.
    size_t capacity = 16;
    while (capacity < previous.size() * 2)
        capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<tslot> table(capacity);
    for (size_t i = 0; i < previous.size(); ++i) {
        const uint32_t hash = hashof(previous[i]);
        size_t at = hash & mask;
        // Linear probing; duplicate lines each take their own slot.
        while (table[at].line != 0)
            at = (at + 1) & mask;
        table[at] = {hash, static_cast<uint32_t>(i + 1)};
    }
    const auto known = [&](const tupdateline& line) {
        const uint32_t hash = hashof(line);
        for (size_t at = hash & mask; table[at].line != 0; at = (at + 1) & mask) {
            const tupdateline& seen = previous[table[at].line - 1];
            // The hash comparison only saves string comparisons; a match still needs both the path
            // and the MD5 to be equal.
            if (table[at].hash == hash && seen.path == line.path && seen.md5 == line.md5)
                return true;
        }
        return false;
    };
    std::vector<tupdateline> out;
    for (const tupdateline& line : fresh)
        if (!known(line))
            out.push_back(line);
    return out;
}

std::string RecordUpdateLine(const std::string& bytes, const tupdateline& line)
{
    std::string out;
    out.reserve(bytes.size() + line.text.size() + 2);
    ForEachLine(bytes, [&](const std::string& text) {
        size_t from = 0;
        // Empty lines and every line with the recorded path are dropped; the rest keep their order
        // and get CR LF ends.
        if (text.empty() || Field(text, from) == line.path)
            return;
        out += text + "\r\n";
    });
    out += line.text + "\r\n";
    return out;
}

std::string TemporaryUpdateName(const std::string& path)
{
    if (path.empty())
        return "2";
    // The start of the last character.
    size_t last = 0;
    for (size_t i = 0; i < path.size();) {
        last = i;
        i += IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size() ? 2 : 1;
    }
    // For "data1" the last character starts at 4, giving "data2"; a lead byte and its trail byte
    // are replaced as one character.
    const std::string name = path.substr(0, last) + "2";
    return name == path ? path + "~" : name;
}

std::string FreeTemporaryUpdateName(const std::string& path, const std::function<bool(const std::string&)>& taken)
{
    std::string name = TemporaryUpdateName(path);
    // After the first name, the tries run path~, then path~2~, up to path~1000~; if that one is
    // taken too, the result is empty.
    for (int n = 1; taken(name); ++n) {
        if (n > 1000)
            return std::string();
        name = path + "~" + (n == 1 ? std::string() : std::to_string(n) + "~");
    }
    return name;
}

std::string UpdateListLine(const std::string& path, const std::string& md5)
{
    // The closing 0x01 ends the MD5 field, so Field reads the MD5 without the line end.
    return path + '\x01' + md5 + '\x01';
}
