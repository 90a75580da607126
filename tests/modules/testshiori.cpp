// A conversation module for tests. It records every request byte for byte and answers from its
// table: the answer block whose key is the request's "Event" value, else its "ID" value, else
// its request line; "[*]" answers what no block names. Without any, it answers
// "<version> 204 No Content". The entries of the old protocol answer the block named after
// them ("[getaistringrandom]" ...). "!version" sets what getversion gives (default by build),
// "!fault <entry>" or "!fault <key>" makes that entry or that request fault. Each request's
// time (the system's tick count in ms) and key are also written as a line to ".times". In an
// answer, "{Reference0}" stands for the request's "Reference0" value, as a module that echoes
// what it is told would put it.
#include "tests/modules/moduletable.h"

#ifndef TESTSHIORI_VERSION
#define TESTSHIORI_VERSION "SHIORI/2.5"
#endif

using namespace testmodule;

TESTMODULE_DLLMAIN

namespace {

std::string HeaderValue(const std::string& request, const std::string& name)
{
    const std::string prefix = "\r\n" + name + ": ";
    const size_t at = request.find(prefix);
    if (at == std::string::npos)
        return std::string();
    const size_t begin = at + prefix.size();
    const size_t end = request.find("\r\n", begin);
    return request.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string RequestKey(const std::string& request)
{
    std::string key = HeaderValue(request, "Event");
    if (key.empty())
        key = HeaderValue(request, "ID");
    if (key.empty())
        key = request.substr(0, request.find("\r\n"));
    return key;
}

HGLOBAL OldEntry(const char* name, const std::string& input, bool has_input, long* length)
{
    LogCall(name, input, has_input);
    const Table table = ReadTable();
    FaultIf(table, name);
    return GiveBlock(table.Answer(name), length);
}

}  // namespace

extern "C" {

BOOL ts_load(HGLOBAL block, long length)
{
    const std::string folder = TakeBlock(block, length);
    LogCall("load", folder, true);
    FaultIf(ReadTable(), "load");
    return TRUE;
}

BOOL ts_unload()
{
    LogCall("unload");
    FaultIf(ReadTable(), "unload");
    return TRUE;
}

HGLOBAL ts_getversion(long* length)
{
    LogCall("getversion");
    const Table table = ReadTable();
    FaultIf(table, "getversion");
    return GiveBlock(table.Setting("version", TESTSHIORI_VERSION), length);
}

HGLOBAL ts_request(HGLOBAL block, long* length)
{
    const std::string request = TakeBlock(block, *length);
    LogText(request);
    LogCall("request");
    const Table table = ReadTable();
    FaultIf(table, "request");
    const std::string key = RequestKey(request);
    // When each request came, for tests of how often an event is sent.
    AppendBytes(BasePath() + ".times", std::to_string(GetTickCount64()) + " " + key + "\n");
    FaultIf(table, key);
    std::string answer;
    if (table.HasAnswer(key))
        answer = table.Answer(key) + "\r\n\r\n";
    else if (table.HasAnswer("*"))
        answer = table.Answer("*") + "\r\n\r\n";
    else
        answer = table.Setting("version", TESTSHIORI_VERSION) + " 204 No Content\r\n\r\n";
    const std::string echo = "{Reference0}", value = HeaderValue(request, "Reference0");
    for (size_t at = answer.find(echo); at != std::string::npos; at = answer.find(echo, at + value.size()))
        answer.replace(at, echo.size(), value);
    return GiveBlock(answer, length);
}

HGLOBAL ts_getaistringrandom(long* length) { return OldEntry("getaistringrandom", "", false, length); }
HGLOBAL ts_getdms(long* length) { return OldEntry("getdms", "", false, length); }
HGLOBAL ts_getaistate(long* length) { return OldEntry("getaistate", "", false, length); }
HGLOBAL ts_getmatchword(HGLOBAL block, long* length)
{
    return OldEntry("getmatchword", TakeBlock(block, *length), true, length);
}
HGLOBAL ts_getword(HGLOBAL block, long* length)
{
    return OldEntry("getword", TakeBlock(block, *length), true, length);
}

}  // extern "C"
