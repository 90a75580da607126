// pavit: the console interpreter of the Vaneth dictionary engine.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "engine/pavitconsole.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "engine/sakuraapi.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args;
    // Only the first argument (the ini file) is used.
    if (argc > 1) args.push_back(argv[1]);
#ifdef _WIN32
    // Input bytes as typed (a Shift-JIS text never holds 0x1A, but a pasted
    // one must not end the input); output keeps the console's CR LF.
    _setmode(_fileno(stdin), _O_BINARY);
    TSakuraApiHosts hosts;
#else
    TNoSakuraHosts hosts;
#endif
    try {
        return RunPavit(args, std::cin, std::cout, hosts);
    } catch (const std::exception& e) {
        std::cout << std::flush;
        std::cerr << "pavit: " << e.what() << std::endl;
        return 1;
    }
}
