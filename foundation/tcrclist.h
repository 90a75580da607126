#pragma once
#include <cstdint>
#include <string>

#include "foundation/tstringlistex.h"

class TStream;

// Checksums of files and streams. They detect changes only; they guard nothing.
//
// CRC-16: reflected polynomial 0x8408, initial value 0xFFFF, no final XOR (the MCRF4XX kind);
// text form four upper-case hexadecimal digits. CRC-32: the standard reflected CRC-32; text form
// eight upper-case digits. (crc16.h holds the one-shot CRC-16 of a text; the update here reads
// files in blocks.)

constexpr uint16_t kCrc16Initial = 0xFFFF;
uint16_t Crc16Update(uint16_t crc, const void* data, size_t size);
// The running register (before the final complement): start with 0xFFFFFFFF, complement at the end.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);
std::string Crc16Hex(uint16_t crc);
std::string Crc32Hex(uint32_t crc);

// The CRC-16 text of the stream's bytes from its start to its end.
std::string StreamCrc16Text(TStream& stream);
// The CRC-16 text of a file's bytes; "" when the file cannot be opened or read.
std::string FileCrc16Text(const std::string& path);

// Checksum and size of each file of a list, as sorted lines "name,crc,size".
class tcrclist {
public:
    tcrclist() = default;
    virtual ~tcrclist() = default;

    // Computes every file of FileList in order (files that cannot be opened or read are left out)
    // and replaces ResultList by their lines, sorted without regard to letter case.
    void Run();

    tstringlistex FileList;
    tstringlistex ResultList;
    bool UseCrc32 = false;

    // The last file computed.
    const std::string& CurrentPath() const { return current_path_; }
    uint16_t Crc16() const { return crc16_; }
    uint32_t Crc32() const { return crc32_; }
    const std::string& CrcText() const { return crc_text_; }
    int64_t FileSize() const { return file_size_; }

private:
    bool ComputeFile(const std::string& path);

    std::string current_path_;
    uint16_t crc16_ = kCrc16Initial;
    uint32_t crc32_ = 0;
    std::string crc_text_;
    int64_t file_size_ = 0;
};
