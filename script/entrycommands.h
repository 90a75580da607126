// Commands that read, change and run dictionary entries, and "echo" and "rand".
#pragma once

#include "script/vxsengine.h"

VXS_DECLARE_COMMAND(VXS_echo);
VXS_DECLARE_COMMAND(VXS_set);
VXS_DECLARE_COMMAND(VXS_adddict);
VXS_DECLARE_COMMAND(VXS_clear);
VXS_DECLARE_COMMAND(VXS_enumerate);
VXS_DECLARE_COMMAND(VXS_eval);
VXS_DECLARE_COMMAND(VXS_entry);
VXS_DECLARE_COMMAND(VXS_get);
VXS_DECLARE_COMMAND(VXS_size);
VXS_DECLARE_COMMAND(VXS_inc);
VXS_DECLARE_COMMAND(VXS_dec);
VXS_DECLARE_COMMAND(VXS_pirocall);
VXS_DECLARE_COMMAND(VXS_rand);

// words[first] onwards joined with one blank between neighbours.
std::string JoinWords(const std::vector<std::string>& words, size_t first);
