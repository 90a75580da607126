/*
 * Tests 16- and 32-bit checksums over buffers, streams and files, and the list runner that turns a
 * set of paths into "name,checksum,size" lines. The 32-bit form follows the usual convention where
 * the caller seeds with 0xFFFFFFFF and inverts the result. Hex forms are upper case and
 * zero-padded to 4 or 8 digits.
 */
#include "foundation/tcrclist.h"

#include <gtest/gtest.h>

#include "foundation/crc16.h"
#include "core/stream.h"
#include "tests/common/testfolder.h"

namespace {

TEST(CrcList, KnownChecksums)
{
    const std::string check = "123456789";
    EXPECT_EQ(Crc16Hex(Crc16Update(kCrc16Initial, check.data(), check.size())), "6F91");
    EXPECT_EQ(Crc16Hex(Crc16Update(kCrc16Initial, nullptr, 0)), "FFFF");
    // CBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(Crc32Hex(~Crc32Update(0xFFFFFFFFu, check.data(), check.size())), "CBF43926");
    EXPECT_EQ(Crc16Hex(0x0A), "000A");
    EXPECT_EQ(Crc32Hex(0xAB), "000000AB");

    TMemoryStream stream(check);
    stream.SetPosition(4);  // the whole stream counts, wherever it stands
    EXPECT_EQ(StreamCrc16Text(stream), "6F91");
    TMemoryStream empty;
    EXPECT_EQ(StreamCrc16Text(empty), "FFFF");

    // Blocks: a stream longer than one read gives the checksum of all its bytes.
    std::string big(200000, '\0');
    // The varying byte pattern makes a lost, repeated or reordered block change the checksum.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 300);
    TMemoryStream big_stream(big);
    EXPECT_EQ(StreamCrc16Text(big_stream), Crc16Hex(Crc16Update(kCrc16Initial, big.data(), big.size())));
    EXPECT_EQ(StreamCrc16Text(big_stream), Crc16Text(big));  // the one-shot form agrees
}

TEST(CrcList, FileCrc16Text)
{
    testing_support::TestFolder dir;
    dir.Write("empty.det", "");
    dir.Write("check.det", "123456789");
    dir.Write("a,b.det", "123456789");  // a comma in the name does not shift the fields
    // A missing file or an empty path gives "", while an existing empty file gives the initial
    // value "FFFF", so the two cases stay apart.
    EXPECT_EQ(FileCrc16Text(dir.File("missing.det")), "");
    EXPECT_EQ(FileCrc16Text(dir.File("empty.det")), "FFFF");
    EXPECT_EQ(FileCrc16Text(dir.File("check.det")), "6F91");
    EXPECT_EQ(FileCrc16Text(dir.File("a,b.det")), "6F91");
    EXPECT_EQ(FileCrc16Text(""), "");
}

TEST(CrcList, RunListsSortedLinesAndSkipsWhatCannotBeRead)
{
    testing_support::TestFolder dir;
    dir.Write("bcd.txt", "123456789");
    dir.Write("Abc.txt", "");
    dir.Write("abd.txt", std::string(70000, 'x'));  // more than one block
    tcrclist list;
    for (const char* name : {"bcd.txt", "missing.txt", "abd.txt", "Abc.txt"})
        list.FileList.Add(dir.File(name));
    list.FileList.Add(dir.Path());  // a folder is no file
    list.Run();
    const std::string x_crc = Crc16Hex(Crc16Update(kCrc16Initial, std::string(70000, 'x').data(), 70000));
    // The missing file and the folder are dropped, leaving 3 of the 5 entries; each line carries
    // the file name without its folder, sorted.
    ASSERT_EQ(list.ResultList.Count(), 3);
    EXPECT_EQ(list.ResultList.Get(0), "Abc.txt,FFFF,0");
    EXPECT_EQ(list.ResultList.Get(1), "abd.txt," + x_crc + ",70000");
    EXPECT_EQ(list.ResultList.Get(2), "bcd.txt,6F91,9");

    list.UseCrc32 = true;
    list.FileList.Clear();
    list.FileList.Add(dir.File("bcd.txt"));
    list.Run();  // the result list is replaced
    ASSERT_EQ(list.ResultList.Count(), 1);
    EXPECT_EQ(list.ResultList.Get(0), "bcd.txt,CBF43926,9");
    // With one file in the list, Crc32() and FileSize() match that file's line: CBF43926 and 9
    // bytes.
    EXPECT_EQ(list.Crc32(), 0xCBF43926u);
    EXPECT_EQ(list.FileSize(), 9);
}

}  // namespace
