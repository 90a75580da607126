/*
 * Computes CRC-16 and CRC-32 checksums over streams, single files and lists of files, using
 * byte-at-a-time lookup tables built at compile time. tcrclist::Run passes each path of FileList
 * to ComputeFile. ComputeFile reads the file in 64 KiB blocks and, on success, stores the result
 * in the object's fields. Run turns each stored result into a "name,crc,size" line, sorts the
 * lines without regard to case, and puts them in ResultList. FileCrc16Text reuses this same path
 * for one file.
 */
#include "foundation/tcrclist.h"

#include <array>
#include <cstdio>
#include <memory>

#include "core/stream.h"
#include "foundation/texthelpers.h"

namespace {

constexpr size_t kBlockSize = 65536;

template <typename T, T Polynomial>
constexpr std::array<T, 256> ReflectedTable()
{
    // Entry i is the register after byte i is shifted through eight rounds, with the polynomial
    // XORed in whenever a set low bit drops out; entry 0 stays 0.
    std::array<T, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        T v = static_cast<T>(i);
        for (int round = 0; round < 8; ++round)
            v = (v & 1) ? static_cast<T>((v >> 1) ^ Polynomial) : static_cast<T>(v >> 1);
        table[i] = v;
    }
    return table;
}

constexpr auto kCrc16Table = ReflectedTable<uint16_t, 0x8408>();
constexpr auto kCrc32Table = ReflectedTable<uint32_t, 0xEDB88320u>();

std::string HexDigits(uint32_t value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    // Fills from the right with the low nibble, so short values get leading zeros and digits
    // beyond the width are cut off: HexDigits(0x1A, 4) gives "001A".
    std::string s(static_cast<size_t>(digits), '0');
    for (int k = digits - 1; k >= 0; --k, value >>= 4)
        s[static_cast<size_t>(k)] = hex[value & 15];
    return s;
}

int CompareWithoutCase(const std::string& a, const std::string& b)
{
    const int c = LowerText(a).compare(LowerText(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

uint16_t Crc16Update(uint16_t crc, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>(kCrc16Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        crc = kCrc32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::string Crc16Hex(uint16_t crc)
{
    return HexDigits(crc, 4);
}

std::string Crc32Hex(uint32_t crc)
{
    return HexDigits(crc, 8);
}

std::string StreamCrc16Text(TStream& stream)
{
    // Rewinds first, so the result covers the whole stream whatever its position was; the position
    // is left at the end.
    stream.SetPosition(0);
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    uint16_t crc = kCrc16Initial;
    size_t n;
    while ((n = stream.Read(block.get(), kBlockSize)) > 0)
        crc = Crc16Update(crc, block.get(), n);
    return Crc16Hex(crc);
}

std::string FileCrc16Text(const std::string& path)
{
    // Computed here rather than read back from a result line: a file name may hold a comma.
    tcrclist list;
    list.FileList.Add(path);
    list.Run();
    // CrcText belongs to the last file computed; an empty ResultList means that file was left out.
    return list.ResultList.Count() > 0 ? list.CrcText() : std::string();
}

bool tcrclist::ComputeFile(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    uint16_t crc16 = kCrc16Initial;
    uint32_t crc32 = 0xFFFFFFFFu;
    int64_t size = 0;
    size_t n;
    while ((n = std::fread(block.get(), 1, kBlockSize, file.get())) > 0) {
        // Only the chosen register moves. The other keeps its start value, so with UseCrc32 false
        // Crc32() reads 0 after the final complement.
        if (UseCrc32)
            crc32 = Crc32Update(crc32, block.get(), n);
        else
            crc16 = Crc16Update(crc16, block.get(), n);
        size += static_cast<int64_t>(n);
    }
    // A read error drops the file. The fields below are set only on success, so after a failure
    // they still describe the previous file.
    if (std::ferror(file.get()))
        return false;
    current_path_ = path;
    crc16_ = crc16;
    crc32_ = ~crc32;
    crc_text_ = UseCrc32 ? Crc32Hex(crc32_) : Crc16Hex(crc16_);
    file_size_ = size;
    return true;
}

void tcrclist::Run()
{
    tstringlistex lines;
    for (int32_t k = 0; k < FileList.Count(); ++k) {
        const std::string path = FileList.Get(k);
        if (ComputeFile(path))
            lines.Add(ExtractFileName(path) + "," + crc_text_ + "," + std::to_string(file_size_));
    }
    lines.SortByCompare(CompareWithoutCase);
    ResultList.Assign(lines);
}
