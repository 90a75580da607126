#pragma once
#include <string>

// UTF-8 and UTF-16 text, the host's code page, and the character escape "\_u[0x" + four
// hexadecimal digits + "]" that carries one UTF-16 unit through byte text.
//
// UTF-16 text is a std::u16string; the operations that take a buffer from outside read it as
// little-endian units and ignore a last odd byte. A leading unit whose two bytes are both 0xFE or
// 0xFF (a byte-order mark) is skipped on the way out of UTF-16.
//
// UTF-8 decoding: one- to three-byte forms give their unit; the two- and three-byte forms of
// "\" (C2 A5) and "~" (E2 80 BE) give those ASCII characters (they stand for the yen sign and the
// overline of Japanese fonts); surrogate units written one by one as three-byte forms decode
// (Utf16ToUtf8 writes them so). Everything else gives nothing: a byte that starts no valid form
// (a stray continuation byte, a lead without its continuation bytes, an overlong form, a four-byte
// form) is dropped alone and the walk goes on at the next byte, so no valid character is lost
// after a bad one.

std::u16string Utf8ToUtf16NoBom(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
std::string Utf16ToUtf8(const void* buffer, size_t length_in_bytes);
// Through the system's conversion of the code page (0 = the system's ANSI code page).
std::string Utf16ToCodePage(const std::u16string& text, unsigned code_page);
std::string Utf16ToCodePage(const void* buffer, size_t length_in_bytes, unsigned code_page);
std::u16string CodePageToUtf16(const std::string& text, unsigned code_page);
// A UTF-8 byte-order mark at the start disappears.
std::string Utf8ToCodePage(const std::string& text, unsigned code_page);
std::string CodePageToUtf8(const std::string& text, unsigned code_page);

// "\_u[0x" + the unit as four upper-case hexadecimal digits + "]".
std::string CharacterEscape(char16_t unit);
// True when the 11 bytes at `pos` are a whole escape (digits of either case); gives its unit.
bool ReadCharacterEscape(const std::string& text, size_t pos, char16_t* unit);
// ASCII stays; every other character of the UTF-8 text becomes its escape.
std::string Utf8ToEscapedText(const std::string& text);
// The text in the code page with escapes among it: the code page's characters and the escaped
// units, in order. Anything that is not a whole escape is taken as text.
std::u16string EscapedTextToUtf16(const std::string& text, unsigned code_page);
std::string EscapedTextToUtf8(const std::string& text, unsigned code_page);
