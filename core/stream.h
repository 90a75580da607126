#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Byte streams of the class library: an abstract stream, one held in memory and one over a file.
class TStream {
public:
    enum Origin { FromBeginning, FromCurrent, FromEnd };

    virtual ~TStream() = default;
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    // Returns the new position; a position before the start is taken as the start.
    virtual int64_t Seek(int64_t offset, Origin origin) = 0;

    int64_t Position() { return Seek(0, FromCurrent); }
    void SetPosition(int64_t position) { Seek(position, FromBeginning); }
    int64_t Size();

    // Reads exactly `count` bytes or throws EInOutError; writes likewise.
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    // Everything from the position to the end.
    std::string ReadRest();
    // Copies `count` bytes (all from the position when count is 0) from another stream.
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, Origin origin) override;

    const std::string& Bytes() const { return data_; }
    std::string& Bytes() { return data_; }
    void Clear() { data_.clear(); position_ = 0; }
    void SetSize(size_t size) { data_.resize(size); if (position_ > size) position_ = size; }

private:
    std::string data_;
    size_t position_ = 0;
};

class TFileStream : public TStream {
public:
    enum Mode { OpenRead, OpenReadWrite, Create };
    // Throws EInOutError when the file cannot be opened or created.
    TFileStream(const std::string& path, Mode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, Origin origin) override;

private:
    std::FILE* file_ = nullptr;
};
