/*
 * Implements the line-based settings store and the integer parse it reads numbers with. FindKey
 * finds the first line of a key, and Lookup cuts the value out of it and remembers that line in
 * last_index_, which ReadBlock then starts after. Writes put their line first and call
 * MarkChanged, whose flags decide whether Flush or the destructor saves. The unsaved_, told_ and
 * unkeyed_ flags and the shared release_failed decide what is written and what is reported.
 */
#include "foundation/tprofiler.h"

#include <atomic>
#include <climits>

#include "foundation/datafilecodec.h"
#include "foundation/datafileio.h"
#include "core/exceptions.h"
#include "foundation/leadbyte.h"
#include "core/programend.h"
#include "foundation/texthelpers.h"

namespace {

// Set by a destructor whose changes were lost; ReleaseFailed reads and clears it in one atomic
// step.
std::atomic<bool> release_failed{false};

std::string Variant(const std::string& base, const char* extension)
{
    return ExtractFolder(base) + BareFileName(base) + extension;
}

// True when the line holds `brace` as a character of its own, not as the trail byte of a
// double-byte character ("\x83\x7d" is a katakana, not a closing brace).
bool HoldsCharacter(const std::string& line, char brace)
{
    for (size_t i = 0; i < line.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == brace)
            return true;
    }
    return false;
}

// A value or key can never add lines to the file.
std::string SingleLine(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return out;
}

}  // namespace

bool ParseIntegerText(std::string_view text, int32_t& value)
{
    // Only blanks before the sign are skipped, so "- 5" or "5 " fails.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // Blanks alone, or a sign or "$" with nothing after it, fail here.
    if (i >= text.size())
        return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        n = n * base + digit;
        // Checked at each digit, so a long digit run fails before n can overflow.
        if (n > static_cast<long long>(UINT32_MAX) + 1)
            return false;
    }
    if (negative)
        n = -n;
    // Hexadecimal texts may spell the bit pattern of a negative number ("$FFFFFFFF" is -1).
    if (base == 16 && n > INT32_MAX && n <= static_cast<long long>(UINT32_MAX))
        n -= static_cast<long long>(UINT32_MAX) + 1;
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    value = static_cast<int32_t>(n);
    return true;
}

tprofiler::tprofiler(const std::string& path, bool scrambled) : scrambled_(scrambled)
{
    // The ".dft" twin is a stale copy only when a variant read before it exists; otherwise it may
    // be the only copy of the settings (a converted legacy file) and stays.
    for (const char* ext : {".txt", ".aix", ".txx", ".thl", ".det"}) {
        if (DataFileExists(Variant(path, ext))) {
            DeleteDataFile(Variant(path, ".dft"));
            break;
        }
    }
    // A ".dat" path of a plain store is an old plain file under its former name. A scrambled
    // store leaves it to the codec, which converts it and removes it once the new form is written.
    if (ExtractFileExt(path) == ".dat" && !scrambled && DataFileExists(path))
        RenameDataFile(path, Variant(path, ".txt"));
    // LoadDataFile may read a variant of `path`; Load keeps the path it reports.
    Load(path);
}

// Skips the deleting and renaming of the other constructor. An empty separator becomes ",", so
// separator_[0] can be read.
tprofiler::tprofiler(const std::string& path, const std::string& separator, NoPreparation)
    : separator_(separator.empty() ? "," : separator)
{
    Load(path);
}

void tprofiler::Load(const std::string& path)
{
    MakeDataFolders(ExtractFolder(path));
    path_ = LoadDataFile(lines_, path);
    last_index_ = 0;
    changed_ = false;
    // Only a scrambled store read from a ".det" file can be unkeyed. Flush and the destructor then
    // drop its changes instead of saving them.
    unkeyed_ = scrambled_ && ExtractFileExt(path_) == ".det" && !DetFileKeyed(path_);
}

std::unique_ptr<tprofiler> tprofiler::CreateWithSeparator(const std::string& path, const std::string& separator)
{
    return std::unique_ptr<tprofiler>(new tprofiler(path, separator, NoPreparation{}));
}

