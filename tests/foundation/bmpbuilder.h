#pragma once
// Builds BMP file images of every header kind for the tests, including ones that lie.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

inline void PutLE(std::string& s, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

struct BmpRecipe {
    int header_size = 40;             // 40 or 12 (or anything, to test refusal)
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bitcount = 24;
    uint32_t compression = 0;
    uint32_t clrused = 0;             // header field
    std::vector<uint32_t> masks;      // written after the header when not empty
    std::vector<uint32_t> table;      // 0x00RRGGBB entries, written as 4 (or 3 for core) bytes
    std::string gap;                  // bytes between table and rows
    std::string bits;                 // the rows as stored
    int64_t file_size = -1;           // -1: the true size
    int64_t bits_offset = -1;         // -1: the true offset
    char type0 = 'B', type1 = 'M';
};

inline std::string MakeBmp(const BmpRecipe& s)
{
    std::string body;
    PutLE(body, uint32_t(s.header_size), 4);
    if (s.header_size == 12) {
        PutLE(body, uint16_t(s.width), 2);
        PutLE(body, uint16_t(s.height), 2);
        PutLE(body, 1, 2);
        PutLE(body, s.bitcount, 2);
    } else {
        PutLE(body, uint32_t(s.width), 4);
        PutLE(body, uint32_t(s.height), 4);
        PutLE(body, 1, 2);
        PutLE(body, s.bitcount, 2);
        PutLE(body, s.compression, 4);
        PutLE(body, 0, 4);
        PutLE(body, 0, 4);
        PutLE(body, 0, 4);
        PutLE(body, s.clrused, 4);
        PutLE(body, 0, 4);
        while (int(body.size()) < s.header_size)
            body.push_back(0);
    }
    for (uint32_t m : s.masks)
        PutLE(body, m, 4);
    for (uint32_t c : s.table) {
        body.push_back(char(c & 0xFF));
        body.push_back(char((c >> 8) & 0xFF));
        body.push_back(char((c >> 16) & 0xFF));
        if (s.header_size != 12)
            body.push_back(0);
    }
    body += s.gap;
    const size_t offset = 14 + body.size();
    body += s.bits;
    std::string out;
    out.push_back(s.type0);
    out.push_back(s.type1);
    PutLE(out, s.file_size < 0 ? 14 + body.size() : uint64_t(s.file_size), 4);
    PutLE(out, 0, 4);
    PutLE(out, s.bits_offset < 0 ? offset : uint64_t(s.bits_offset), 4);
    return out + body;
}

// Rows of a 24-bit picture from 0x00RRGGBB values given top row first, stored bottom-up.
inline std::string Rows24(const std::vector<std::vector<uint32_t>>& top_first)
{
    std::string bits;
    for (size_t r = top_first.size(); r-- > 0;) {
        const auto& row = top_first[r];
        size_t n = 0;
        for (uint32_t c : row) {
            bits.push_back(char(c & 0xFF));
            bits.push_back(char((c >> 8) & 0xFF));
            bits.push_back(char((c >> 16) & 0xFF));
            n += 3;
        }
        while (n % 4) {
            bits.push_back(0);
            ++n;
        }
    }
    return bits;
}

}  // namespace testing_support
