#include "host/modules/modulelibrary.h"

bool tmodulelibrary::Load(const std::string& path)
{
    Free();
    DWORD old_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
    handle_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetThreadErrorMode(old_mode, nullptr);
    return handle_ != nullptr;
}

void tmodulelibrary::Free()
{
    if (handle_) {
        FreeLibrary(handle_);
        handle_ = nullptr;
    }
}

FARPROC tmodulelibrary::Lookup(const char* name, bool underscore_fallback) const
{
    if (!handle_)
        return nullptr;
    FARPROC entry = GetProcAddress(handle_, name);
    if (!entry && underscore_fallback)
        entry = GetProcAddress(handle_, (std::string("_") + name).c_str());
    return entry;
}
