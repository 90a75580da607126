// The built-in commands, registered in their fixed order (the order of the
// "help" listing).
#include "script/entrycommands.h"
#include "script/vxsengine.h"

namespace {

template <typename Command>
void Add(TVxsEngine& engine) {
    engine.Register(std::unique_ptr<TVxsFunction_base>(new Command(&engine)));
}

}  // namespace

void RegisterVxsCommands(TVxsEngine& engine) {
    Add<VXS_echo>(engine);
    Add<VXS_set>(engine);
}
