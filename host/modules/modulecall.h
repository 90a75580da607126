#pragma once
#include <string>
#include <string_view>

#include "host/modules/modulelibrary.h"

// Calls into outside modules with the block hand-over: every text goes in as a global block of
// exactly its bytes, which the module takes over; every block that comes back is copied and
// freed. Each call runs guarded: a hardware fault inside the module (or in the block it hands
// back) makes the call return false, and the host goes on. A missing entry (nullptr) is never
// called and also gives false.

bool CallModuleLoad(ModuleLoadEntry entry, const std::string& text);
bool CallModuleUnload(ModuleUnloadEntry entry);
bool CallModuleText(ModuleTextEntry entry, const std::string& text, std::string& answer);
// The same for the text made of the pieces joined, which go straight into the block.
bool CallModuleText(ModuleTextEntry entry, const std::string_view* pieces, size_t count, std::string& answer);
bool CallModuleQuery(ModuleQueryEntry entry, std::string& answer);

// How many module calls are on the stack now (GUI thread): a module that handles window messages
// during its call can bring the host back in, and what would free or re-enter the module waits.
int ModuleCallDepth();
