/*
 * Opens an existing named file mapping, keeps a snapshot of its key/value lines in a string list,
 * and writes the whole block back after each change. The constructor maps the view, measures it
 * with VirtualQuery, opens or creates the shared writers' mutex, and loads the block. GetString
 * reads only the snapshot. SetString, SetInteger and Delete all pass through Change, which takes
 * the mutex, re-reads the block, edits the lines and saves. ReadBlock and Save both bound the size
 * word by the measured view size.
 */
#include "foundation/tprofilerfmo.h"

#include <cstring>

#include "foundation/texthelpers.h"

namespace {

// How long a writer waits for the mutex, in milliseconds, before making its change without it.
constexpr DWORD kLockWaitMs = 2000;

// Strips the bytes that end lines or divide key from value, so a stored key or value can never add
// a line or a field: "a\r\nb" becomes "ab".
std::string WithoutLineBytes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // None of these bytes can be a trail byte, so dropping them never splits a character.
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0' && c != '\x01')
            out += c;
    return out;
}

// Holds the writers' mutex for one change. When another writer keeps it too long (or it cannot
// be made), the change goes ahead unserialised rather than not at all.
class WriterLock {
public:
    explicit WriterLock(HANDLE mutex) : mutex_(mutex)
    {
        if (mutex_) {
            const DWORD r = WaitForSingleObject(mutex_, kLockWaitMs);
            // WAIT_ABANDONED still hands ownership to this thread, so it must be released too. A
            // timeout or a failure leaves owned_ false, and the destructor then releases nothing.
            owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        }
    }
    ~WriterLock()
    {
        if (owned_)
            ReleaseMutex(mutex_);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    HANDLE mutex_;
    bool owned_ = false;
};

}  // namespace

tprofilerfmo::tprofilerfmo(const std::string& mapping_name)
{
    // The mapping is only opened, never created. On failure the view, mapped_ and the lock all
    // stay unset, so every later read and write is skipped.
    mapping_.reset(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, mapping_name.c_str()));
    if (mapping_)
        mapped_view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    view_ = static_cast<unsigned char*>(mapped_view_.get());
    if (view_) {
        MEMORY_BASIC_INFORMATION info{};
        // The name gives no size, so the region size reported for the view's first address is the
        // bound used by every later read and write.
        if (VirtualQuery(view_, &info, sizeof info) == sizeof info)
            view_size_ = info.RegionSize;
    }
    // A view of fewer than 4 bytes cannot hold the size word, so it counts as unmapped.
    mapped_ = view_ != nullptr && view_size_ >= 4;
    if (mapped_) {
        // Every process opens the same named mutex. If it cannot be made, lock_ stays empty and
        // WriterLock waits for nothing.
        lock_.reset(CreateMutexA(nullptr, FALSE, (mapping_name + ".lock").c_str()));
        Load();
    }
}

tprofilerfmo::~tprofilerfmo()
{
    // Writes only when changed_ is still set.
    Save();
}

bool tprofilerfmo::ReadBlock(tstringlistex& lines, int32_t& size) const
{
    if (!mapped_)
        return false;
    int32_t word;
    std::memcpy(&word, view_, sizeof word);
    size = word;
    // The size counts its own word, so 4 means an empty table. A word of 100 in a 4096-byte view
    // allows 96 text bytes at offset 4. `size` reports the word even when it is rejected.
    if (word < 4 || static_cast<uint64_t>(word) > view_size_)
        return false;
    const char* text = reinterpret_cast<const char*>(view_ + 4);
    const size_t limit = static_cast<size_t>(word) - 4;
    // The text ends at the first zero byte inside the limit, or at the limit itself.
    const void* zero = std::memchr(text, 0, limit);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : limit;
    lines.Clear();
    if (length > 0)
        CrlfTextToList(std::string(text, length), lines);
    return true;
}

