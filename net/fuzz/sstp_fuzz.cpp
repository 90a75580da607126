// Feeds arbitrary bytes to the SSTP grammar: as a request (split at CR LF, handled in the direct
// mode by a server with no files) and as a script to clean. The cleaned script must be a fixed
// point of the cleaning and show no removed tag to the interpreter's tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/sstpgrammar.h"

namespace {

class tfuzzserver : public tsstpgrammar {
public:
    tfuzzserver()
    {
        firstname = "a";
        secondname = "b";
        versiontext = "v";
        choicegone = [] { return true; };
    }
};

void CheckClean(const std::string& script)
{
    const std::string once = tsstpgrammar::SanitizeScript(script);
    if (tsstpgrammar::SanitizeScript(once) != once)
        std::abort();
    for (const std::string& token : tsstpgrammar::ScriptTokens(once)) {
        if (token == "\\-" || token == "\\+" || token == "\\_+" || token == "\\6" || token == "\\l")
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckClean(bytes);
    tfuzzserver server;
    tstringlistex lines;
    tsstpgrammar::SplitRequestLines(bytes, lines);
    server.ClearRequest();
    server.replywindow = 1;
    server.HandleRequest(lines, -1, 1);
    server.peeraddress = "127.0.0.2";
    server.HandleRequest(lines, -1, 0);
    return 0;
}
