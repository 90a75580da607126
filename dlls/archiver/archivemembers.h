#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What an archive holds, gathered before anything is written. An archive is outside input: one
// member that cannot be extracted safely refuses the whole archive, so that a refused archive
// leaves no file behind and a hostile member cannot hide among good ones.

struct ArchiveMember {
    std::string name;           // the relative path as stored (code-page bytes, "\" or "/")
    bool folder = false;        // a folder entry: only created
    uint64_t size = 0;          // the size it unpacks to, as the archive declares it
    bool link = false;          // a symbolic link, junction or other reparse point
    bool device = false;        // a device, pipe or socket entry
    bool encrypted = false;
    bool unsupported = false;   // a compression method this library does not decode
    size_t index = 0;           // the member's position, for the second pass
};

// Caps against archives made to fill the disk or to take ages: a package holds a ghost's
// files, a few thousand at most and some megabytes.
struct ExtractionLimits {
    size_t max_members = 65536;
    uint64_t max_total_size = uint64_t(1) << 30;  // 1 GiB unpacked
};

// Empty when every member may be extracted; otherwise why the archive is refused (the first
// bad member is named).
std::string CheckMembers(const std::vector<ArchiveMember>& members, const ExtractionLimits& limits);

// True when `name` is one of `wanted` (every member when `wanted` is empty). Separators "\" and
// "/" are the same and ASCII letters compare without case, as on the file system; the bytes of
// double-byte characters compare exactly.
bool MemberWanted(const std::string& name, const std::vector<std::string>& wanted);

// The path of an LHA member joined from its raw header bytes (levels 0, 1 and 2): the name
// field, and the directory extended header (0xFF between folders) in front of it; a level-1 or
// level-2 file-name extended header replaces the name field. The bytes are kept as they are
// (no case change, no collapsing of "..") so that the safe-path check sees what the archive
// says. False for a header these rules cannot read (another level, a field running past the
// header).
bool LhaMemberPath(const uint8_t* raw, size_t size, std::string& path);
