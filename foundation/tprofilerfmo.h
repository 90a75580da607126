#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/handles.h"
#include "foundation/tstringlistex.h"

// The key/value table over a named shared memory block ("Sakura"): a 32-bit size word at
// offset 0, then text lines of key, 0x01 and value, each ended by CR LF, ended by a zero byte.
// A table opens an existing mapping (it never creates one), takes a snapshot of the lines and
// writes the whole block back after each change.
//
// The block is shared with other programs, so it is read as untrusted: a size word that is
// damaged or larger than the mapping reads as an empty table, and no read or write ever leaves
// the mapped view. Writers of every process take the mutex mapping name + ".lock" around each
// change and build the change on the block's current lines, so a change of another host made
// since this table was opened is kept rather than overwritten.
class tprofilerfmo {
public:
    explicit tprofilerfmo(const std::string& mapping_name);
    ~tprofilerfmo();
    tprofilerfmo(const tprofilerfmo&) = delete;
    tprofilerfmo& operator=(const tprofilerfmo&) = delete;

    void Load();
    // Writes the block when something changed: the size word, then as many whole lines as fit
    // in size - 4 bytes (a line is never cut, so no reader takes half a value for a value), then
    // zero bytes.
    void Save();
    // The value of the first line whose key equals the key in lower case; the default when none.
    std::string GetString(const std::string& key, const std::string& fallback) const;
    // Replaces the first line of the key (keeping its place) or appends one, and saves. CR, LF,
    // NUL and 0x01 cannot be stored (they would make lines of their own) and are dropped.
    void SetString(const std::string& key, const std::string& value);
    void SetInteger(const std::string& key, int32_t number);
    // Removes the first line of the key and saves (rewrites the block even when none was found).
    void Delete(const std::string& key);
    // Sets the size written with the next change, and saves.
    void SetSize(int32_t size);

    bool Mapped() const { return mapped_; }
    bool Changed() const { return changed_; }
    int32_t Size() const { return size_; }
    const tstringlistex& Lines() const { return lines_; }

private:
    // Reads the block's lines; false (lines left alone) when the size word is not valid.
    bool ReadBlock(tstringlistex& lines, int32_t& size) const;
    int32_t IndexOfKey(const std::string& lower_key) const;
    void Change(const std::string& key, const std::string* value);

    bool changed_ = false;
    int32_t size_ = 0;
    bool mapped_ = false;
    tkernelhandle mapping_;
    tfileview mapped_view_;
    unsigned char* view_ = nullptr;  // mapped_view_'s bytes
    size_t view_size_ = 0;  // the bytes the view really holds
    tstringlistex lines_;
    tkernelhandle lock_;
};
