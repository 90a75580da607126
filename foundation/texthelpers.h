#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/tstringlistex.h"

// Byte-string helpers of the host. Positions are counted from 1 (0 = not found). Walks that are
// "double-byte aware" step over a lead byte and its trail byte together (IsLeadByte), so a trail
// byte is never taken for an ASCII character.

std::string LeftBytes(const std::string& text, int n);
std::string RightBytes(const std::string& text, int n);
std::string ReverseText(const std::string& text);
std::string BeforeFirstBlank(const std::string& text);
std::string AfterFirstBlank(const std::string& text);
std::string BeforeFirstColon(const std::string& text);
std::string AfterFirstComma(const std::string& text);
std::string BeforeFirstComma(const std::string& text);
std::string SecondCommaField(const std::string& text);
std::string TextInBrackets(const std::string& text);
int LastPos(const std::string& pattern, const std::string& text);
std::string AfterLastColon(const std::string& text, const std::string& fallback);
std::string BeforeLastColon(const std::string& text);
int PosFrom(const std::string& pattern, const std::string& text, int start);
int PosIgnoreCase(const std::string& pattern, const std::string& text);
// ASCII letters lowered, double-byte characters left whole.
std::string LowerText(const std::string& text);
// Whether the text begins, or ends, with the given bytes (compared as they are).
bool StartsWith(std::string_view text, std::string_view head);
bool EndsWith(std::string_view text, std::string_view tail);

// Replaces every occurrence outside "[...]" (the bracket rule keeps the arguments of script tags);
// with the pattern CR LF the rule is off. Replacements are never searched again.
std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);
// Replaces every occurrence with no bracket rule: for file names, mutex names and other
// non-script text.
std::string ReplaceAllPlain(const std::string& text, const std::string& pattern, const std::string& replacement);
bool ReplaceFirst(std::string& text, const std::string& pattern, const std::string& replacement);
std::string DeleteAll(const std::string& text, const std::string& pattern);
bool HasDbcsChar(const std::string& text);

std::string UrlHost(const std::string& url);
std::string UrlPath(const std::string& url);
int CornerFromName(const std::string& name);
struct TextPoint { int x, y; };
struct TextRect { int left, top, right, bottom; };
bool PointInsideRect(TextPoint point, TextRect rect);
inline int BoolToInt(int flag) { return flag != 0 ? 1 : 0; }

// File names.
std::string ExtractFolder(const std::string& path);    // with its trailing "\" ("" when none)
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);   // with its "." ("" when none)
std::string BareFileName(const std::string& path);
std::string InsertBeforeExt(const std::string& path, const std::string& suffix);
std::string SafeFileName(const std::string& name);

// Lists and fields.
std::string JoinList(const tstringlistex& list);
std::string ListToCrlfText(const tstringlistex& list);
void CrlfTextToList(const std::string& text, tstringlistex& list);
int SplitByChar(const std::string& text, char separator, tstringlistex& list);
std::string NthCommaField(const std::string& text, int n);
std::string NthControlAField(const std::string& text, int n);
std::string ThousandsSeparated(const std::string& digits);
std::string TwoDigits(int n);

// Hexadecimal and Base64.
int HexByteValue(const std::string& text);
std::string HexToBlock(const std::string& hex);
std::string HexToText(const std::string& hex);
std::string ByteToHex(uint8_t byte);
std::string WordToHex(uint16_t value);
std::string Base64Encode(const std::string& bytes);
