/*
 * Loads one module library by full path, frees it through the owning handle, and finds its entries
 * by name, retrying with a leading underscore when that is asked for.
 */
#include "host/modules/modulelibrary.h"

bool tmodulelibrary::Load(const std::string& path)
{
    // A second Load first releases the library already held.
    Free();
    DWORD old_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
    handle_.reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    SetThreadErrorMode(old_mode, nullptr);
    return Loaded();
}

void tmodulelibrary::Free()
{
    handle_.reset();
}

FARPROC tmodulelibrary::Lookup(const char* name, bool underscore_fallback) const
{
    if (!handle_)
        return nullptr;
    FARPROC entry = GetProcAddress(handle_.get(), name);
    if (!entry && underscore_fallback)
        entry = GetProcAddress(handle_.get(), (std::string("_") + name).c_str());
    return entry;
}
