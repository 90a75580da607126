// The running hosts as the shared memory "Sakura" lists them. The block is
// written by other programs, so it is read with every bound checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Main-window handle (as a number) to the host's name, ordered by handle.
using TSakuraHostList = std::map<uintptr_t, std::string>;

// Reads the hosts from a mapped block of mappedSize bytes: a little-endian
// 32-bit total size at byte 0, then lines "identifier.key" 0x01 value CR LF.
// The size is clamped to the mapping; a size below 4 gives no text.
void ParseSakuraHosts(const unsigned char* block, size_t mappedSize, TSakuraHostList& out);
