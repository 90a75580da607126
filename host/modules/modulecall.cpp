#include "host/modules/modulecall.h"

#include "core/scopeexit.h"
#include "foundation/globalblock.h"
#include "foundation/guardedcall.h"

namespace {

int calldepth = 0;

// The returned block is copied inside the guard too: a module that hands back a broken block
// has failed as surely as one that faults in the call. A fault there only loses the partial copy.
bool Guarded(void (*body)(void*), void* context)
{
    ++calldepth;
    const tscopeexit depth([] { --calldepth; });
    return GuardedCall([body, context] { body(context); });
}

struct LoadCall {
    ModuleLoadEntry entry;
    HGLOBAL block;
    long length;
    static void Run(void* p)
    {
        auto* c = static_cast<LoadCall*>(p);
        c->entry(c->block, c->length);
    }
};

struct UnloadCall {
    ModuleUnloadEntry entry;
    static void Run(void* p) { static_cast<UnloadCall*>(p)->entry(); }
};

// The answer is copied straight into the caller's text, reusing its storage.
struct TextCall {
    ModuleTextEntry entry;
    HGLOBAL block;
    long length;
    std::string* answer;
    static void Run(void* p)
    {
        auto* c = static_cast<TextCall*>(p);
        tglobalblock out(c->entry(c->block, &c->length));
        GlobalBlockToString(std::move(out), c->length, *c->answer);
    }
};

struct QueryCall {
    ModuleQueryEntry entry;
    long length;
    std::string answer;
    static void Run(void* p)
    {
        auto* c = static_cast<QueryCall*>(p);
        c->length = 0;
        tglobalblock out(c->entry(&c->length));
        c->answer = GlobalBlockToString(std::move(out), c->length);
    }
};

}  // namespace

int ModuleCallDepth()
{
    return calldepth;
}

bool CallModuleLoad(ModuleLoadEntry entry, const std::string& text)
{
    if (!entry)
        return false;
    LoadCall call{entry, nullptr, 0};
    call.block = StringToGlobalBlock(text, call.length).release();  // the module takes it over
    return Guarded(&LoadCall::Run, &call);
}

bool CallModuleUnload(ModuleUnloadEntry entry)
{
    if (!entry)
        return false;
    UnloadCall call{entry};
    return Guarded(&UnloadCall::Run, &call);
}

bool CallModuleText(ModuleTextEntry entry, const std::string& text, std::string& answer)
{
    answer.clear();
    if (!entry)
        return false;
    TextCall call{entry, nullptr, 0, &answer};
    call.block = StringToGlobalBlock(text, call.length).release();  // the module takes it over
    if (Guarded(&TextCall::Run, &call))
        return true;
    // A fault in the copy may have left part of it.
    answer.clear();
    return false;
}

bool CallModuleText(ModuleTextEntry entry, const std::string_view* pieces, size_t count, std::string& answer)
{
    answer.clear();
    if (!entry)
        return false;
    TextCall call{entry, nullptr, 0, &answer};
    call.block = PiecesToGlobalBlock(pieces, count, call.length).release();  // the module takes it over
    if (Guarded(&TextCall::Run, &call))
        return true;
    // A fault in the copy may have left part of it.
    answer.clear();
    return false;
}

bool CallModuleQuery(ModuleQueryEntry entry, std::string& answer)
{
    answer.clear();
    if (!entry)
        return false;
    QueryCall call{entry, 0, std::string()};
    if (!Guarded(&QueryCall::Run, &call))
        return false;
    answer = std::move(call.answer);
    return true;
}
