#include "core/messagebox.h"

#include <windows.h>

namespace {
MessageBoxHandler handler_in_use = nullptr;
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    if (handler_in_use)
        return handler_in_use(text, caption, flags);
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags);
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    handler_in_use = handler;
}
