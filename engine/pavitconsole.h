// The console of pavit: the choice between the engine inside the program and
// a running host, then the echo-mode and command-mode prompts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/sakurahosts.h"
#include "engine/vanethinterface.h"

// Where the console finds running hosts and attaches to one. The build
// without windows has none.
class TSakuraHostDirectory {
public:
    virtual ~TSakuraHostDirectory() = default;
    virtual void ListSakuraHosts(TSakuraHostList& out) = 0;
    virtual std::unique_ptr<TVanethInterface_base> Attach(uintptr_t window) = 0;
};

class TNoSakuraHosts : public TSakuraHostDirectory {
public:
    void ListSakuraHosts(TSakuraHostList&) override {}
    std::unique_ptr<TVanethInterface_base> Attach(uintptr_t) override { return nullptr; }
};

// The data folder of an ini file path: up to and including the last "/",
// else the last "\" (a "\" that is the second byte of a double-byte
// character is not a separator); "" with neither.
std::string DataPathOf(const std::string& iniPath);

// The whole program: args are the command-line arguments after the program
// name. Returns the exit code.
int RunPavit(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             TSakuraHostDirectory& hosts);
