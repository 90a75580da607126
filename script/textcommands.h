// "escape", "help", "ver", "urllist" and "chr": commands that build texts.
#pragma once

#include "script/vxsengine.h"

VXS_DECLARE_COMMAND(VXS_escape);
VXS_DECLARE_COMMAND(VXS_help);
VXS_DECLARE_COMMAND(VXS_ver);
VXS_DECLARE_COMMAND(VXS_urllist);
VXS_DECLARE_COMMAND(VXS_chr);
