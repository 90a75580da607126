#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/tstringlistex.h"

// The settings store: the lines of one text file, each a key, a separator and a value, newest
// line first. A store is loaded when it is made (any plain or scrambled variant of the file is
// found through LoadDataFile) and saved when it is released, only when something changed.
//
// Saving goes through a temporary file renamed over the target, so a failed save leaves the old
// file whole. Flush reports a failed save by throwing ProgramEnd; the destructor, which must not
// throw, records it instead (ReleaseFailed) and reports it (ReportLostSave: the debug log and a
// box as the windowed programs exit).
class tprofiler {
public:
    // Opens the store of `path`; with `scrambled` it is saved in the scrambled form its
    // extension asks for.
    explicit tprofiler(const std::string& path, bool scrambled = false);
    ~tprofiler();
    tprofiler(const tprofiler&) = delete;
    tprofiler& operator=(const tprofiler&) = delete;

    // A store whose lines use another separator; nothing is renamed or removed when it opens.
    static std::unique_ptr<tprofiler> CreateWithSeparator(const std::string& path, const std::string& separator);
    // A read-only view of one section of the file; never saved.
    static std::unique_ptr<tprofiler> CreateSection(const std::string& path, const std::string& section);

    // Saves when something changed (again at every call); throws ProgramEnd when the file
    // cannot be written, the old file then being left as it was. A scrambled store read from a
    // ".det" file whose key the registry lacks is never saved (its key may be another folder's):
    // the file stays as it is, the program goes on, and the first change that is not kept is
    // reported once (ReportLostSave).
    void Flush();

    std::string Lookup(const std::string& key, const std::string& fallback, bool take);
    std::string ReadString(const std::string& key, const std::string& fallback);
    std::string TakeString(const std::string& key, const std::string& fallback);
    int32_t ReadInteger(const std::string& key, int32_t fallback);
    bool ReadBool(const std::string& key, bool fallback);
    bool KeyExists(const std::string& key);
    std::string FindKeyByValue(const std::string& value, const std::string& fallback) const;
    bool ReadBlock(tstringlistex& out) const;
    void ExtractSection(tstringlistex& out, const std::string& section) const;

    // Writes put the key's line first. CR, LF and NUL in a key or value become blanks, so that
    // no value can add lines to the file; a key that holds the separator (or is empty) cannot
    // be stored and is ignored.
    void WriteString(const std::string& key, const std::string& value);
    void WriteInteger(const std::string& key, int32_t value);
    void WriteBool(const std::string& key, bool value);
    void DeleteKey(const std::string& key);
    void AddLine(const std::string& line);

    void MergeFile(const std::string& path);
    void PrependFile(const std::string& path);

    const std::string& Path() const { return path_; }
    const std::string& Separator() const { return separator_; }
    int32_t LastIndex() const { return last_index_; }
    bool Changed() const { return changed_; }
    bool Scrambled() const { return scrambled_; }
    const tstringlistex& Lines() const { return lines_; }

    // True (once) when a store released since the last call could not be saved.
    static bool ReleaseFailed();

private:
    struct NoPreparation {};
    tprofiler(const std::string& path, const std::string& separator, NoPreparation);
    void Load(const std::string& path);
    int32_t FindKey(const std::string& key) const;
    void Save();
    void MarkChanged() { changed_ = true; unsaved_ = true; }
    void DropUnkeyedChanges() noexcept;

    int32_t last_index_ = 0;
    std::string separator_ = ",";
    bool changed_ = false;
    bool scrambled_ = false;
    bool read_only_ = false;
    bool unsaved_ = false;  // changed since the last save
    bool unkeyed_ = false;  // read from a ".det" file whose key the registry lacks: never saved
    bool told_ = false;     // its lost changes were reported
    tstringlistex lines_;
    std::string path_;
};

// The class library's integer parse: leading blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, nothing after; false (value untouched) otherwise or when the
// number leaves the signed 32-bit range.
bool ParseIntegerText(std::string_view text, int32_t& value);
// The number `text` holds by that parse, or `fallback` when it holds none.
inline int32_t NumberOr(std::string_view text, int32_t fallback)
{
    int32_t v = 0;
    return ParseIntegerText(text, v) ? v : fallback;
}
