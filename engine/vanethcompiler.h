// Recursive-descent compiler from word and script text to code. It writes
// the packed form of the tree (vanethpackedcode.h) and never fails: what is
// not a valid substitution stays literal text.
#pragma once

#include <cstdint>
#include <string>

#include "engine/vanethlexer.h"
#include "engine/vanethpackedcode.h"

// Nesting of "$(" beyond which a further "$(" stays literal text, so that no
// input makes the compiler, or the runs and destructors of its trees, recurse
// without bound. The stack one level of the deepest form ("$(echo a$(echo
// a...") costs, measured by bench/engine/nesting_bench, in bytes, win64
// (mingw -O2, under wine) / Linux (g++ -O3) / Linux with the address
// sanitizer:
//   compile 208 / 158 / 512, unpack 624 / 480 / 6000, run 1056 / 912 / 4528,
//   source form 480 / 310 / 1152, destruction 192 / 96 / 237.
// At 256 levels the deepest pass, a run, takes 270 KB on win64, and a run as
// deep as the run depth allows (TVxsEngine::kMaxRunDepth) with a tree unpacked
// at its bottom about 500 KB: a quarter of the 2 MB that the main threads of
// pavit and the host (and threads started with the default) reserve. The
// sanitizer build runs its tests on Linux's 8 MB main thread. The loader's
// workers only compile (54 KB at this depth on win64) and get a stack of
// their own (TDictionaryReader::kThreadStack).
constexpr unsigned kMaxScriptNesting = 256;

// A whole word as one node appended to out: nothing, its only piece, or a
// word node of its pieces. The terminator (0 = none) is consumed; blanks
// before it are dropped, and without one trailing blanks are kept.
bool CompileWordCode(TVanethPackedCode& out, TVanethLexer& lexer, char terminator);
// The same written into buffer from the offset `end` on, which then moves
// past the node (it stays for nothing). The buffer grows ahead in steps, so
// it may end past the node with room for more: one buffer takes the words
// of many lines, each written where it stays.
bool CompileWordAt(std::string& buffer, size_t& end, TVanethLexer& lexer, char terminator);
