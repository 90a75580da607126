// A translator module for tests: passes the script through unchanged unless its table says
// "!prefix <text>" or "!suffix <text>"; "!fault load", "!fault execute", "!fault unload" make
// that entry fault. Every script it receives is recorded byte for byte.
#include "tests/modules/moduletable.h"

using namespace testmodule;

TESTMODULE_DLLMAIN

extern "C" {

BOOL tm_load(HGLOBAL block, long length)
{
    LogCall("load", TakeBlock(block, length), true);
    FaultIf(ReadTable(), "load");
    return TRUE;
}

BOOL tm_unload()
{
    LogCall("unload");
    FaultIf(ReadTable(), "unload");
    return TRUE;
}

HGLOBAL tm_execute(HGLOBAL block, long* length)
{
    const std::string script = TakeBlock(block, *length);
    LogText(script);
    LogCall("execute");
    const Table table = ReadTable();
    FaultIf(table, "execute");
    return GiveBlock(table.Setting("prefix", "") + script + table.Setting("suffix", ""), length);
}

}  // extern "C"