void tprofilerfmo::Load()
{
    int32_t size = 0;
    // An invalid block loads as an empty table. size_ still takes the word that was read, so Save
    // later writes that size back, clamped to the view.
    if (!ReadBlock(lines_, size))
        lines_.Clear();
    size_ = size;
}

void tprofilerfmo::Save()
{
    if (!changed_)
        return;
    // Cleared before the mapped check, so an unmapped table stops reporting a change too.
    changed_ = false;
    if (!mapped_)
        return;
    // Never past the view, whatever the size says; a negative size counts as none.
    int64_t size = size_ < 0 ? 0 : size_;
    if (static_cast<uint64_t>(size) > view_size_)
        size = static_cast<int64_t>(view_size_);
    const size_t limit = static_cast<size_t>(size);
    // At least 4 bytes, for the size word. A size of 2 gives a 4-byte image that holds the word 2
    // and no lines. Bytes after the last line stay zero, so readers stop there.
    std::string image(limit > 4 ? limit : 4, '\0');
    const int32_t word = static_cast<int32_t>(size);
    std::memcpy(&image[0], &word, sizeof word);
    size_t at = 4;
    for (int32_t i = 0; i < lines_.Count(); ++i) {
        const std::string& line = lines_[i];
        // The first line that does not fit ends the loop, and every later line is dropped, even a
        // shorter one. With a limit of 20, a 7-byte line fills offsets 4 to 12, and a 6-byte line
        // then needs 13 + 6 + 2 = 21 bytes, so it stops.
        if (at + line.size() + 2 > limit)
            break;
        std::memcpy(&image[at], line.data(), line.size());
        at += line.size();
        image[at++] = '\r';
        image[at++] = '\n';
    }
    // Between 4 and view_size_ bytes are copied, because limit never exceeds the view and a mapped
    // view holds at least 4.
    std::memcpy(view_, image.data(), image.size());
}

int32_t tprofilerfmo::IndexOfKey(const std::string& lower_key) const
{
    for (int32_t i = 0; i < lines_.Count(); ++i)
        if (NthControlAField(lines_[i], 0) == lower_key)
            return i;
    return -1;
}

std::string tprofilerfmo::GetString(const std::string& key, const std::string& fallback) const
{
    const int32_t i = IndexOfKey(LowerText(key));
    return i < 0 ? fallback : NthControlAField(lines_[i], 1);
}

void tprofilerfmo::Change(const std::string& key, const std::string* value)
{
    // Only a mapped table locks. An unmapped one edits its snapshot alone.
    WriterLock lock(mapped_ ? lock_.get() : nullptr);
    if (mapped_) {
        // Build on what the block holds now: other hosts may have written since the snapshot.
        tstringlistex current;
        int32_t size = 0;
        // If the block is invalid, the change applies to the existing snapshot.
        if (ReadBlock(current, size)) {
            lines_.Assign(current);
            size_ = size;
        }
    }
    const std::string clean_key = WithoutLineBytes(key);
    // The key is looked up after cleaning, so it matches the line it would write.
    const int32_t i = IndexOfKey(LowerText(clean_key));
    if (value) {
        // The key keeps its case in the stored line.
        const std::string line = clean_key + '\x01' + WithoutLineBytes(*value);
        if (i >= 0)
            lines_.Put(i, line);
        else
            lines_.Add(line);
    } else if (i >= 0) {
        lines_.Delete(i);
    }
    // Set even when Delete found no line, so the block is still rewritten.
    changed_ = true;
    Save();
}

void tprofilerfmo::SetString(const std::string& key, const std::string& value)
{
    Change(key, &value);
}

void tprofilerfmo::SetInteger(const std::string& key, int32_t number)
{
    SetString(key, std::to_string(number));
}

void tprofilerfmo::Delete(const std::string& key)
{
    Change(key, nullptr);
}

void tprofilerfmo::SetSize(int32_t size)
{
    // Save writes nothing unless a change is pending.
    size_ = size;
    Save();
}
