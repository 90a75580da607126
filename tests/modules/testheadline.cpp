// A headline-sensor plug-in for tests. "execute" is given a file's path; it answers every line
// of the file that begins with "* " (without those two bytes), each ended by CR LF. Its table:
// "!noblock" answers no block at all, "!tail <text>" adds text after the last CR LF, "!fault
// load", "!fault execute", "!fault unload" make that entry fault. The folder "load" is given and
// every path "execute" is given are recorded.
#include "tests/modules/moduletable.h"

using namespace testmodule;

TESTMODULE_DLLMAIN

extern "C" {

BOOL th_load(HGLOBAL block, long length)
{
    LogCall("load", TakeBlock(block, length), true);
    FaultIf(ReadTable(), "load");
    return TRUE;
}

BOOL th_unload()
{
    LogCall("unload");
    FaultIf(ReadTable(), "unload");
    return TRUE;
}

HGLOBAL th_execute(HGLOBAL block, long* length)
{
    const std::string path = TakeBlock(block, *length);
    LogText(path);
    LogCall("execute", path, true);
    const Table table = ReadTable();
    FaultIf(table, "execute");
    if (table.Has("noblock", ""))
        return nullptr;
    const std::string page = ReadBytes(path);
    std::string answer;
    size_t p = 0;
    while (p < page.size()) {
        size_t q = page.find('\n', p);
        if (q == std::string::npos)
            q = page.size();
        std::string line = page.substr(p, q - p);
        p = q + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 2, "* ") == 0)
            answer += line.substr(2) + "\r\n";
    }
    answer += table.Setting("tail", "");
    return GiveBlock(answer, length);
}

}  // extern "C"
