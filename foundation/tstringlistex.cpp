/*
 * A growable list of byte strings over a vector whose size is the capacity. count_ marks the slots
 * in use, and the slots from count_ up to the capacity are kept empty. Add and Insert grow the
 * capacity 32 slots at a time. Index, count and capacity errors go through the virtual Error,
 * which throws. CR/LF text, comma text, files and streams are split into the list or joined from
 * it, and the loaders guess a capacity from the byte count and then trim it to the count.
 */
#include "foundation/tstringlistex.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "foundation/atomicfile.h"
#include "core/exceptions.h"
#include "foundation/filebytes.h"
#include "core/stream.h"

namespace {
// Returned by reference for an out-of-range index, so operator[] never fails and the reference
// stays valid.
const std::string kEmpty;
}

int32_t tstringlistex::Add(const std::string& s)
{
    // Grows 32 slots at a time: the 33rd Add raises the capacity from 32 to 64.
    if (count_ == Capacity())
        SetCapacity(Capacity() + 32);
    items_[count_] = s;
    return count_++;
}

void tstringlistex::AddStrings(const tstringlistex& other)
{
    const int32_t n = other.count_;  // other may be this list
    for (int32_t i = 0; i < n; ++i)
        Append(other.items_[i]);
}

void tstringlistex::Assign(const tstringlistex& other)
{
    // Without this return, Clear would empty the source before it is copied.
    if (&other == this)
        return;
    Clear();
    AddStrings(other);
}

void tstringlistex::Clear()
{
    // SetCount(0) must come first, since SetCapacity refuses any capacity below the count. An
    // already empty capacity needs no work.
    if (Capacity() > 0) {
        SetCount(0);
        SetCapacity(0);
    }
}

void tstringlistex::Delete(int32_t i)
{
    if (i < 0 || i >= count_) {
        Error();
        return;
    }
    // The lines after it move up one place as a block: a move of a text is a few words, a swap
    // of two several times that, and a store that writes keys newest first moves its lines often.
    std::move(items_.begin() + i + 1, items_.begin() + count_, items_.begin() + i);
    --count_;
    // Empties the vacated last slot, which keeps every slot past the count empty.
    items_[count_].clear();
}

std::string tstringlistex::Get(int32_t i) const
{
    // Returns a copy and never calls Error; a bad index gives an empty string.
    if (i < 0 || i >= count_)
        return std::string();
    return items_[i];
}

const std::string& tstringlistex::operator[](int32_t i) const
{
    if (i < 0 || i >= count_)
        return kEmpty;
    return items_[i];
}

void tstringlistex::Put(int32_t i, const std::string& s)
{
    if (i < 0 || i >= count_) {
        Error();
        return;
    }
    items_[i] = s;
}

