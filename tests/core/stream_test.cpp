/*
 * Checks the memory and file streams: their reads, seeks and copies, and the EInOutError the tests
 * expect where a read or an open cannot succeed.
 */
#include "core/stream.h"

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "tests/common/testfolder.h"

namespace {

TEST(Stream, MemoryStreamReadWriteSeek)
{
    TMemoryStream s;
    s.WriteBuffer("hello", 5);
    EXPECT_EQ(s.Size(), 5);
    s.SetPosition(1);
    char buf[8] = {};
    // Reading 8 bytes from position 1 of a 5-byte stream returns just the 4 that are there.
    EXPECT_EQ(s.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "ello");
    EXPECT_EQ(s.Seek(-10, TStream::FromCurrent), 0);
    // A seek before the start stops at 0; ReadBuffer then asks for exactly 6 of the 5 bytes and
    // throws, where Read would have returned fewer.
    EXPECT_THROW(s.ReadBuffer(buf, 6), EInOutError);
    s.SetPosition(2);
    EXPECT_EQ(s.ReadRest(), "llo");
}

TEST(Stream, FileStreamAndCopy)
{
    testing_support::TestFolder dir;
    {
        TFileStream f(dir.File("a.bin"), TFileStream::Create);
        TMemoryStream m(std::string("abc\0def", 7));
        EXPECT_EQ(f.CopyFrom(m, 0), 7);
    }
    EXPECT_EQ(dir.Read("a.bin"), std::string("abc\0def", 7));
    TFileStream r(dir.File("a.bin"), TFileStream::OpenRead);
    EXPECT_EQ(r.Size(), 7);
    EXPECT_THROW(TFileStream(dir.File("missing"), TFileStream::OpenRead), EInOutError);
}

}  // namespace
