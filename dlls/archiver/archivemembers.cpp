/*
 * Checks archive members before extraction and matches their names. CheckMembers returns the first
 * refusal as text, empty when every member passes. MemberWanted compares names ignoring ASCII case
 * and slash direction while keeping double-byte characters intact. LhaMemberPath rebuilds a
 * member's folder and name from a raw LHA header.
 */
#include "dlls/archiver/archivemembers.h"

#include "foundation/leadbyte.h"
#include "foundation/safepath.h"

std::string CheckMembers(const std::vector<ArchiveMember>& members, const ExtractionLimits& limits)
{
    if (members.size() > limits.max_members)
        return "too many members";
    uint64_t total = 0;
    for (const ArchiveMember& m : members) {
        if (!IsSafeRelativePath(m.name))
            return "refused name: " + m.name;
        if (m.link)
            return "link refused: " + m.name;
        if (m.device)
            return "device refused: " + m.name;
        if (m.encrypted)
            return "encrypted member refused: " + m.name;
        if (m.unsupported)
            return "unsupported method: " + m.name;
        // Total never exceeds max_total_size, so the subtraction cannot wrap: with limit 100,
        // total 70 and size 40, 40 > 30 refuses.
        if (m.size > limits.max_total_size - total)
            return "archive unpacks too large";
        total += m.size;
    }
    return std::string();
}

namespace {

bool SameMemberName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        // A lead byte and its trail byte must match exactly; the trail byte is neither folded nor
        // taken as a separator.
        if (IsLeadByte(x)) {
            if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        const bool sep_x = x == '\\' || x == '/';
        const bool sep_y = y == '\\' || y == '/';
        // Backslash and slash count as the same separator.
        if (sep_x || sep_y) {
            if (sep_x != sep_y)
                return false;
            continue;
        }
        auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
        if (fold(x) != fold(y))
            return false;
    }
    return true;
}

uint16_t Le16(const uint8_t* p)
{
    // Reads two bytes as a little-endian 16-bit value.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Double-byte aware: a trail byte 0x5C is not a separator.
bool EndsWithSeparator(const std::string& s)
{
    bool separator = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // A lead byte takes its trail byte with it, so only a separator outside a pair ends the
        // string.
        if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            ++i;
            separator = false;
        } else {
            separator = s[i] == '\\' || s[i] == '/';
        }
    }
    return separator;
}

}  // namespace

bool MemberWanted(const std::string& name, const std::vector<std::string>& wanted)
{
    // An empty list wants every member.
    if (wanted.empty())
        return true;
    for (const std::string& w : wanted)
        if (SameMemberName(name, w))
            return true;
    return false;
}

bool LhaMemberPath(const uint8_t* raw, size_t size, std::string& path)
{
    if (size < 22)
        return false;
    // Byte 20 holds the header level; levels 0 and 1 keep the name length at 21 and the name from
    // 22.
    const uint8_t level = raw[20];
    std::string name;
    std::string folder;
    size_t ext = 0;          // where the extended headers start
    size_t next_size = 0;    // the size of the first one (0: none)
    if (level == 0 || level == 1) {
        const size_t name_length = raw[21];
        if (22 + name_length > size)
            return false;
        name.assign(reinterpret_cast<const char*>(raw + 22), name_length);
        if (level == 1) {
            // Byte 0 gives the level-1 base header size; the two bytes before its end hold the
            // first extended header's size, and five bytes must fit after the name.
            const size_t base = size_t(raw[0]) + 2;
            if (base < 22 + name_length + 5 || base > size)
                return false;
            next_size = Le16(raw + base - 2);
            ext = base;
        }
    } else if (level == 2) {
        if (size < 26)
            return false;
        next_size = Le16(raw + 24);
        ext = 26;
    } else {
        return false;
    }
    // Each extended header is a type byte, data, and the next header's size in its last two bytes;
    // size 8 at offset 26 gives 5 data bytes and continues at 34. Requiring at least 3 bytes moves
    // ext forward each time, so the loop ends.
    while (next_size != 0) {
        if (next_size < 3 || ext + next_size > size)
            return false;
        const uint8_t type = raw[ext];
        const char* data = reinterpret_cast<const char*>(raw + ext + 1);
        const size_t data_size = next_size - 3;
        if (type == 0x01) {
            name.assign(data, data_size);
        } else if (type == 0x02) {
            folder.assign(data, data_size);
        }
        const size_t following = Le16(raw + ext + next_size - 2);
        ext += next_size;
        next_size = following;
    }
    // Folders in the directory header are separated by 0xFF, which is never part of a
    // double-byte character.
    for (char& c : folder)
        if (static_cast<unsigned char>(c) == 0xFF)
            c = '\\';
    // Folder "docs" and name "a.txt" join as "docs\a.txt"; a folder already ending in a separator
    // gets none added.
    if (folder.empty()) {
        path = name;
    } else if (name.empty()) {
        path = folder;
    } else {
        path = folder;
        if (!EndsWithSeparator(path))
            path += '\\';
        path += name;
    }
    return true;
}
