#pragma once
#include <cstdint>
#include <string>

// The byte transforms of the scrambled data-file forms. Each is its own inverse (an XOR with a
// keystream), so the same call scrambles and unscrambles.
namespace datafilescramble {

// Key material fixed in the program (the same in every program that reads these files).
extern const std::string FirstKeyWord;   // two double-byte characters, used by the ".det" form
extern const std::string SecondKeyWord;  // three double-byte characters, ".thl", ".dft", ".det"
constexpr uint32_t DdtFactor = 3;
constexpr uint32_t DatFactor = 7;

// Byte i XOR key byte (i mod key length); an empty key leaves the data as it is.
void XorWithKey(std::string& data, const std::string& key);
// `text` XOR `key_text` repeated over it, cut at the first zero byte.
std::string DeriveKey(const std::string& text, const std::string& key_text);
// The name keys of the ".dft" and ".thl" forms, from the file name (folder dropped, lower case).
std::string DftKeyFor(const std::string& path);
std::string ThlKeyFor(const std::string& path);
// The legacy forms: every byte XOR the next value below 256 of a generator seeded with the
// data's length times the form's factor.
void LegacyScramble(std::string& data, uint32_t factor);
// The ".det" keystream: depends only on the number, the data's length and the key text.
void RandomMix(std::string& data, int32_t number, const std::string& key);
// The MD5 text of a text; throws Exception when no MD5 is to be had, since a key made without it
// would silently scramble with the wrong key.
std::string CheckedMd5Text(const std::string& text);

}  // namespace datafilescramble
