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

// Each step writes nodes to out and adds their number to count; the result
// is whether it wrote any.

// The pieces of one word up to the terminator (consumed; 0 = none). Blanks
// before a terminator are dropped; without one, trailing blanks are kept.
bool CompileWordPieces(TVanethPackedWriter& out, uint32_t& count, TVanethLexer& lexer, char terminator);
// A run of adjacent substitutions and literal texts.
bool CompileSubstitution(TVanethPackedWriter& out, uint32_t& count, TVanethLexer& lexer);
// One text node of plain texts, quoted strings and "]".
bool CompileLiteral(TVanethPackedWriter& out, TVanethLexer& lexer);
// One inline-script node, "$(" to ")"; nothing and false when it holds no statement.
bool CompileInlineScript(TVanethPackedWriter& out, TVanethLexer& lexer);
// The arguments of one statement; true only when it ended with ";" and has one.
bool CompileStatement(TVanethPackedWriter& out, uint32_t& count, TVanethLexer& lexer);

// A whole word as one node appended to out: nothing, its only piece, or a
// word node of its pieces.
bool CompileWordCode(TVanethPackedCode& out, TVanethLexer& lexer, char terminator);
