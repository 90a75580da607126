// Linked into every DLL the project builds. The C++ runtime, linked into each DLL on its own,
// sets aside about 72 kB at the DLL's load for exceptions thrown when memory has run out, and
// never gives it back: a module loaded and freed at every ghost change left one such reserve
// behind each time. This object is made before the DLL's other statics, so it is destroyed after
// all of them (when the DLL is freed, or the process ends) and returns the reserve then, and
// after it the kernel objects the runtime's thread library keeps (runtimehandles.cpp).
#include "dlls/runtime/runtimehandles.h"

namespace __gnu_cxx {
void __freeres();
}

namespace {

struct treleasereserve {
    treleasereserve() {}
    ~treleasereserve()
    {
        __gnu_cxx::__freeres();
        ReleaseRuntimeHandles();
    }
};

treleasereserve releasereserve __attribute__((init_priority(101)));

}  // namespace
