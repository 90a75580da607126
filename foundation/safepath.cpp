#include "foundation/safepath.h"

#include <cstddef>
#include <vector>

#include "foundation/leadbyte.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (UpperAscii(a[i]) != b[i])
            return false;
    return i == a.size() && b[i] == '\0';
}

// The file system maps these names to devices in every folder and with any extension
// ("nul.txt" is NUL); trailing blanks before the extension are dropped first ("con .txt").
bool IsDeviceName(const std::string& name)
{
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : devices)
        if (EqualsIgnoreCase(base, d))
            return true;
    if (base.size() == 4) {
        const std::string stem = base.substr(0, 3);
        const unsigned char digit = static_cast<unsigned char>(base[3]);
        // COM0..COM9, LPT0..LPT9 and the superscript digits of code page 1252.
        if ((EqualsIgnoreCase(stem, "COM") || EqualsIgnoreCase(stem, "LPT")) &&
            ((digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3))
            return true;
    }
    return false;
}

// Splits at separators outside double-byte characters; false for a malformed double-byte
// character (a lead byte at the end, or followed by a byte no trail byte can be).
bool SplitComponents(const std::string& path, std::vector<std::string>& parts)
{
    std::string current;
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c)) {
            if (i + 1 >= path.size() || static_cast<unsigned char>(path[i + 1]) < 0x40)
                return false;
            current += path[i];
            current += path[++i];
        } else if (IsSeparator(path[i])) {
            parts.push_back(current);
            current.clear();
        } else {
            current += path[i];
        }
    }
    parts.push_back(current);
    return true;
}

bool IsSafeComponentOfSplit(const std::string& name)
{
    if (name.empty())
        return false;
    const char last = name.back();
    if (last == '.' || last == ' ')
        return false;  // also "." and ".."
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) {
            ++i;  // the trail byte may be any byte from 0x40 up, "\" and "|" included
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c) {
        case ':':  // drive letters and alternate data streams
        case '<': case '>': case '"': case '|': case '?': case '*':
        case '\\': case '/':
            return false;
        default:
            break;
        }
    }
    return !IsDeviceName(name);
}

}  // namespace

bool IsSafeNameComponent(const std::string& name)
{
    std::vector<std::string> parts;
    return SplitComponents(name, parts) && parts.size() == 1 && IsSafeComponentOfSplit(name);
}

bool IsSafeRelativePath(const std::string& path)
{
    std::vector<std::string> parts;
    if (path.empty() || !SplitComponents(path, parts))
        return false;
    // A trailing separator names a folder; an empty component anywhere else is a rooted path
    // ("\x", "\\server") or a doubled separator.
    if (parts.size() > 1 && parts.back().empty())
        parts.pop_back();
    for (const std::string& part : parts)
        if (!IsSafeComponentOfSplit(part))
            return false;
    return true;
}

bool ResolveInsideRoot(const std::string& root, const std::string& relative, std::string& path)
{
    if (root.empty() || !IsSafeRelativePath(relative))
        return false;
    std::vector<std::string> parts;
    SplitComponents(relative, parts);
    std::string result = root;
    // The root's own final "\" must not be the trail byte of a double-byte character.
    bool root_ends_with_separator = false;
    for (size_t i = 0; i < root.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(root[i])) && i + 1 < root.size()) {
            ++i;
            root_ends_with_separator = false;
        } else {
            root_ends_with_separator = IsSeparator(root[i]);
        }
    }
    if (!root_ends_with_separator)
        result += '\\';
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '\\';
        result += parts[i];
    }
    path = result;
    return true;
}