std::unique_ptr<tprofiler> tprofiler::CreateSection(const std::string& path, const std::string& section)
{
    // Opened as a plain store, so the usual preparation of the file's variants runs first.
    std::unique_ptr<tprofiler> store(new tprofiler(path, false));
    tstringlistex lines;
    store->ExtractSection(lines, section);
    store->lines_.Assign(lines);
    // Keeps Flush and the destructor from writing the section's lines over the whole file.
    store->read_only_ = true;
    return store;
}

void tprofiler::DropUnkeyedChanges() noexcept
{
    // Only the first lost change is reported; later ones are dropped silently, and unsaved_ is
    // cleared in either case.
    if (unsaved_ && !told_) {
        told_ = true;
        try {
            ReportLostSave(path_);
        } catch (...) {
            // Nothing more can tell it.
        }
    }
    unsaved_ = false;
}

tprofiler::~tprofiler()
{
    // An unkeyed store never saves; pending changes only raise release_failed and go to
    // DropUnkeyedChanges.
    if (unkeyed_) {
        if (unsaved_)
            release_failed = true;
        DropUnkeyedChanges();
        return;
    }
    if (read_only_ || !changed_ || !unsaved_)
        return;
    try {
        Save();
    } catch (...) {
        // Destructors cannot throw; the old file is still whole, and the change is told about.
        release_failed = true;
        ReportLostSave(path_);
    }
}

bool tprofiler::ReleaseFailed()
{
    return release_failed.exchange(false);
}

void tprofiler::Save()
{
    if (scrambled_) {
        SaveDataFile(lines_, path_);
    } else {
        // A plain store never writes plain text under a scrambled extension, which the next load
        // would unscramble into garbage: it moves to the plain ".txt" twin, read first from then on.
        const std::string ext = ExtractFileExt(path_);
        if (ext == ".thl" || ext == ".dft" || ext == ".det")
            path_ = Variant(path_, ".txt");
        // Checked first, so a read-only target throws EInOutError. Flush turns that into
        // ProgramEnd, and the destructor records it.
        if (DataFileReadOnly(path_))
            throw EInOutError("cannot write " + path_);
        lines_.SaveToFile(path_);
    }
    // Reached only after a save succeeds, so after a failed save the changes stay pending.
    unsaved_ = false;
}

void tprofiler::Flush()
{
    if (unkeyed_) {
        DropUnkeyedChanges();
        return;
    }
    if (read_only_ || !changed_)
        return;
    try {
        Save();
    } catch (const ProgramEnd&) {
        throw;
    } catch (const std::exception& e) {
        throw ProgramEnd(e.what());
    }
}

int32_t tprofiler::FindKey(const std::string& key) const
{
    // L + separator begins with key + the separator's first byte.
    const char sep = separator_[0];
    const size_t n = key.size();
    for (int32_t i = 0; i < lines_.Count(); ++i) {
        const std::string& line = lines_[i];
        if (line.size() < n || line.compare(0, n, key) != 0)
            continue;
        // A line exactly equal to the key matches, as a key with no value. Otherwise the byte
        // after the key must be the separator's first byte, so key "ab" does not match "abc,1".
        const char next = line.size() > n ? line[n] : separator_[0];
        if (next == sep)
            return i;
    }
    return -1;
}

std::string tprofiler::Lookup(const std::string& key, const std::string& fallback, bool take)
{
    const int32_t i = FindKey(key);
    if (i < 0) {
        // Pointing past the end makes a following ReadBlock yield nothing.
        last_index_ = lines_.Count();
        return fallback;
    }
    last_index_ = i;
    const std::string& line = lines_[i];
    const size_t sep = line.find(separator_);
    // The value is everything after the first separator; a line without one yields the whole line.
    // Example: "size,10,20" gives "10,20".
    std::string value = sep == std::string::npos ? line : line.substr(sep + separator_.size());
    if (take) {
        lines_.Delete(i);
        MarkChanged();
    }
    return value;
}

std::string tprofiler::ReadString(const std::string& key, const std::string& fallback)
{
    return Lookup(key, fallback, false);
}

std::string tprofiler::TakeString(const std::string& key, const std::string& fallback)
{
    return Lookup(key, fallback, true);
}

