// The packed form of a code tree: its nodes in pre-order in one byte string.
// The compiler writes this form, the dictionary stores words in it, and a
// tree is built from it only when a word is run or listed. Loading a large
// dictionary then makes no node and no allocation per word.
//
// Each node is its kind byte (TVanethCode_base::Kind) and its data:
//   text, entry call         4-byte length, then the bytes
//   and-entry call           4-byte count, then each name as 4-byte length and bytes
//   temporary entry call     4-byte index
//   word, inline script,
//   statement                4-byte count, then the children
//   context                  the inner node
// Numbers are little-endian and always four bytes, so the form of a tree is
// unique: two trees are equivalent (neither orders before the other) exactly
// when their packed forms are equal bytes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/vanethcode.h"

class TVanethPackedCode {
public:
    std::string bytes;

    size_t Size() const { return bytes.size(); }
    void Clear() { bytes.clear(); }
    void Truncate(size_t size) { bytes.resize(size); }
    // The kind of the node that starts at the offset.
    TVanethCode_base::Kind KindAt(size_t offset) const {
        return static_cast<TVanethCode_base::Kind>(static_cast<unsigned char>(bytes[offset]));
    }

    // A node with a list of children: the header now, the count when the
    // children are written. Returns the header's offset.
    size_t BeginList(TVanethCode_base::Kind kind);
    // Ends the list at the offset with count children: with none the node is
    // removed; with one and collapse set, the child takes the node's place.
    void EndList(size_t mark, uint32_t count, bool collapse);

    // A node holding bytes, written in pieces: the header now, the length
    // when the bytes are appended. Returns the header's offset.
    size_t BeginText(TVanethCode_base::Kind kind);
    void EndText(size_t mark);
    void AppendText(TVanethCode_base::Kind kind, const char* data, size_t size);
    void AppendText(TVanethCode_base::Kind kind, const std::string& text) {
        AppendText(kind, text.data(), text.size());
    }
    void AppendTempEntryCall(uint32_t index);
    // Puts the whole code inside a context node when its top node is a word,
    // an inline script or a statement, as a stored or run tree is.
    void WrapInContext();

    void AppendNumber(uint32_t value);
    void PatchNumber(size_t offset, uint32_t value);
    static uint32_t ReadNumber(const char* at);

    // Bytes of a header: the kind and one number.
    static constexpr size_t kHeaderSize = 5;
};

// The tree of packed code (one whole node); null for empty or cut-off code.
TVanethCodePtr UnpackCode(const char* data, size_t size);
inline TVanethCodePtr UnpackCode(const std::string& packed) { return UnpackCode(packed.data(), packed.size()); }
// Appends the packed form of the tree.
void PackCode(const TVanethCode_base& tree, TVanethPackedCode& out);
