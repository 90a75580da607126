/*
 * Shows a file-open dialog for a TOpenDialog, either through a runner set by SetOpenDialogRunner
 * or through the system's wide dialog. Execute looks for a runner first. RunSystemDialog converts
 * the filter, folder, title and start name to wide text, runs GetOpenFileNameW over a fixed buffer
 * and converts the chosen path back into FileName in the system's code page.
 */
#include "opendialog.h"

#include "core/codepage.h"

#include <commdlg.h>

#include <cwchar>

#include <utility>
#include <vector>

namespace {

topendialogrunner& Runner()
{
    static topendialogrunner runner;
    return runner;
}

// Only spaces and tabs are stripped, and text made of nothing else becomes empty.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::wstring Wide(const std::string& text, unsigned codepage)
{
    const std::u16string units = CodePageToWide(text, codepage);
    return std::wstring(units.begin(), units.end());
}

bool RunSystemDialog(TOpenDialog& dialog, HWND owner)
{
    // The filter's parts are separated by NULs, which the conversion keeps.
    const std::wstring filter = Wide(OpenDialogFilterText(dialog.Filter), 0);
    const std::wstring initialdir = Wide(dialog.InitialDir, 0);
    const std::wstring title = Wide(dialog.Title, dialog.TitleCodePage);
    // The start name is copied only when it fits with room left for its ending NUL; otherwise the
    // dialog starts with no name.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring start = Wide(dialog.FileName, 0);
    if (start.size() < file.size())
        std::copy(start.begin(), start.end(), file.begin());
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    // An empty Filter gives a single NUL, which is passed as null, so no filter list is shown.
    ofn.lpstrFilter = filter.size() > 2 ? filter.c_str() : nullptr;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialdir.empty() ? nullptr : initialdir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // The current folder is where the host keeps some files: choosing a file must not move it.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&ofn))
        return false;
    // The chosen path is read up to its first NUL.
    const std::u16string chosen(file.data(), file.data() + wcslen(file.data()));
    dialog.FileName = WideToCodePage(chosen.data(), chosen.size(), 0);
    return true;
}

}  // namespace

topendialogrunner SetOpenDialogRunner(topendialogrunner runner)
{
    // The replaced runner is returned so that a test can put it back afterwards.
    return std::exchange(Runner(), std::move(runner));
}

std::string OpenDialogFilterText(const std::string& filter)
{
    std::string text;
    size_t start = 0;
    // `start <= size` lets a trailing "|" yield one more, empty part: "a|b|" gives "a\0b\0\0\0",
    // and "EXE (*.exe)|*.exe" gives "EXE (*.exe)\0*.exe\0\0".
    while (start <= filter.size() && !filter.empty()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string::npos)
            bar = filter.size();
        text += Trimmed(filter.substr(start, bar - start));
        text += '\0';
        start = bar + 1;
    }
    text += '\0';
    return text;
}

bool TOpenDialog::Execute(HWND owner)
{
    // A set runner wins; the system's dialog opens only when none is set.
    if (Runner())
        return Runner()(*this, owner);
    return RunSystemDialog(*this, owner);
}
