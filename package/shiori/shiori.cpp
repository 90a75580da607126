// "shiori.dll" of the default ghost: the four entries of the conversation protocol 2.x around
// TovaniShiori. Texts come and go as global blocks: the module takes over (frees) the blocks the
// host hands in and gives blocks the host frees. Nothing thrown or faulted inside leaves an
// entry: a request then gets "400 Bad Request", the other entries their failure result.
#include <windows.h>

#include <string>
#include <string_view>

#include "engine/keptblocks.h"
#include "foundation/guardedcall.h"
#include "host/modules/shioriserve.h"
#include "package/shiori/tovanishiori.h"

namespace {

HMODULE self = nullptr;
// Set when the DLL goes because the process ends.
bool processending = false;

// The dictionary engine keeps the blocks of a dictionary let go for the next load, in a store
// that is never destroyed. This DLL is loaded and freed again at every ghost change: the blocks
// are given back when it is freed, else each load would leave its dictionary's blocks behind.
// Made before the module's engine (on first use), this goes after it, with every block it let go.
struct tkeptblocksrelease {
    tkeptblocksrelease() {}
    ~tkeptblocksrelease()
    {
        if (!processending)
            FreeKeptBlocks();
    }
} keptblocksrelease;
// Made once; `unload` only lets the dictionary go, so the entries always have a module to ask.
TovaniShiori& Module()
{
    static TovaniShiori module;
    return module;
}

// A block handed in, read in place: its text is at most its allocated size; the block is
// freed when this goes.
class HeldBlock {
public:
    HeldBlock(HGLOBAL block, long length) : block_(block)
    {
        if (!block)
            return;
        const SIZE_T size = GlobalSize(block);
        const SIZE_T wanted = length > 0 ? static_cast<SIZE_T>(length) : 0;
        const SIZE_T take = wanted < size ? wanted : size;
        if (take > 0) {
            data_ = static_cast<const char*>(GlobalLock(block));
            if (data_)
                size_ = take;
        }
    }
    ~HeldBlock()
    {
        if (data_)
            GlobalUnlock(block_);
        if (block_)
            GlobalFree(block_);
    }
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;

    std::string_view Text() const { return std::string_view(data_ ? data_ : "", size_); }

private:
    HGLOBAL block_;
    const char* data_ = nullptr;
    size_t size_ = 0;
};

// The block's text; the block is freed.
std::string TakeBlock(HGLOBAL block, long length)
{
    const HeldBlock held(block, length);
    return std::string(held.Text());
}

HGLOBAL GiveBlock(std::string_view text, long* length)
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

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        // Runs before the statics are destroyed; at the process's end nothing need be freed.
        processending = reserved != nullptr;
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
    HGLOBAL answer = nullptr;
    const long in = *length;
    const bool ok = Protected([&] {
        // The request is read where the host put it; the block goes once the answer is made.
        const HeldBlock request(block, in);
        answer = GiveBlock(Module().Respond(request.Text()), length);
    });
    if (!ok) {
        // A fault after the answer's block was made loses that block, as it loses the request's.
        answer = GiveBlock(ShioriBadRequestAnswer(), length);
    }
    return answer;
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
