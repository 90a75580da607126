// Blocks of memory kept for the next dictionary when a store lets them go.
//
// A dictionary's store takes its memory in a few sizes of large blocks (the
// bytes of its words, the pages of its per-word data). Handed back to the
// allocator, that memory mostly goes back to the system (glibc trims the top
// of its heaps, other heaps decommit large free blocks), so the next load, of
// the same ghost after a reload or of another engine in the same process,
// takes every page fresh again and pays a page fault for each. Kept here, up
// to a limit, the blocks are taken again as they are.
#pragma once

#include <cstddef>

// A block of `size` bytes: a kept one of that size, or a new one.
void* TakeKeptBlock(size_t size);
// Keeps the block (taken with that size) for a later TakeKeptBlock while the
// kept blocks stay within the limit; frees it otherwise.
void KeepBlock(void* block, size_t size);
// Frees every kept block.
void FreeKeptBlocks();
// Bytes held in kept blocks now.
size_t KeptBlockBytes();
