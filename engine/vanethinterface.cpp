#include "engine/vanethinterface.h"

#include "engine/vanethani.h"
#include "engine/vanethengine.h"

TVanethInterfacePavit::TVanethInterfacePavit(std::unique_ptr<TNS_VanethANI> loader,
                                             TVanethEngine* engine)
    : loader(std::move(loader)), engine(engine) {}

TVanethInterfacePavit::~TVanethInterfacePavit() {
    // An error of "system.OnUnload" has nowhere to go from a destructor; the
    // console calls Close first and reports it there.
    try {
        Close();
    } catch (...) {
    }
}

std::string TVanethInterfacePavit::Request(const std::string& text) {
    return engine->RunScript(text);
}

void TVanethInterfacePavit::Close() {
    if (closed) return;
    closed = true;
    loader->Unload();
}
