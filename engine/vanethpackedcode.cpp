/*
 * Converts code trees to and from the packed byte form described in the header. Pack walks a tree
 * in pre-order and writes each node through a TVanethPackedWriter. PackCode appends that output to
 * a TVanethPackedCode and cuts off the writer's spare room. UnpackCode reads it back with
 * TUnpacker, which checks every length and count against the bytes left and caps nesting depth,
 * returning null for damaged input. Grow supplies the writer's room, and WrapInContext puts a
 * context byte in front of code whose top node is a word, a script or a statement.
 */
#include "engine/vanethpackedcode.h"

#include <algorithm>
#include <vector>

#include "engine/vanethcompiler.h"
#include "engine/vanethentrycall.h"

// For used 10, n 4 and an empty buffer, the size becomes max(14, 0, 266) = 266. With used 300, a
// buffer of 300 and n 20, it becomes max(320, 600, 556) = 600.
void TVanethPackedWriter::Grow(size_t n) {
    // Steps double, so that a long word takes few of them, and the first is
    // one most words fit in.
    buffer.resize(std::max({used + n, 2 * buffer.size(), used + 256}));
    // Resizing can move the string's storage, so the cursor and limit are taken again; a pointer
    // returned by an earlier Room is stale after this.
    data = &buffer[0];
    limit = buffer.size();
}

bool TVanethPackedCode::NeedsContext(TVanethCode_base::Kind top) {
    return top == TVanethCode_base::KindWord || top == TVanethCode_base::KindInlineScript ||
           top == TVanethCode_base::KindInlineScriptStatement;
}

void TVanethPackedCode::WrapInContext() {
    // Inserting at the front shifts the whole code by one byte. Empty code is left as it is, since
    // it has no top kind to read.
    if (!bytes.empty() && NeedsContext(KindAt(0)))
        bytes.insert(bytes.begin(), static_cast<char>(TVanethCode_base::KindContext));
}

// Little-endian, the inverse of StoreNumber: the bytes 01 02 00 00 read as 0x0201, which is 513.
uint32_t TVanethPackedCode::ReadNumber(const char* at) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

namespace {

// Reads nodes off packed code; every read is checked against the end, so cut
// or foreign bytes give null rather than a read past the buffer.
class TUnpacker {
public:
    TUnpacker(const char* data, size_t size) : at(data), end(data + size) {}

    TVanethCodePtr Node() {
        // Empty input and nesting past kMaxDepth both give null, so a deeply nested byte string
        // cannot run the recursion down the stack.
        if (at == end || depth >= kMaxDepth) return nullptr;
        ++depth;
        TVanethCodePtr node = Read();
        --depth;
        return node;
    }

private:
    // Deeper than any tree the compiler makes: each level of "$(" nesting is
    // at most a script, a statement and a word, below a context and a word.
    static constexpr unsigned kMaxDepth = 4 * kMaxScriptNesting + 16;
    const char* at;
    const char* end;
    unsigned depth = 0;

    TVanethCodePtr Read() {
        // Node has already checked that this byte exists.
        const auto kind = static_cast<TVanethCode_base::Kind>(static_cast<unsigned char>(*at++));
        uint32_t n = 0;
        // Every kind but context carries a 4-byte number right after its kind byte: a length, a
        // count or an index.
        if (kind != TVanethCode_base::KindContext && !Number(n)) return nullptr;
        switch (kind) {
            case TVanethCode_base::KindString: {
                std::string text;
                if (!Bytes(n, text)) return nullptr;
                return TVanethCodePtr(new TVanethCodeString(std::move(text)));
            }
            case TVanethCode_base::KindEntryCall: {
                std::string name;
                if (!Bytes(n, name)) return nullptr;
                return TVanethCodePtr(new TVanethCodeEntryCall(std::move(name)));
            }
            case TVanethCode_base::KindAndEntryCall: {
                // Fits runs before names(n), so a damaged count cannot allocate a huge vector;
                // each name then brings its own length.
                if (!Fits(n)) return nullptr;
                std::vector<std::string> names(n);
                for (auto& name : names) {
                    uint32_t length = 0;
                    if (!Number(length) || !Bytes(length, name)) return nullptr;
                }
                return TVanethCodePtr(new TVanethCodeAndEntryCall(std::move(names)));
            }
            case TVanethCode_base::KindTempEntryCall:
                return TVanethCodePtr(new TVanethCodeTempEntryCall(n));
            case TVanethCode_base::KindContext: {
                // A context has no number; its single inner node follows at once.
                TVanethCodePtr inner = Node();
                if (!inner) return nullptr;
                return TVanethCodePtr(new TVanethCodeContext(std::move(inner)));
            }
            case TVanethCode_base::KindWord: {
                TVanethCodeList pieces;
                if (!Fits(n) || !Children(n, pieces)) return nullptr;
                return TVanethCodePtr(new TVanethCodeWord(std::move(pieces)));
            }
            case TVanethCode_base::KindInlineScriptStatement: {
                TVanethCodeList arguments;
                if (!Fits(n) || !Children(n, arguments)) return nullptr;
                return TVanethCodePtr(new TVanethCodeInlineScriptStatement(std::move(arguments)));
            }
            case TVanethCode_base::KindInlineScript: {
                if (!Fits(n)) return nullptr;
                TVanethStatementList statements(n);
                for (auto& statement : statements) {
                    // Each statement must start with the statement kind byte, which makes the cast
                    // of the released node below match the type Read built.
                    if (at == end || *at != static_cast<char>(TVanethCode_base::KindInlineScriptStatement))
                        return nullptr;
                    TVanethCodePtr node = Node();
                    if (!node) return nullptr;
                    statement.reset(static_cast<TVanethCodeInlineScriptStatement*>(node.release()));
                }
                return TVanethCodePtr(new TVanethCodeInlineScript(std::move(statements)));
            }
        }
        // A kind byte outside the known kinds ends here with null.
        return nullptr;
    }

