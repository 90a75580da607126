/*
 * Gives TStream its size, exact reads and writes, and copying, all built on the three virtuals
 * Read, Write and Seek. TMemoryStream keeps bytes in a string with its own position; TFileStream
 * forwards to a C file.
 */
#include "core/stream.h"

#include <algorithm>
#include <cstring>

#include "core/exceptions.h"

int64_t TStream::Size()
{
    // Size seeks to the end and back, so the position is unchanged afterwards.
    const int64_t here = Position();
    const int64_t end = Seek(0, FromEnd);
    Seek(here, FromBeginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, size_t count)
{
    // A zero count never calls Read, so nothing is thrown for it.
    if (count != 0 && Read(buffer, count) != count)
        throw EInOutError("stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EInOutError("stream write error");
}

std::string TStream::ReadRest()
{
    const int64_t here = Position();
    const int64_t size = Size();
    std::string bytes;
    if (size > here) {
        bytes.resize(static_cast<size_t>(size - here));
        // The string is cut to what Read actually delivered.
        bytes.resize(Read(&bytes[0], bytes.size()));
    }
    return bytes;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // A count of zero or less rewinds the source and copies all of it, whatever its position was.
    if (count <= 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    char block[4096];
    int64_t left = count;
    while (left > 0) {
        // Copies in 4096-byte blocks: 10000 bytes go as 4096, 4096 and 1808.
        const size_t n = left > static_cast<int64_t>(sizeof block) ? sizeof block : static_cast<size_t>(left);
        source.ReadBuffer(block, n);
        WriteBuffer(block, n);
        left -= static_cast<int64_t>(n);
    }
    return count;
}

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    // A position at or past the end reads nothing.
    if (position_ >= data_.size())
        return 0;
    const size_t n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    // Writing past the end grows the string; a gap left by seeking beyond it is filled with zero
    // bytes.
    if (position_ + count > data_.size())
        data_.resize(position_ + count);
    std::memcpy(&data_[position_], buffer, count);
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, Origin origin)
{
    int64_t base = 0;
    if (origin == FromCurrent)
        base = static_cast<int64_t>(position_);
    else if (origin == FromEnd)
        base = static_cast<int64_t>(data_.size());
    int64_t target = base + offset;
    // A negative target is taken as 0; a target past the end is kept.
    if (target < 0)
        target = 0;
    position_ = static_cast<size_t>(target);
    return target;
}

TFileStream::TFileStream(const std::string& path, Mode mode)
{
    // Create opens with "w+b", which truncates an existing file.
    const char* how = mode == OpenRead ? "rb" : mode == OpenReadWrite ? "r+b" : "w+b";
    file_ = std::fopen(path.c_str(), how);
    if (!file_)
        throw EInOutError("cannot open " + path);
}

TFileStream::~TFileStream()
{
    if (file_)
        std::fclose(file_);
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    return std::fread(buffer, 1, count, file_);
}

size_t TFileStream::Write(const void* buffer, size_t count)
{
    return std::fwrite(buffer, 1, count, file_);
}

int64_t TFileStream::Seek(int64_t offset, Origin origin)
{
    const int whence = origin == FromBeginning ? SEEK_SET : origin == FromCurrent ? SEEK_CUR : SEEK_END;
#ifdef _WIN32
    // A failed seek returns -1 rather than a position.
    if (_fseeki64(file_, offset, whence) != 0)
        return -1;
    return _ftelli64(file_);
#else
    if (fseeko(file_, offset, whence) != 0)
        return -1;
    return ftello(file_);
#endif
}
