#pragma once
#include <cstdint>
#include <string>

// The Japanese text codes: detection, and conversion between JIS (ISO-2022-JP), EUC-JP and
// Shift_JIS. Pure functions of their input. Text from other programs reaches them, so every walk
// stays inside the text: a sequence cut short by the end, or one whose second byte cannot belong
// to it, is dropped (its first byte only; the walk goes on at the next byte) and never read past.

enum TextCode : int {
    TextCodeNone = 0,       // no multi-byte evidence (plain ASCII, or undecided)
    TextCodeBinary = 1,     // not text: a byte 0x00-0x07 or 0xFF
    TextCodeJis = 2,        // two-byte mode entered with ESC "$B"
    TextCodeOldJis = 3,     // two-byte mode entered with ESC "$@"
    TextCodeEuc = 4,
    TextCodeSjis = 5,
    TextCodeEucOrSjis = 6,  // EUC-JP or Shift_JIS, not decided
};

int DetectTextCode(const std::string& text);
// Detects the text's code and converts it to the target (2, 4 or 5). Undecided, plain and binary
// texts, texts already in the target and other targets come back unchanged.
std::string ConvertTextCode(const std::string& text, int target);

// "ISO-2022-JP" and "EUC-JP" become Shift_JIS, "UTF-8" the given code page (0 = the system's ANSI
// code page); names compare without case; any other name leaves the text as it is.
std::string DecodeCharset(const std::string& text, const std::string& charset, unsigned code_page);
// Whether DecodeCharset converts texts of the charset; for any other it gives the text unchanged.
bool CharsetIsDecoded(const std::string& charset);
// "japan" 932, "korea" 949, "usa" 437 (without case), anything else 0.
unsigned CodePageOfLocale(const std::string& word);

struct BytePair {
    uint8_t first;
    uint8_t second;
    bool operator==(const BytePair& o) const { return first == o.first && second == o.second; }
};
// The JIS X 0208 row and cell bytes (0x21-0x7E) of a character to its Shift_JIS bytes and back.
BytePair JisPairToSjis(uint8_t row, uint8_t cell);
BytePair SjisPairToJis(uint8_t lead, uint8_t trail);
// The JIS X 0208 pair of a half-width katakana byte 0xA1-0xDF (its full-width counterpart).
BytePair HalfWidthKanaToJis(uint8_t kana);

std::string JisToSjis(const std::string& text);
std::string JisToEuc(const std::string& text);
std::string EucToSjis(const std::string& text);
std::string EucToJis(const std::string& text);
std::string SjisToJis(const std::string& text);
std::string SjisToEuc(const std::string& text);
