#pragma once
#include <windows.h>

#include <string>

// Texts cross into outside modules as fixed global memory blocks of exactly their bytes.

// A fixed, zero-filled block holding the string's bytes (no terminator); nullptr for an empty
// string or when the block cannot be allocated. The receiver takes it over.
HGLOBAL StringToGlobalBlock(const std::string& text);
// Copies `length` bytes of a block a module returned (never more than the block holds) and
// frees the block. A null block gives the empty text.
std::string GlobalBlockToString(HGLOBAL block, long length);
