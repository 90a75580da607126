#pragma once
#include <string>

// Message boxes go through one seam so that tests never pop a window up.
// `flags` are the MB_* flags of the platform; the result is the platform's button id.
using MessageBoxHandler = int (*)(const std::string& text, const std::string& caption, unsigned flags);

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);
// Installs a handler; nullptr restores the platform's message box.
void SetMessageBoxHandler(MessageBoxHandler handler);
