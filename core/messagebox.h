#pragma once
#include <string>
#include <vector>

// Message boxes go through one seam so that tests never pop a window up.
// `flags` are the MB_* flags of the platform; the result is the platform's button id.
using MessageBoxHandler = int (*)(const std::string& text, const std::string& caption, unsigned flags);

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);
// Installs a handler; nullptr restores the platform's message box.
void SetMessageBoxHandler(MessageBoxHandler handler);

// Notices kept for the end of the program (a change that could not be saved as a window
// closed, say): the windowed programs show them in a box as they exit (RunProtected). Safe
// between threads.
void AddExitNotice(const std::string& text);
// The notices kept so far, oldest first; they are forgotten.
std::vector<std::string> TakeExitNotices();
