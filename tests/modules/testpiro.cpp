// A PIRO module for tests: "!version" sets what getversion gives (default "PIRO/2.0"); the
// blocks "[onsecondchanged]", "[onminutechanged]" and "[onfiledrop]" are the scripts it answers;
// "!fault <entry>" makes an entry fault. The text handed to load and each dropped path are
// recorded byte for byte in the log.
#include "tests/modules/moduletable.h"

using namespace testmodule;

TESTMODULE_DLLMAIN

namespace {

HGLOBAL Script(const char* name, long* length)
{
    LogCall(name);
    const Table table = ReadTable();
    FaultIf(table, name);
    return GiveBlock(table.Answer(name), length);
}

}  // namespace

extern "C" {

HGLOBAL tp_getversion(long* length)
{
    LogCall("getversion");
    const Table table = ReadTable();
    FaultIf(table, "getversion");
    return GiveBlock(table.Setting("version", "PIRO/2.0"), length);
}

BOOL tp_load(HGLOBAL block, long length)
{
    const std::string text = TakeBlock(block, length);
    LogText(text);
    LogCall("load", text, true);
    FaultIf(ReadTable(), "load");
    return TRUE;
}

BOOL tp_unload()
{
    LogCall("unload");
    FaultIf(ReadTable(), "unload");
    return TRUE;
}

HGLOBAL tp_onsecondchanged(long* length) { return Script("onsecondchanged", length); }
HGLOBAL tp_onminutechanged(long* length) { return Script("onminutechanged", length); }

HGLOBAL tp_onfiledrop(HGLOBAL block, long* length)
{
    const std::string path = TakeBlock(block, *length);
    LogText(path);
    return Script("onfiledrop", length);
}

// Entries the host binds from version 1.0 and 2.0 on but never calls: each records a call, so a
// test would see one.
void tp_unused() { LogCall("unexpected"); }

}  // extern "C"
