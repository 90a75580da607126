// Enciphered dictionary lines: "!VANE0000" followed by the Base64 form of the
// plain line, each byte combined with one fixed byte. This only keeps
// dictionary text from being read at a glance; it protects nothing.
#pragma once

#include <string>

// The byte every plain byte is combined with (exclusive or). Files written
// with another value read back as unreadable text, so it never changes.
constexpr unsigned char kLineConstant = 0xA5;

bool IsEncipheredLine(const std::string& line);
std::string EncipherLine(const std::string& plain);
std::string DecipherLine(const std::string& line);

// Standard Base64 (RFC 4648, no line breaks).
std::string EncodeBase64(const std::string& bytes);
// Lenient decoding: groups of four, characters after the last full group
// ignored; "=" counts as 0 and is counted, a foreign character counts as 0
// and is not; as many bytes as "=" were counted are dropped at the end.
std::string DecodeBase64(const std::string& text);