    bool Number(uint32_t& value) {
        if (end - at < 4) return false;
        value = TVanethPackedCode::ReadNumber(at);
        at += 4;
        return true;
    }

    bool Bytes(uint32_t n, std::string& out) {
        // The comparison is done in size_t, so a length near 2^32 is refused rather than read past
        // end.
        if (static_cast<size_t>(end - at) < n) return false;
        out.assign(at, n);
        at += n;
        return true;
    }

    // Each child takes at least one byte, so a count above the bytes left
    // is damaged: it is refused before any list is made for it.
    bool Fits(uint32_t n) const { return n <= static_cast<size_t>(end - at); }

    // The first child that fails makes the whole read fail; the partly filled list is then dropped
    // with its parent.
    bool Children(size_t n, TVanethCodeList& out) {
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            TVanethCodePtr child = Node();
            if (!child) return false;
            out.push_back(std::move(child));
        }
        return true;
    }
};

// Declared ahead because Pack and PackChildren call each other.
void Pack(const TVanethCode_base& tree, TVanethPackedWriter& out);

template <typename List>
void PackChildren(TVanethCode_base::Kind kind, const List& children, TVanethPackedWriter& out) {
    // The count goes into the header before the children, in the pre-order layout that Children
    // reads back.
    out.PutHeader(kind, static_cast<uint32_t>(children.size()));
    for (const auto& child : children) Pack(*child, out);
}

void Pack(const TVanethCode_base& tree, TVanethPackedWriter& out) {
    switch (tree.GetKind()) {
        case TVanethCode_base::KindString: {
            const std::string& text = static_cast<const TVanethCodeString&>(tree).text;
            out.PutText(TVanethCode_base::KindString, text.data(), text.size());
            break;
        }
        case TVanethCode_base::KindEntryCall: {
            const std::string& name = static_cast<const TVanethCodeEntryCall&>(tree).name;
            out.PutText(TVanethCode_base::KindEntryCall, name.data(), name.size());
            break;
        }
        case TVanethCode_base::KindAndEntryCall: {
            const auto& names = static_cast<const TVanethCodeAndEntryCall&>(tree).names;
            // Names "ab" and "c" pack as the kind byte, count 2, length 2, "ab", length 1, "c": 5
            // + 4 + 2 + 4 + 1 = 16 bytes.
            out.PutHeader(TVanethCode_base::KindAndEntryCall, static_cast<uint32_t>(names.size()));
            for (const auto& name : names) {
                out.PutNumber(static_cast<uint32_t>(name.size()));
                out.Put(name.data(), name.size());
            }
            break;
        }
        case TVanethCode_base::KindTempEntryCall:
            out.PutTempEntryCall(static_cast<const TVanethCodeTempEntryCall&>(tree).index);
            break;
        case TVanethCode_base::KindContext:
            // A context is only its kind byte, with its inner node written right after it.
            out.Put(static_cast<char>(TVanethCode_base::KindContext));
            Pack(*static_cast<const TVanethCodeContext&>(tree).inner, out);
            break;
        case TVanethCode_base::KindWord:
            PackChildren(TVanethCode_base::KindWord, static_cast<const TVanethCodeWord&>(tree).pieces, out);
            break;
        case TVanethCode_base::KindInlineScript:
            PackChildren(TVanethCode_base::KindInlineScript,
                         static_cast<const TVanethCodeInlineScript&>(tree).statements, out);
            break;
        case TVanethCode_base::KindInlineScriptStatement:
            PackChildren(TVanethCode_base::KindInlineScriptStatement,
                         static_cast<const TVanethCodeInlineScriptStatement&>(tree).arguments, out);
            break;
    }
}

}  // namespace

TVanethCodePtr UnpackCode(const char* data, size_t size) {
    TUnpacker unpacker(data, size);
    // Only one whole node is read; any bytes after it are ignored.
    return unpacker.Node();
}

void PackCode(const TVanethCode_base& tree, TVanethPackedCode& out) {
    // The writer starts at the current end of the bytes, so the packed tree is appended after what
    // is already there.
    TVanethPackedWriter writer(out.bytes, out.bytes.size());
    Pack(tree, writer);
    // The writer grows the string ahead in steps; this cuts off the unused room past the last byte
    // written.
    out.bytes.resize(writer.Size());
}