void tstringlistex::Insert(int32_t i, const std::string& s)
{
    // i == count_ is allowed and appends.
    if (i < 0 || i > count_) {
        Error();
        return;
    }
    if (count_ == Capacity())
        SetCapacity(Capacity() + 32);
    // Shifts [i, count_) up one place into the empty slot at count_, working from the back. A slot
    // exists there because the capacity was grown just above.
    std::move_backward(items_.begin() + i, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[i] = s;
    ++count_;
}

void tstringlistex::Exchange(int32_t i, int32_t j)
{
    if (i < 0 || i >= count_ || j < 0 || j >= count_) {
        Error();
        return;
    }
    if (i != j)
        items_[i].swap(items_[j]);
}

void tstringlistex::SortByCompare(CompareFunc compare)
{
    if (count_ > 1)
        QuickSort(0, count_ - 1, compare);
}

void tstringlistex::QuickSort(int32_t l, int32_t r, CompareFunc compare)
{
    int32_t i;
    do {
        i = l;
        int32_t j = r;
        // The pivot is copied, because Exchange may move the string that sits in the middle slot.
        const std::string pivot = items_[static_cast<uint32_t>(l + r) >> 1];
        do {
            while (compare(items_[i], pivot) < 0)
                ++i;
            while (compare(items_[j], pivot) > 0)
                --j;
            if (i <= j) {
                Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // Only the left part recurses. The outer loop then continues with [i, r] instead of making
        // a second call.
        if (l < j)
            QuickSort(l, j, compare);
        l = i;
    } while (i < r);
}

int32_t tstringlistex::IndexOf(const std::string& s) const
{
    for (int32_t i = 0; i < count_; ++i)
        if (items_[i] == s)
            return i;
    return -1;
}

void tstringlistex::SetCount(int32_t n)
{
    if (n < 0 || n > MaxListSize) {
        Error();
        return;
    }
    if (n > Capacity())
        SetCapacity(n);
    // Shrinking empties the slots it drops. Growing exposes slots that are already empty.
    for (int32_t k = n; k < count_; ++k)
        items_[k].clear();
    count_ = n;
}

void tstringlistex::SetCapacity(int32_t n)
{
    // The capacity can never fall below the count or rise above MaxListSize.
    if (n > MaxListSize || n < count_) {
        Error();
        return;
    }
    if (n == Capacity())
        return;
    items_.resize(static_cast<size_t>(n));
    // Memory is released only when the list is emptied.
    if (n == 0)
        items_.shrink_to_fit();
}

void tstringlistex::Error() const
{
    throw Exception();
}

std::string tstringlistex::GetText() const
{
    size_t total = 0;
    // Each item needs its length plus 2 for CR LF, so the reserve is exact.
    for (int32_t i = 0; i < count_; ++i)
        total += items_[i].size() + 2;
    std::string text;
    text.reserve(total);
    for (int32_t i = 0; i < count_; ++i) {
        text += items_[i];
        text += "\r\n";
    }
    return text;
}

void tstringlistex::SetText(const std::string& text)
{
    Clear();
    // Estimates one slot per 28 bytes (280 bytes give 10 slots). Add grows past the estimate and
    // the last step trims it.
    SetCapacity(static_cast<int32_t>(std::min<size_t>(text.size() / 28, MaxListSize)));
    // The end of the text and an embedded zero byte both end it.
    const size_t end = std::min(text.size(), text.find('\0'));
    size_t p = 0;
    // A do-while, so an empty text still yields one empty item. A CR, an LF or a CR LF ends a
    // line, and "a\n\rb" counts as two breaks: "a", "", "b".
    do {
        size_t q = p;
        while (q < end && text[q] != '\r' && text[q] != '\n')
            ++q;
        Add(text.substr(p, q - p));
        p = q;
        if (p < end && text[p] == '\r')
            ++p;
        if (p < end && text[p] == '\n')
            ++p;
    } while (p < end);
    // Trims the guessed capacity to the number of lines.
    SetCapacity(count_);
}

std::string tstringlistex::GetCommaText() const
{
    std::string text;
    text.reserve(4096);
    for (int32_t i = 0; i < count_; ++i) {
        const std::string& s = items_[i];
        if (i > 0)
            text += ',';
        // Items with a space or comma are quoted. A quote inside an item is written as it stands.
        if (s.find_first_of(" ,") != std::string::npos) {
            text += '"';
            text += s;
            text += '"';
        } else {
            text += s;
        }
    }
    return text;
}

void tstringlistex::SetCommaText(const std::string& text)
{
    Clear();
    size_t p = 0;
    while (p < text.size()) {
        const bool quoted = text[p] == '"';
        if (quoted)
            ++p;
        size_t q = p;
        while (q < text.size()) {
            const char c = text[q];
            // A CR or NUL also ends an item, whether or not it is quoted.
            if (c == '\r' || c == '\0' || c == '"' || (!quoted && c == ','))
                break;
            ++q;
        }
        Add(text.substr(p, q - p));
        // Skips the closing quote and its comma, or just the comma. For "a b",c this gives "a b",
        // then resumes at offset 6 for "c".
        p = q + (quoted ? 2 : 1);
    }
}

void tstringlistex::LoadFromFile(const std::string& path)
{
    Clear();
    std::string bytes;
    const FileRead read = ReadFileBytes(path, bytes);
    // A missing file gives an empty list. Any other read failure throws.
    if (read == FileRead::missing)  // a missing file gives an empty list
        return;
    if (read == FileRead::failed)
        throw EInOutError("cannot read " + path);

    SetCapacity(static_cast<int32_t>(std::min<size_t>(bytes.size() / 28, MaxListSize)));
    // Byte 0x1A and everything after it are ignored.
    const size_t end = std::min(bytes.size(), bytes.find('\x1a'));
    size_t p = 0;
    while (p < end) {
        // Only CR splits lines here. An LF alone stays inside the line ("a\nb\r\n" gives one
        // item), and an empty file gives no items, unlike SetText.
        size_t q = bytes.find('\r', p);
        // A CR found beyond the 0x1A end counts as no CR.
        if (q == std::string::npos || q > end)
            q = end;
        Add(bytes.substr(p, q - p));
        p = q;
        if (p < end && bytes[p] == '\r')
            ++p;
        if (p < end && bytes[p] == '\n')
            ++p;
    }
    SetCapacity(count_);
}

void tstringlistex::SaveToFile(const std::string& path) const
{
    if (!WriteFileAtomic(path, GetText()))
        throw EInOutError("cannot write " + path);
}

void tstringlistex::SaveToStream(TStream& stream) const
{
    const std::string text = GetText();
    stream.WriteBuffer(text.data(), text.size());
}

void tstringlistex::LoadFromStream(TStream& stream)
{
    Clear();
    // At the end of the stream the list stays empty, instead of taking the one empty item SetText
    // would add.
    if (stream.Position() != stream.Size())
        SetText(stream.ReadRest());
}
