#include "foundation/crc16.h"

#include <array>
#include <cstdio>

namespace {

std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

}  // namespace

uint16_t Crc16Of(const void* bytes, size_t size)
{
    static const std::array<uint16_t, 256> table = MakeTable();
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>(table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

std::string Crc16Text(const std::string& bytes)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(Crc16Of(bytes.data(), bytes.size())));
    return text;
}
