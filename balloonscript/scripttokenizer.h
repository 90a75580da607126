#pragma once
#include <cstddef>
#include <string>

// Reading a balloon script: tokens and tag arguments. `position` counts the bytes already
// consumed (the next byte read is script[position]); nothing reads past the end of the script.

// The next token: "\e" at the end of the text; a double-byte character; a tag of two, three
// ("\_x") or four ("\__x") bytes; or one byte. A backslash before a double-byte character is
// dropped.
std::string ReadScriptToken(const std::string& script, size_t& position);

// The byte after a tag, consumed; empty (and nothing consumed) at the end, before a lead byte or
// before a backslash.
std::string ReadCharArgument(const std::string& script, size_t& position);

// "[...]" after a tag, with "\]" and "\\" unescaped and "\_u[0xhhhh]" kept whole. No "[" gives
// an empty argument and consumes nothing; a missing "]" gives an empty argument and leaves the
// position at the end of the text.
std::string ReadBracketArgument(const std::string& script, size_t& position);

// The decimal value of an argument, or `fallback` when it is not a whole number.
int ArgumentNumber(const std::string& text, int fallback);
