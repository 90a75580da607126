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
#include <cstring>
#include <string>

#include "engine/vanethcode.h"

class TVanethPackedCode {
public:
    std::string bytes;

    size_t Size() const { return bytes.size(); }
    void Clear() { bytes.clear(); }
    // The kind of the node that starts at the offset.
    TVanethCode_base::Kind KindAt(size_t offset) const {
        return static_cast<TVanethCode_base::Kind>(static_cast<unsigned char>(bytes[offset]));
    }
    // Puts the whole code inside a context node when its top node is a word,
    // an inline script or a statement, as a stored or run tree is.
    void WrapInContext();
    // Whether code with this top node kind goes inside a context node.
    static bool NeedsContext(TVanethCode_base::Kind top);

    static void StoreNumber(char* at, uint32_t value) {
        at[0] = static_cast<char>(value);
        at[1] = static_cast<char>(value >> 8);
        at[2] = static_cast<char>(value >> 16);
        at[3] = static_cast<char>(value >> 24);
    }
    static uint32_t ReadNumber(const char* at);

    // Bytes of a header: the kind and one number.
    static constexpr size_t kHeaderSize = 5;
};

// Writes nodes into a string from an offset on. A word is written in many
// small pieces, and appending each to a string costs a call: the writer grows
// the string ahead in steps and writes through a cursor instead. It never
// cuts the string: the bytes written end at Size(), and what lies past it is
// room, which the owner cuts off or keeps for the next use.
class TVanethPackedWriter {
public:
    TVanethPackedWriter(std::string& buffer, size_t start)
        : buffer(buffer), data(&buffer[0]), used(start), limit(buffer.size()) {
        // A start past the end grows the string up to it.
        if (start > limit) Grow(0);
    }
    TVanethPackedWriter(const TVanethPackedWriter&) = delete;
    TVanethPackedWriter& operator=(const TVanethPackedWriter&) = delete;

    // Offsets count from the start of the string, bytes before the writer's included.
    size_t Size() const { return used; }
    const char* Data() const { return data; }
    void Truncate(size_t size) { used = size; }

    // Room for n more bytes at the end; Advance then keeps what was written there.
    char* Room(size_t n) {
        if (n > limit - used) Grow(n);
        return data + used;
    }
    void Advance(size_t n) { used += n; }

    void Put(char c) {
        *Room(1) = c;
        ++used;
    }
    void Put(const char* from, size_t n) {
        MoveBytes(Room(n), from, n);
        used += n;
    }
    void PutNumber(uint32_t value) {
        TVanethPackedCode::StoreNumber(Room(4), value);
        used += 4;
    }
    void PatchNumber(size_t offset, uint32_t value) { TVanethPackedCode::StoreNumber(data + offset, value); }
    void PutHeader(TVanethCode_base::Kind kind, uint32_t number) {
        char* at = Room(TVanethPackedCode::kHeaderSize);
        at[0] = static_cast<char>(kind);
        TVanethPackedCode::StoreNumber(at + 1, number);
        used += TVanethPackedCode::kHeaderSize;
    }

    void PutText(TVanethCode_base::Kind kind, const char* from, size_t n) {
        PutHeader(kind, static_cast<uint32_t>(n));
        Put(from, n);
    }
    void PutTempEntryCall(uint32_t index) { PutHeader(TVanethCode_base::KindTempEntryCall, index); }

    // A node with a list of children: the header now, the count when the
    // children are written. Returns the header's offset.
    size_t BeginList(TVanethCode_base::Kind kind) {
        const size_t mark = used;
        PutHeader(kind, 0);
        return mark;
    }
    // Ends the list at the offset with count children: with none the node is
    // removed; with one and collapse set, the child takes the node's place.
    void EndList(size_t mark, uint32_t count, bool collapse) {
        if (count == 0) {
            used = mark;
        } else if (count == 1 && collapse) {
            const size_t child = mark + TVanethPackedCode::kHeaderSize;
            MoveBytes(data + mark, data + child, used - child);
            used -= TVanethPackedCode::kHeaderSize;
        } else {
            PatchNumber(mark + 1, count);
        }
    }
    // A node holding bytes, written in pieces: the header now, the length
    // when the bytes are written. Returns the header's offset.
    size_t BeginText(TVanethCode_base::Kind kind) { return BeginList(kind); }
    // The length of the bytes written since BeginText.
    size_t TextSize(size_t mark) const { return used - mark - TVanethPackedCode::kHeaderSize; }
    void EndText(size_t mark) { PatchNumber(mark + 1, static_cast<uint32_t>(TextSize(mark))); }

private:
    // Moves n bytes to a place that does not overlap them or lies before
    // them. Most pieces of a word, and most children moved over a header,
    // are a few bytes long: moved inline they cost less than a call.
    static void MoveBytes(char* to, const char* from, size_t n) {
        // Each width reads all its bytes before it writes any.
        if (n >= 8 && n <= 16) {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4 && n < 8) {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n < 4) {
            for (size_t i = 0; i < n; ++i) to[i] = from[i];
        } else {
            std::memmove(to, from, n);
        }
    }

    std::string& buffer;
    char* data;
    size_t used;
    size_t limit;

    void Grow(size_t n);
};

// The tree of packed code (one whole node); null for empty or cut-off code.
TVanethCodePtr UnpackCode(const char* data, size_t size);
inline TVanethCodePtr UnpackCode(const std::string& packed) { return UnpackCode(packed.data(), packed.size()); }
// Appends the packed form of the tree.
void PackCode(const TVanethCode_base& tree, TVanethPackedCode& out);
