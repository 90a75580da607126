#pragma once
#include <windows.h>

#include <string>

// Texts cross into outside modules as fixed global memory blocks of exactly their bytes.

// A fixed, zero-filled block holding the string's bytes (no terminator); nullptr for an empty
// string or when the block cannot be allocated. The receiver takes it over.
HGLOBAL StringToGlobalBlock(const std::string& text);
// The same, and `length` receives the byte count the receiver is told: the text's length, or 0
// when no block was made (a module must never see a stale length beside no block).
HGLOBAL StringToGlobalBlock(const std::string& text, long& length);
// Copies `length` bytes of a block a module returned (never more than the block holds; nothing
// from a block whose size the system cannot tell) and frees the block. A null block gives the
// empty text.
std::string GlobalBlockToString(HGLOBAL block, long length);
