// "shiori.dll" of the default ghost: the four entries of the conversation protocol 2.x around
// TovaniShiori. Texts come and go as global blocks: the module takes over (frees) the blocks the
// host hands in and gives blocks the host frees. Nothing thrown or faulted inside leaves an
// entry: a request then gets "400 Bad Request", the other entries their failure result.
#include <windows.h>

#include <string>

#include "foundation/guardedcall.h"
#include "host/modules/shioriserve.h"
#include "package/shiori/tovanishiori.h"

namespace {

HMODULE self = nullptr;
// Made once; `unload` only lets the dictionary go, so the entries always have a module to ask.
TovaniShiori& Module()
{
    static TovaniShiori module;
    return module;
}

// The block's text, at most its allocated size; the block is freed.
std::string TakeBlock(HGLOBAL block, long length)
{
    std::string text;
    if (!block)
        return text;
    const SIZE_T size = GlobalSize(block);
    const SIZE_T wanted = length > 0 ? static_cast<SIZE_T>(length) : 0;
    const SIZE_T take = wanted < size ? wanted : size;
    if (take > 0) {
        if (const void* data = GlobalLock(block)) {
            text.assign(static_cast<const char*>(data), take);
            GlobalUnlock(block);
        }
    }
    GlobalFree(block);
    return text;
}

HGLOBAL GiveBlock(const std::string& text, long* length)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, text.empty() ? 1 : text.size());
    if (!block) {
        *length = 0;
        return nullptr;
    }
    if (!text.empty())
        CopyMemory(block, text.data(), text.size());
    *length = static_cast<long>(text.size());
    return block;
}

// The folder of this DLL with its trailing separator.
std::string OwnFolder()
{
    char path[MAX_PATH * 2] = {};
    const DWORD n = GetModuleFileNameA(self, path, sizeof path - 1);
    std::string p(path, n);
    const size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// Runs the call; false when it threw or faulted.
template <class Call>
bool Protected(Call&& call)
{
    bool done = false;
    try {
        const bool ran = GuardedCall([&] {
            call();
            done = true;
        });
        return ran && done;
    } catch (...) {
        return false;
    }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

BOOL tovani_load(HGLOBAL block, long length)
{
    std::string folder;
    const bool ok = Protected([&] {
        folder = TakeBlock(block, length);
        if (folder.empty())
            folder = OwnFolder();
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
            folder += '\\';
        Module().Load(folder);
    });
    return ok ? TRUE : FALSE;
}

HGLOBAL tovani_request(HGLOBAL block, long* length)
{
    if (!length) {
        Protected([&] { TakeBlock(block, 0); });
        return nullptr;
    }
    std::string answer;
    const long in = *length;
    const bool ok = Protected([&] {
        const std::string request = TakeBlock(block, in);
        answer = Module().Request(request);
    });
    if (!ok)
        answer = ShioriBadRequestAnswer();
    return GiveBlock(answer, length);
}

BOOL tovani_unload()
{
    const bool ok = Protected([&] { Module().Unload(); });
    return ok ? TRUE : FALSE;
}

HGLOBAL tovani_getversion(long* length)
{
    if (!length)
        return nullptr;
    return GiveBlock("SHIORI/2.5", length);
}

}  // extern "C"
