#include "core/codepage.h"

#include <windows.h>

#include <climits>

#include "core/exceptions.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are the system's wide characters");

namespace {

// The system calls count in int; no text of the host comes near that, but a length that does is
// refused rather than cut.
int CheckedLength(size_t n)
{
    if (n > static_cast<size_t>(INT_MAX / 4))
        throw Exception("text too long to convert");
    return static_cast<int>(n);
}

}  // namespace

std::string WideToCodePage(const char16_t* units, size_t count, unsigned code_page)
{
    if (count == 0)
        return std::string();
    const int n = CheckedLength(count);
    const auto* wide = reinterpret_cast<const wchar_t*>(units);
    // Two bytes a unit hold every double-byte code page: one call in the usual case, a measuring
    // call first only for code pages with longer forms.
    std::string out(2 * count, '\0');
    int written = WideCharToMultiByte(code_page, 0, wide, n, &out[0], 2 * n, nullptr, nullptr);
    if (written <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        const int size = WideCharToMultiByte(code_page, 0, wide, n, nullptr, 0, nullptr, nullptr);
        if (size <= 0)
            return std::string();
        out.assign(static_cast<size_t>(size), '\0');
        written = WideCharToMultiByte(code_page, 0, wide, n, &out[0], size, nullptr, nullptr);
    }
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

std::u16string CodePageToWide(const std::string& text, unsigned code_page)
{
    if (text.empty())
        return std::u16string();
    const int n = CheckedLength(text.size());
    // No code page makes more UTF-16 units than it has bytes.
    std::u16string out(text.size(), u'\0');
    const int written = MultiByteToWideChar(code_page, 0, text.data(), n, reinterpret_cast<wchar_t*>(&out[0]), n);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}
