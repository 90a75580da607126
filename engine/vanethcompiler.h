// Recursive-descent compiler from word and script text to code trees. It never
// fails: what is not a valid substitution stays literal text.
#pragma once

#include "engine/vanethcode.h"
#include "engine/vanethlexer.h"

// Nesting of "$(" beyond which a further "$(" stays literal text, so that no
// input makes the compiler, or the runs and destructors of its trees, recurse
// without bound.
constexpr unsigned kMaxScriptNesting = 64;

// The pieces of one word up to the terminator (consumed; 0 = none). Blanks
// before a terminator are dropped; without one, trailing blanks are kept.
bool CompileWordPieces(TVanethCodeList& out, TVanethLexer& lexer, char terminator);
bool CompileSubstitution(TVanethCodeList& out, TVanethLexer& lexer);
bool CompileLiteral(TVanethCodeString& node, TVanethLexer& lexer);
bool CompileInlineScript(TVanethStatementList& out, TVanethLexer& lexer);
bool CompileStatement(TVanethCodeList& out, TVanethLexer& lexer);
