/*
 * Wraps two archiver libraries loaded by name. Each call looks up its entry with GetProcAddress
 * and runs it inside GuardedCall. tunlha32 sets its modes once when loaded, while tunzip32 sets
 * them, along with a registry value, before every run. Run resets the last result first, so Result
 * and Output describe only the latest call.
 */
#include "host/ghosts/archivers.h"

#include <vector>

#include "core/handles.h"
#include "foundation/guardedcall.h"

namespace {

using ArchiverEntry = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
using ModeEntry = BOOL(WINAPI*)(BOOL);

template <class Entry>
Entry Lookup(HMODULE module, const char* name)
{
    // The cast through void* converts the looked-up address; a missing name gives null.
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void SetMode(HMODULE module, const char* name)
{
    // A library without the entry is left as it is; a fault inside the call is absorbed by
    // GuardedCall.
    if (ModeEntry entry = Lookup<ModeEntry>(module, name))
        GuardedCall([&] { entry(FALSE); });
}

const char kUnzipSettingsKey[] = "Software\\ArchiverDll\\UNZIP32\\Settings";

}  // namespace

tunlha32::tunlha32(const std::string& library) : module_(LoadLibraryA(library.c_str()))
{
    if (!module_)
        return;
    SetMode(module_.get(), "UnlhaSetBackGroundMode");
    SetMode(module_.get(), "UnlhaSetCursorMode");
}

bool tunlha32::Run(HWND window, const std::string& command_line)
{
    // Reset first, so a failed or skipped call leaves -1 and an empty output rather than the
    // previous run's.
    output_.clear();
    result_ = -1;
    if (!module_)
        return false;
    ArchiverEntry entry = Lookup<ArchiverEntry>(module_.get(), "Unlha");
    if (!entry)
        return false;
    // 1024 bytes, but the library is told 1023, keeping the last byte for the terminator written
    // after the call.
    std::vector<char> buffer(1024, '\0');
    int result = -1;
    if (!GuardedCall([&] { result = entry(window, command_line.c_str(), buffer.data(), 1023); }))
        return false;
    // Terminated whatever the library wrote, so the copy into output_ stops inside the buffer.
    buffer.back() = '\0';
    output_ = buffer.data();
    result_ = result;
    // Only 0 counts as success; any other value is still kept in result_.
    return result == 0;
}

tunzip32::tunzip32(const std::string& library)
{
    HKEY created = nullptr;
    // Opened for writing only; tregistrykey closes the handle at the end of the block.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kUnzipSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr) ==
        ERROR_SUCCESS) {
        // Only made, so that it is there; closed again at once.
        const tregistrykey key(created);
    }
    // The key is made even when the library then fails to load.
    module_ = tmodulehandle(LoadLibraryA(library.c_str()));
}

bool tunzip32::Run(const std::string& command_line)
{
    result_ = -1;
    if (!module_)
        return false;
    HKEY opened = nullptr;
    // When the key cannot be opened, ShowResult is just not set and the run goes on.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUnzipSettingsKey, 0, KEY_WRITE, &opened) == ERROR_SUCCESS) {
        const tregistrykey key(opened);
        const DWORD zero = 0;
        RegSetValueExA(key.get(), "ShowResult", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    }
    SetMode(module_.get(), "UnZipSetBackGroundMode");
    SetMode(module_.get(), "UnZipSetCursorMode");
    ArchiverEntry entry = Lookup<ArchiverEntry>(module_.get(), "UnZip");
    if (!entry)
        return false;
    std::vector<char> buffer(2048, '\0');
    int result = -1;
    if (!GuardedCall([&] { result = entry(nullptr, command_line.c_str(), buffer.data(), 0); }))
        return false;
    // Stored only after a call that did not fault.
    result_ = result;
    return result == 0;
}
