#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "core/handles.h"

// Texts cross into outside modules as fixed global memory blocks of exactly their bytes.

// A fixed, zero-filled block holding the string's bytes (no terminator); none for an empty
// string or when the block cannot be allocated. A module it is handed to takes it over.
tglobalblock StringToGlobalBlock(const std::string& text);
// The same, and `length` receives the byte count the receiver is told: the text's length, or 0
// when no block was made (a module must never see a stale length beside no block).
tglobalblock StringToGlobalBlock(const std::string& text, long& length);
// The same for the text made of the pieces joined, written straight into the block: one
// allocation, no joined copy first.
tglobalblock PiecesToGlobalBlock(const std::string_view* pieces, size_t count, long& length);
// Copies `length` bytes of a block a module returned (never more than the block holds; nothing
// from a block whose size the system cannot tell); the block is freed. A null block gives the
// empty text.
std::string GlobalBlockToString(tglobalblock block, long length);
// The same into `out`, whose storage is reused.
void GlobalBlockToString(tglobalblock block, long length, std::string& out);
