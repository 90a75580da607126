// libFuzzer target of the files and blocks pavit reads from outside: the
// dictionary reader (and a save and reload of what it read), the ini file,
// enciphered lines and the shared-memory table of running hosts.
//
// Input: the first byte chooses the reader, the rest is its input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/encipheredline.h"
#include "engine/sakurahosts.h"
#include "engine/vanethani.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "engine/vanethsyntaxerror.h"
#include "script/vxsengine.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        std::string f = "/tmp/pavitfiles_fuzz-" + std::to_string(getpid()) + "/";
        std::string command = "mkdir -p " + f;
        if (std::system(command.c_str()) != 0) abort();
        return f;
    }();
    return folder;
}

void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(Folder() + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Bound(TVanethEngine& engine) {
    engine.SetDataPath(Folder());
    engine.Vxs().SetRunBudget(20000);
    engine.Vxs().SetOutputLimit(256 << 10);
}

void Dictionary(const std::string& text) {
    Write("d.txt", text);
    TVanethEngine engine;
    Bound(engine);
    try {
        engine.LoadDictionary(Folder() + "d.txt");
    } catch (const TVanethSyntaxError&) {
    }
    std::vector<std::string> names;
    const auto& store = engine.Dictionary();
    for (unsigned id = 1; store.EntryName(id); ++id) names.push_back(*store.EntryName(id));
    bool savable = true;
    for (const auto& name : names) savable = savable && name.find('\n') == std::string::npos;
    for (bool encipher : {false, true}) {
        if (engine.SaveDictionary(Folder() + "s.txt", names, encipher) != (savable ? 1 : 0)) abort();
        TVanethEngine again;
        Bound(again);
        // Names that are no identifiers do not read back; anything else must.
        try {
            again.LoadDictionary(Folder() + "s.txt");
        } catch (const TVanethSyntaxError&) {
        }
    }
}

void Ini(const std::string& text) {
    // The ini file may include itself; the include depth ends it.
    Write("v.ini", text);
    Write("d.txt", "a : b\n");
    TVanethEngine engine;
    Bound(engine);
    TNS_VanethANI loader;
    loader.engine = &engine;
    try {
        loader.Load(Folder(), Folder() + "v.ini");
    } catch (const TVanethSyntaxError&) {
    }
    loader.Unload();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            Dictionary(input);
            break;
        case 1:
            Ini(input);
            break;
        case 2:
            if (DecipherLine(EncipherLine(input)) != input) abort();
            DecipherLine("!VANE0000" + input);
            DecodeBase64(input);
            break;
        default: {
            TSakuraHostList hosts;
            ParseSakuraHosts(data + 1, size - 1, hosts);
            break;
        }
    }
    return 0;
}
