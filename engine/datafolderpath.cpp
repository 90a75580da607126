/*
 * Decides whether a path names a file below the data folder. IsInsideDataFolder strips the folder
 * prefix and passes the rest to IsSafeRelativeName. That function splits the rest at "/" and "\",
 * keeping double-byte pairs whole, and rejects control and reserved bytes. Each component is then
 * checked for ".", "..", a trailing dot or blank, and device names.
 */
#include "engine/datafolderpath.h"

#include <vector>

#include "engine/numbertext.h"

namespace {

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool IsDeviceName(const std::string& component) {
    // Only the part before the first dot counts, upper-cased and with trailing blanks dropped, so
    // "con .txt" becomes "CON" and is refused.
    std::string base = UpperAscii(component.substr(0, component.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices)
        if (base == device) return true;
    // Matches "COM" or "LPT" with exactly one digit, so "LPT1" is refused but "COM10" passes.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

bool IsSafeComponent(const std::string& component) {
    if (component.empty() || component == "." || component == "..") return false;
    char last = component.back();
    if (last == '.' || last == ' ') return false;
    return !IsDeviceName(component);
}

}  // namespace

bool IsSafeRelativeName(const std::string& name) {
    if (name.empty()) return false;
    // Each separator opens a new component, so "a//b" leaves an empty one, which is refused.
    std::vector<std::string> components(1);
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // A lead byte in the last position has no partner and is checked as a single byte.
        if (IsLeadByte(c) && i + 1 < name.size()) {
            components.back() += name.substr(i, 2);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
            case ':': case '*': case '?': case '"': case '<': case '>': case '|':
                return false;
            case '/': case '\\':
                components.emplace_back();
                continue;
            default:
                components.back() += static_cast<char>(c);
        }
    }
    // A leading separator (rooted or UNC) leaves an empty first component.
    for (const auto& component : components)
        if (!IsSafeComponent(component)) return false;
    return true;
}

bool IsInsideDataFolder(const std::string& dataPath, const std::string& path) {
    if (path.compare(0, dataPath.size(), dataPath) != 0 || path.size() < dataPath.size()) return false;
    // A path equal to dataPath leaves an empty name, which is refused.
    return IsSafeRelativeName(path.substr(dataPath.size()));
}
