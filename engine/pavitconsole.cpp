/*
 * Runs the console: it lists the built-in engine as entry 0 and each running host from the
 * directory, then reads a choice. It either attaches to the chosen host or builds a TVanethEngine
 * with an ini loader behind a TVanethInterfacePavit. The chosen interface then serves a prompt
 * loop where "." toggles between echo mode, which sends the line as typed, and command mode, which
 * wraps it in "$(...)". Syntax errors from loading, requests and closing are printed, and the
 * console goes on.
 */
#include "engine/pavitconsole.h"

#include <istream>
#include <ostream>

#include "engine/numbertext.h"
#include "engine/vanethani.h"
#include "engine/vanethengine.h"
#include "engine/vanethinterface.h"
#include "engine/vanethsyntaxerror.h"

namespace {

const char kInterpreterLabel[] =
    "\x83\x43\x83\x93\x83\x5e\x81\x5b\x83\x76\x83\x8a\x83\x5e\x83\x82\x81\x5b\x83\x68";
const char kModeHint[] = "\x81\x75.\x81\x76\x82\xc5\x83\x82\x81\x5b\x83\x68\x90\xd8\x91\xd6";

// One line of input without its line end (LF, or CR LF), taken up to its
// first zero byte; false at the end of the input.
bool ReadConsoleLine(std::istream& in, std::string& line) {
    // getline removes only the LF, so the CR of a CR LF line is removed next.
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t zero = line.find('\0');
    // Text after a zero byte is dropped: "ab\0cd" becomes "ab".
    if (zero != std::string::npos) line.resize(zero);
    return true;
}

// The answer to "Attach : " as an unsigned number; false when the line holds
// none or one too large to be a host's number.
bool ParseChoice(const std::string& line, size_t& choice) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '+') ++i;
    size_t value = 0;
    bool any = false;
    for (; i < line.size() && IsAsciiDigit(line[i]); ++i) {
        value = value * 10 + static_cast<size_t>(line[i] - '0');
        // Stops size_t overflow on long digit runs; a value above a million is refused, and the
        // prompt repeats.
        if (value > 1000000) return false;
        any = true;
    }
    choice = value;
    // choice is written even when no digit was seen, so callers must test the return value.
    return any;
}

struct TChosenInterface {
    // The engine outlives the interface, which unloads through it.
    std::unique_ptr<TVanethEngine> engine;
    std::unique_ptr<TVanethInterface_base> interface;
    // Set when input ends at the host prompt; RunPavit then returns 0 without a request loop.
    bool ended = false;
};

void PrintError(std::ostream& out, const TVanethSyntaxError& error) {
    out << error.Describe() << "\n";
}

TChosenInterface SelectInterface(const std::string& dataPath, const std::string& iniPath,
                                 std::istream& in, std::ostream& out, TSakuraHostDirectory& hosts) {
    TChosenInterface chosen;
    out << "[0] : " << kInterpreterLabel << "\n";
    TSakuraHostList list;
    hosts.ListSakuraHosts(list);
    std::vector<uintptr_t> handles;
    for (const auto& host : list) {
        handles.push_back(host.first);
        out << "[" << handles.size() << "] : " << host.second << "\n";
    }
    size_t choice = 0;
    if (!handles.empty()) {
        for (;;) {
            out << "Attach : " << std::flush;
            std::string answer;
            if (!ReadConsoleLine(in, answer)) {
                chosen.ended = true;
                return chosen;
            }
            // Zero is accepted and picks the built-in engine; a number past the listed hosts asks
            // again.
            if (ParseChoice(answer, choice) && choice <= handles.size()) break;
        }
    }
    if (choice > 0) {
        chosen.interface = hosts.Attach(handles[choice - 1]);
        // A null from Attach falls through to the built-in engine.
        if (chosen.interface) return chosen;
    }
    auto loader = std::make_unique<TNS_VanethANI>();
    chosen.engine = std::make_unique<TVanethEngine>();
    // The engine pointer is set before Load. The raw pointer `loading` stays valid after the
    // loader moves into the interface, which then owns it.
    loader->engine = chosen.engine.get();
    TNS_VanethANI* loading = loader.get();
    chosen.interface = std::make_unique<TVanethInterfacePavit>(std::move(loader), chosen.engine.get());
    try {
        loading->Load(dataPath, iniPath);
    } catch (const TVanethSyntaxError& error) {
        // The files before the faulty line stay loaded; the console goes on.
        PrintError(out, error);
    }
    return chosen;
}

}  // namespace

std::string DataPathOf(const std::string& iniPath) {
    // A "/" anywhere wins over every backslash.
    size_t slash = iniPath.rfind('/');
    if (slash != std::string::npos) return iniPath.substr(0, slash + 1);
    size_t backslash = std::string::npos;
    // Steps over both bytes of a double-byte character, so a second byte equal to "\" is not taken
    // as a separator.
    for (size_t i = 0; i < iniPath.size(); ++i) {
        if (IsVanethLeadByte(iniPath[i])) {
            ++i;
            continue;
        }
        if (iniPath[i] == '\\') backslash = i;
    }
    return backslash == std::string::npos ? std::string() : iniPath.substr(0, backslash + 1);
}

int RunPavit(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             TSakuraHostDirectory& hosts) {
    std::string iniPath = "./vaneth.ini";
    std::string dataPath = "./";
    if (!args.empty()) {
        iniPath = args[0];
        dataPath = DataPathOf(iniPath);
    }
    out << "pavit - console of the Vaneth dictionary engine\n";
    out << "Vaneth kernel with the VXS inline script\n\n";

    TChosenInterface chosen = SelectInterface(dataPath, iniPath, in, out, hosts);
    if (chosen.ended) {
        out << "\n" << std::flush;
        return 0;
    }
    TVanethInterface_base& interface = *chosen.interface;
    out << "\nKernel version " << interface.GetVersion() << "\n\n" << kModeHint << "\n";

    bool commandMode = false;
    for (;;) {
        out << (commandMode ? "command-mode > " : "echo-mode > ") << std::flush;
        std::string line;
        if (!ReadConsoleLine(in, line)) {
            out << "\n";
            break;
        }
        if (line.empty()) continue;
        if (line == "exit") break;
        if (line == ".") {
            commandMode = !commandMode;
            continue;
        }
        try {
            out << interface.Request(commandMode ? "$(" + line + ")" : line) << "\n";
        } catch (const TVanethSyntaxError& error) {
            PrintError(out, error);
        }
    }
    try {
        interface.Close();
    } catch (const TVanethSyntaxError& error) {
        PrintError(out, error);
    }
    // The interface goes before the engine because it unloads through it.
    chosen.interface.reset();
    chosen.engine.reset();
    out << std::flush;
    return 0;
}
