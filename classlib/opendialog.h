// The system's dialog for choosing a file to open. Tests replace the dialog by a runner of their
// own (SetOpenDialogRunner), so that no test ever opens it.
#pragma once

#include "component.h"

#include <windows.h>

#include <functional>
#include <string>

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(std::string name = {}) : TComponent(std::move(name)) {}

    std::string Title;
    // The code page the title is written in (0: the system's). The dialog is a wide one, so a title
    // of another code page reads right; the other texts are in the system's code page.
    unsigned TitleCodePage = 0;
    // Pairs of a description and its patterns, all separated by "|" ("EXE (*.exe)|*.exe").
    std::string Filter;
    // The file shown at the start, and the one chosen.
    std::string FileName;
    std::string InitialDir;

    // Shows the dialog owned by `owner`; true with FileName set when the user chose a file.
    // The process's current folder stays as it was.
    bool Execute(HWND owner = nullptr);
};

// What Execute shows instead of the system's dialog; an empty runner brings the system's back.
// Returns the runner it replaces.
using topendialogrunner = std::function<bool(TOpenDialog& dialog, HWND owner)>;
topendialogrunner SetOpenDialogRunner(topendialogrunner runner);

// The system dialog's filter: each part of `filter` between "|" without the blanks around it,
// ended by a NUL, and one more NUL at the end.
std::string OpenDialogFilterText(const std::string& filter);
