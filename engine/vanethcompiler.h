// Recursive-descent compiler from word and script text to code. It writes
// the packed form of the tree (vanethpackedcode.h) and never fails: what is
// not a valid substitution stays literal text.
#pragma once

#include <cstdint>

#include "engine/vanethlexer.h"
#include "engine/vanethpackedcode.h"

// Nesting of "$(" beyond which a further "$(" stays literal text, so that no
// input makes the compiler, or the runs and destructors of its trees, recurse
// without bound.
constexpr unsigned kMaxScriptNesting = 64;

// A whole word as one node appended to out: nothing, its only piece, or a
// word node of its pieces. The terminator (0 = none) is consumed; blanks
// before it are dropped, and without one trailing blanks are kept.
bool CompileWordCode(TVanethPackedCode& out, TVanethLexer& lexer, char terminator);
