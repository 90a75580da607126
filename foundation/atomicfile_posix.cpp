#include "foundation/atomicfile.h"

#include <cstdio>

bool RenameReplacing(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}