int32_t tprofiler::ReadInteger(const std::string& key, int32_t fallback)
{
    int32_t value = fallback;
    // A missing key gives a text the parse rejects, so it returns the fallback, the same as for a
    // value that is not a number.
    const std::string text = Lookup(key, "Strings", false);
    return ParseIntegerText(text, value) ? value : fallback;
}

bool tprofiler::ReadBool(const std::string& key, bool fallback)
{
    return ReadInteger(key, fallback ? 1 : 0) != 0;
}

bool tprofiler::KeyExists(const std::string& key)
{
    return Lookup(key, "\x01", false) != "\x01";
}

std::string tprofiler::FindKeyByValue(const std::string& value, const std::string& fallback) const
{
    for (int32_t i = 0; i < lines_.Count(); ++i) {
        const std::string& line = lines_[i];
        const size_t sep = line.find(separator_);
        // The whole rest of the line must equal value, and the first (newest) matching line wins.
        if (sep != std::string::npos && line.compare(sep + separator_.size(), std::string::npos, value) == 0)
            return line.substr(0, sep);
    }
    return fallback;
}

bool tprofiler::ReadBlock(tstringlistex& out) const
{
    out.Clear();
    // Starts after the line of the last Lookup and stops at the first line holding a '}', leaving
    // out lines that hold a '{'. It returns true even when nothing is copied.
    for (int32_t i = last_index_ + 1; i < lines_.Count(); ++i) {
        const std::string& line = lines_[i];
        if (HoldsCharacter(line, '}'))
            break;
        if (!HoldsCharacter(line, '{'))
            out.Add(line);
    }
    return true;
}

void tprofiler::ExtractSection(tstringlistex& out, const std::string& section) const
{
    out.Clear();
    // Same walk as ReadBlock, but it starts after the line IndexOf finds for section.
    const int32_t start = lines_.IndexOf(section);
    if (start < 0)
        return;
    for (int32_t i = start + 1; i < lines_.Count(); ++i) {
        const std::string& line = lines_[i];
        if (HoldsCharacter(line, '}'))
            break;
        if (!HoldsCharacter(line, '{'))
            out.Add(line);
    }
}

void tprofiler::WriteString(const std::string& key, const std::string& value)
{
    const std::string k = SingleLine(key);
    if (k.empty() || k.find(separator_[0]) != std::string::npos)
        return;
    const int32_t i = FindKey(k);
    // The old line goes before the new one is inserted at the top, so each key keeps one line, and
    // it is the newest.
    if (i >= 0)
        lines_.Delete(i);
    lines_.Insert(0, k + separator_ + SingleLine(value));
    MarkChanged();
}

void tprofiler::WriteInteger(const std::string& key, int32_t value)
{
    WriteString(key, std::to_string(value));
}

void tprofiler::WriteBool(const std::string& key, bool value)
{
    WriteString(key, value ? "1" : "0");
}

void tprofiler::DeleteKey(const std::string& key)
{
    const int32_t i = FindKey(key);
    if (i < 0)
        return;
    lines_.Delete(i);
    MarkChanged();
}

void tprofiler::AddLine(const std::string& line)
{
    lines_.Add(SingleLine(line));
    MarkChanged();
}

void tprofiler::MergeFile(const std::string& path)
{
    if (!DataFileExists(path))
        return;
    tstringlistex other;
    other.LoadFromFile(path);
    for (int32_t i = 0; i < other.Count(); ++i) {
        const std::string& line = other[i];
        // Split on ',' whatever this store's separator is; lines with no comma or an empty key are
        // skipped.
        const size_t comma = line.find(',');
        if (comma == std::string::npos || comma == 0)
            continue;
        const std::string key = line.substr(0, comma);
        // Only keys this store lacks are taken, so its own values win. Each merged line is written
        // to the top, so merged lines end up in reverse file order.
        if (!KeyExists(key))
            WriteString(key, line.substr(comma + 1));
    }
}

void tprofiler::PrependFile(const std::string& path)
{
    if (!DataFileExists(path))
        return;
    tstringlistex other;
    other.LoadFromFile(path);
    // Inserting from the last line back keeps the other file's order at the top.
    for (int32_t i = other.Count() - 1; i >= 0; --i)
        lines_.Insert(0, other[i]);
}
