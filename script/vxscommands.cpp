// The built-in commands, registered in their fixed order (the order of the
// "help" listing).
#include "script/conditioncommands.h"
#include "script/datecommand.h"
#include "script/entrycommands.h"
#include "script/exprcommand.h"
#include "script/filecommands.h"
#include "script/textcommands.h"
#include "script/vxsengine.h"

namespace {

// Builds the command with this engine as its owner and hands it to Register, which keeps it only
// when Describe returns true.
template <typename Command>
void Add(TVxsEngine& engine) {
    engine.Register(std::unique_ptr<TVxsFunction_base>(new Command(&engine)));
}

}  // namespace

// Each call adds one command, in the order the help listing shows. A later command with an earlier
// one's name would replace it in the lookup map while both stay in the list.
void RegisterVxsCommands(TVxsEngine& engine) {
    Add<VXS_echo>(engine);
    Add<VXS_set>(engine);
    Add<VXS_adddict>(engine);
    Add<VXS_clear>(engine);
    Add<VXS_enumerate>(engine);
    Add<VXS_eval>(engine);
    Add<VXS_entry>(engine);
    Add<VXS_get>(engine);
    Add<VXS_size>(engine);
    Add<VXS_test>(engine);
    Add<VXS_test2>(engine);
    Add<VXS_date>(engine);
    Add<VXS_inc>(engine);
    Add<VXS_dec>(engine);
    Add<VXS_pirocall>(engine);
    Add<VXS_expr>(engine);
    Add<VXS_rand>(engine);
    Add<VXS_save>(engine);
    Add<VXS_savecrypt>(engine);
    Add<VXS_load>(engine);
    Add<VXS_escape>(engine);
    Add<VXS_help>(engine);
    Add<VXS_ver>(engine);
    Add<VXS_urllist>(engine);
    Add<VXS_chr>(engine);
}
