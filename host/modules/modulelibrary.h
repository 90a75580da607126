#pragma once
#include <windows.h>

#include <string>

#include "core/handles.h"

// One outside module (a conversation, translator or PIRO module): the library handle, freed
// exactly once, and the lookup of its entries.
class tmodulelibrary {
public:
    tmodulelibrary() = default;
    ~tmodulelibrary() { Free(); }
    tmodulelibrary(const tmodulelibrary&) = delete;
    tmodulelibrary& operator=(const tmodulelibrary&) = delete;

    // Loads the file (a full path); the module's own neighbours are found in its folder. No
    // system error box appears for a file that is not a usable library.
    bool Load(const std::string& path);
    void Free();
    bool Loaded() const { return bool(handle_); }
    HMODULE Handle() const { return handle_.get(); }

    // The entry of that name, or with a leading "_" when the plain name is missing and the
    // fallback is asked for; nullptr when neither exists.
    template <typename Entry>
    Entry Bind(const char* name, bool underscore_fallback) const
    {
        return reinterpret_cast<Entry>(reinterpret_cast<void*>(Lookup(name, underscore_fallback)));
    }

private:
    FARPROC Lookup(const char* name, bool underscore_fallback) const;

    tmodulehandle handle_;
};

// The entries' shapes: C calling convention, texts as global blocks with their lengths.
using ModuleLoadEntry = BOOL(__cdecl*)(HGLOBAL block, long length);
using ModuleUnloadEntry = BOOL(__cdecl*)();
using ModuleTextEntry = HGLOBAL(__cdecl*)(HGLOBAL block, long* length);  // request, execute ...
using ModuleQueryEntry = HGLOBAL(__cdecl*)(long* length);                // getversion ...
