/*
 * Routes message boxes through an optional handler and keeps a mutex-guarded list of exit notices.
 */
#include "core/messagebox.h"

#include <windows.h>

#include <mutex>

namespace {
MessageBoxHandler handler_in_use = nullptr;

std::mutex& NoticeLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& Notices()
{
    static std::vector<std::string> notices;
    return notices;
}
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    if (handler_in_use)
        return handler_in_use(text, caption, flags);
    // With no handler installed the box has no owner window.
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags);
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    handler_in_use = handler;
}

void AddExitNotice(const std::string& text)
{
    std::lock_guard<std::mutex> lock(NoticeLock());
    Notices().push_back(text);
}

std::vector<std::string> TakeExitNotices()
{
    std::lock_guard<std::mutex> lock(NoticeLock());
    std::vector<std::string> taken;
    // Swapping hands over the notices in order and leaves the list empty, so each notice is taken
    // once.
    taken.swap(Notices());
    return taken;
}
