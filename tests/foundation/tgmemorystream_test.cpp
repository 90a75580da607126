/*
 * Checks that tgmemorystream reads a block it was only pointed at with SetPointer, seeks from
 * either end, and throws EInOutError on a read past the end or on any write.
 */
#include "foundation/tgmemorystream.h"

#include <gtest/gtest.h>

#include "core/exceptions.h"

namespace {

TEST(Tgmemorystream, ReadsAForeignBlockWithoutOwningIt)
{
    const char block[] = "BMabcdef";
    tgmemorystream s;
    s.SetPointer(block, 8);
    EXPECT_EQ(s.Size(), 8);
    EXPECT_EQ(s.Memory(), block);
    char two[2];
    s.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "BM");
    EXPECT_EQ(s.ReadRest(), "abcdef");
    s.Seek(-3, TStream::FromEnd);
    EXPECT_EQ(s.ReadRest(), "def");
    s.Seek(100, TStream::FromBeginning);  // past the end reads nothing
    EXPECT_EQ(s.ReadRest(), "");
    EXPECT_THROW(s.ReadBuffer(two, 1), EInOutError);
    EXPECT_THROW(s.WriteBuffer("x", 1), EInOutError);
    // A null pointer leaves the stream empty, whatever length is passed.
    s.SetPointer(nullptr, 100);
    EXPECT_EQ(s.Size(), 0);
}

}  // namespace
