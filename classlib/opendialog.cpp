#include "opendialog.h"

#include <commdlg.h>

#include <utility>
#include <vector>

namespace {

topendialogrunner& Runner()
{
    static topendialogrunner runner;
    return runner;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool RunSystemDialog(TOpenDialog& dialog, HWND owner)
{
    const std::string filter = OpenDialogFilterText(dialog.Filter);
    std::vector<char> file(32768, '\0');
    if (dialog.FileName.size() < file.size())
        std::copy(dialog.FileName.begin(), dialog.FileName.end(), file.begin());
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.size() > 2 ? filter.c_str() : nullptr;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = dialog.InitialDir.empty() ? nullptr : dialog.InitialDir.c_str();
    ofn.lpstrTitle = dialog.Title.empty() ? nullptr : dialog.Title.c_str();
    // The current folder is where the host keeps some files: choosing a file must not move it.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    if (!GetOpenFileNameA(&ofn))
        return false;
    dialog.FileName = file.data();
    return true;
}

}  // namespace

topendialogrunner SetOpenDialogRunner(topendialogrunner runner)
{
    return std::exchange(Runner(), std::move(runner));
}

std::string OpenDialogFilterText(const std::string& filter)
{
    std::string text;
    size_t start = 0;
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
    if (Runner())
        return Runner()(*this, owner);
    return RunSystemDialog(*this, owner);
}
