#include "engine/sakurahosts.h"

namespace {

// A window handle in decimal: digits only, up to what a handle can hold. A
// value that is not one gives 0, which no window has.
uintptr_t HandleValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    uintptr_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        uintptr_t digit = static_cast<uintptr_t>(text[i] - '0');
        if (value > (UINTPTR_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
        any = true;
    }
    return any ? value : 0;
}

}  // namespace

void ParseSakuraHosts(const unsigned char* block, size_t mappedSize, TSakuraHostList& out) {
    if (block == nullptr || mappedSize < 4) return;
    uint32_t size = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                    static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
    size_t end = size < mappedSize ? size : mappedSize;
    if (end < 4) return;
    const std::string text(reinterpret_cast<const char*>(block) + 4, end - 4);

    std::map<std::string, uintptr_t> handles;
    std::map<std::string, std::string> names;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) lf = text.size();
        const std::string line = text.substr(start, lf - start);
        start = lf + 1;
        if (line.empty()) break;
        size_t dot = line.find('.');
        size_t sep = line.find('\x01');
        // Reading stops at the first line that is not a key line; the zero
        // bytes after the last line end it this way too.
        if (dot == std::string::npos || sep == std::string::npos || sep < dot) break;
        size_t cr = line.find('\r', sep);
        if (cr == std::string::npos) cr = line.size();
        const std::string identifier = line.substr(0, dot);
        const std::string key = line.substr(dot + 1, sep - dot - 1);
        const std::string value = line.substr(sep + 1, cr - sep - 1);
        if (key == "hwnd")
            handles[identifier] = HandleValue(value);
        else if (key == "name")
            names[identifier] = value;
    }
    for (const auto& h : handles) {
        if (h.second == 0) continue;  // no window has the handle 0
        auto name = names.find(h.first);
        out[h.second] = name == names.end() ? std::string() : name->second;
    }
}
