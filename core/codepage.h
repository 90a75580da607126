#pragma once
#include <string>

// The system's conversion between UTF-16 and a multi-byte code page: the one place where text
// conversion needs the operating system. Code page 0 is the system's ANSI code page.
//
// On Windows these are MultiByteToWideChar and WideCharToMultiByte with default flags (a character
// the code page lacks becomes its default character). The native build has no code-page tables and
// treats every code page as Latin-1 (bytes and units 0-255 map one to one, other units become "?"),
// which is enough for the code that only passes text through.
std::string WideToCodePage(const char16_t* units, size_t count, unsigned code_page);
std::u16string CodePageToWide(const std::string& text, unsigned code_page);
