// Reading and writing dictionary files. The file formats come with the
// dictionary reader; until it is in place no file is read or written.
#include "engine/vanethengine.h"

int TVanethEngine::LoadDictionary(const std::string&) { return 0; }

int TVanethEngine::SaveDictionary(const std::string&, const std::vector<std::string>&, bool) {
    return 0;
}
