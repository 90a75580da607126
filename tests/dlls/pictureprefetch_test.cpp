// Pictures decoded ahead on worker threads: the store itself with decoders of the test's own, and
// the host's loaders over the real image libraries, which must give the same pictures and the same
// failures with and without decoding ahead.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "classlib/bitmap.h"
#include "core/exceptions.h"
#include "foundation/bitmapex.h"
#include "foundation/imageloaders.h"
#include "foundation/pictureprefetch.h"
#include "tests/common/testfolder.h"
#include "tests/common/win32files.h"

using testing_support::BinaryPath;
using testing_support::ReadWholeFile;
using testing_support::TestFolder;

namespace {

// A block of `size` bytes, each `fill`.
tdecodedpicture Block(size_t size, char fill)
{
    // GMEM_FIXED makes the handle usable directly as the pointer that memset writes through.
    // `value` is set to 7 so a Take can show that the whole record came through.
    tdecodedpicture made;
    made.block.reset(GlobalAlloc(GMEM_FIXED, size));
    std::memset(made.block.get(), fill, size);
    made.size = int32_t(size);
    made.value = 7;
    return made;
}

// Copies the first `size` bytes; the block is unlocked again before returning.
std::string Bytes(HGLOBAL block, size_t size)
{
    const char* p = static_cast<const char*>(GlobalLock(block));
    std::string bytes(p, size);
    GlobalUnlock(block);
    return bytes;
}

// A decoder that waits until released, counting its calls.
struct tgate {
    // Both events are manual-reset and start unset, so once set they stay set for every waiter.
    // `entered` tells the test that a decoding has started, and `released` lets it finish.
    HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> calls{0};
    ~tgate()
    {
        CloseHandle(entered);
        CloseHandle(released);
    }
    // Each call counts itself, signals `entered`, waits up to 10 s for `released` and then returns
    // a 32-byte block of `fill`. The timeout keeps a test that never releases from hanging
    // forever.
    tpictureprefetch::tdecode Decoder(char fill)
    {
        return [this, fill](const std::string&) {
            ++calls;
            SetEvent(entered);
            WaitForSingleObject(released, 10000);
            return Block(32, fill);
        };
    }
};

// `calls` is captured by reference, so the counter must outlive every decoding the store runs.
tpictureprefetch::tdecode Counted(std::atomic<int>& calls, size_t size, char fill)
{
    return [&calls, size, fill](const std::string&) {
        ++calls;
        return Block(size, fill);
    };
}

// Only the worker count is changed; every other limit keeps the tlimits default.
tpictureprefetch::tlimits Workers(unsigned n)
{
    tpictureprefetch::tlimits limits;
    limits.workers = n;
    return limits;
}

}  // namespace

// A second Prefetch of the same kind and name still returns true but does not decode again. Take
// matches both the kind and the exact-case name, a miss leaves the picture empty, and a taken
// picture is gone from the store's counts.
TEST(PicturePrefetch, DecodedPictureIsTakenOnceAndOnlyUnderItsKind)
{
    tpictureprefetch store(Workers(2));
    std::atomic<int> calls{0};
    ASSERT_TRUE(store.Prefetch(1, "a.png", Counted(calls, 40, 'a')));
    EXPECT_TRUE(store.Prefetch(1, "a.png", Counted(calls, 40, 'x')));  // already queued: no second decoding
    store.WaitIdle();
    EXPECT_EQ(store.HeldPictures(), 1u);
    // Compared against GlobalSize of a fresh 40-byte block, since the allocator may round the size
    // up.
    EXPECT_EQ(store.HeldBytes(), GlobalSize(Block(40, 0).block.get()));

    tdecodedpicture picture;
    EXPECT_FALSE(store.Take(2, "a.png", picture));  // another library entry
    EXPECT_FALSE(store.Take(1, "A.png", picture));  // another name
    EXPECT_FALSE(picture.block);
    ASSERT_TRUE(store.Take(1, "a.png", picture));
    EXPECT_EQ(Bytes(picture.block.get(), 40), std::string(40, 'a'));
    EXPECT_EQ(picture.size, 40);
    EXPECT_EQ(picture.value, 7);
    EXPECT_FALSE(store.Take(1, "a.png", picture));  // gone once taken
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(store.HeldPictures(), 0u);
    EXPECT_EQ(store.HeldBytes(), 0u);
    EXPECT_EQ(store.Taken(), 1u);
}

// With no workers, Prefetch and Run refuse at once and nothing is decoded.
TEST(PicturePrefetch, NoWorkersDecodeNothing)
{
    tpictureprefetch store(Workers(0));
    std::atomic<int> calls{0};
    EXPECT_FALSE(store.Prefetch(1, "a.png", Counted(calls, 8, 'a')));
    EXPECT_FALSE(store.Run([] {}));
    tdecodedpicture picture;
    EXPECT_FALSE(store.Take(1, "a.png", picture));
    EXPECT_EQ(calls.load(), 0);
}

// Take of a picture whose decoding is under way blocks until the decoding ends, then returns that
// picture; the decoder still runs only once.
TEST(PicturePrefetch, TakeWaitsForADecodingUnderWay)
{
    tpictureprefetch store(Workers(1));
    tgate gate;
    ASSERT_TRUE(store.Prefetch(1, "slow.png", gate.Decoder('s')));
    ASSERT_EQ(WaitForSingleObject(gate.entered, 10000), WAIT_OBJECT_0);
    std::atomic<bool> returned{false};
    bool took = false;
    tdecodedpicture picture;
    std::thread taker([&] {
        took = store.Take(1, "slow.png", picture);
        returned = true;
    });
    // Fifty milliseconds give the taker time to return early if it wrongly did not wait.
    Sleep(50);
    EXPECT_FALSE(returned.load());  // it cannot have its picture before the decoding ends
    SetEvent(gate.released);
    taker.join();
    ASSERT_TRUE(took);
    EXPECT_EQ(Bytes(picture.block.get(), 32), std::string(32, 's'));
    EXPECT_EQ(gate.calls.load(), 1);
}

// While the only worker is busy, a picture still in the queue is withdrawn by Take, which returns
// false at once. The withdrawn picture is never decoded afterwards, so the one held picture left
// is the first.
TEST(PicturePrefetch, QueuedPictureIsTakenBackNotWaitedFor)
{
    tpictureprefetch store(Workers(1));
    tgate gate;
    std::atomic<int> calls{0};
    ASSERT_TRUE(store.Prefetch(1, "first.png", gate.Decoder('f')));
    ASSERT_EQ(WaitForSingleObject(gate.entered, 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(store.Prefetch(1, "second.png", Counted(calls, 8, '2')));
    tdecodedpicture picture;
    EXPECT_FALSE(store.Take(1, "second.png", picture));  // the one worker is busy: load it yourself
    SetEvent(gate.released);
    store.WaitIdle();
    EXPECT_EQ(calls.load(), 0);  // and it is not decoded behind the caller's back
    EXPECT_EQ(store.HeldPictures(), 1u);
}

// maxpictures 3 refuses the fourth Prefetch. A decoder that returns an empty picture or throws
// leaves nothing held, and the 200-byte result is decoded but not kept because maxbytes is 100.
// Each of these leaves the load to the caller.
TEST(PicturePrefetch, FailuresAndLimitsLeaveTheLoadToTheCaller)
{
    tpictureprefetch::tlimits limits = Workers(2);
    limits.maxpictures = 3;
    limits.maxbytes = 100;
    tpictureprefetch store(limits);
    std::atomic<int> calls{0};
    ASSERT_TRUE(store.Prefetch(1, "failed.png", [](const std::string&) { return tdecodedpicture(); }));
    // Even a thrown int must not escape the worker.
    ASSERT_TRUE(store.Prefetch(1, "thrown.png", [](const std::string&) -> tdecodedpicture { throw 1; }));
    ASSERT_TRUE(store.Prefetch(1, "large.png", Counted(calls, 200, 'l')));
    EXPECT_FALSE(store.Prefetch(1, "fourth.png", Counted(calls, 8, '4')));  // three at most
    store.WaitIdle();
    EXPECT_EQ(store.HeldPictures(), 0u);
    EXPECT_EQ(store.HeldBytes(), 0u);
    tdecodedpicture picture;
    for (const char* name : {"failed.png", "thrown.png", "large.png", "fourth.png"})
        EXPECT_FALSE(store.Take(1, name, picture)) << name;
    EXPECT_EQ(calls.load(), 1);
}

// A file rewritten after its decoding makes Take return false, and that picture is discarded; the
// untouched file's picture is still taken.
TEST(PicturePrefetch, FileChangedAfterItsDecodingIsReadAgain)
{
    TestFolder folder;
    folder.Write("face.png", "first");
    folder.Write("same.png", "unchanged");
    tpictureprefetch store(Workers(2));
    std::atomic<int> calls{0};
    ASSERT_TRUE(store.Prefetch(1, folder.File("face.png"), Counted(calls, 8, 'f')));
    ASSERT_TRUE(store.Prefetch(1, folder.File("same.png"), Counted(calls, 8, 's')));
    store.WaitIdle();
    // The new contents differ from the old ones, and so does their length.
    folder.Write("face.png", "second, longer");
    tdecodedpicture picture;
    EXPECT_FALSE(store.Take(1, folder.File("face.png"), picture));
    EXPECT_TRUE(store.Take(1, folder.File("same.png"), picture));
    EXPECT_EQ(store.HeldPictures(), 0u);
    EXPECT_EQ(calls.load(), 2);
}

// Prefetch calls made inside Run on a worker are queued and decoded like any others. Drop frees
// every held picture. With idlems at 20, the 200 ms sleep lets the workers exit, and a later
// Prefetch must start new ones.
TEST(PicturePrefetch, DropFreesWhatNobodyTookAndWorkersComeBack)
{
    tpictureprefetch::tlimits limits = Workers(3);
    limits.idlems = 20;
    limits.queueperworker = 0;  // a worker for every picture waiting
    tpictureprefetch store(limits);
    std::atomic<int> calls{0};
    // Names found on a worker, then decoded there.
    ASSERT_TRUE(store.Run([&] {
        for (const char* name : {"a.png", "b.png", "c.png"})
            store.Prefetch(1, name, Counted(calls, 16, name[0]));
    }));
    store.WaitIdle();
    EXPECT_EQ(store.HeldPictures(), 3u);
    // Three times the GlobalSize of one 16-byte block.
    EXPECT_EQ(store.HeldBytes(), 3 * GlobalSize(Block(16, 0).block.get()));
    store.Drop();
    EXPECT_EQ(store.HeldPictures(), 0u);
    EXPECT_EQ(store.HeldBytes(), 0u);
    tdecodedpicture picture;
    EXPECT_FALSE(store.Take(1, "a.png", picture));
    // The workers have left after their idle time; new ones take the next pictures.
    Sleep(200);
    ASSERT_TRUE(store.Prefetch(1, "a.png", Counted(calls, 16, 'n')));
    store.WaitIdle();
    ASSERT_TRUE(store.Take(1, "a.png", picture));
    EXPECT_EQ(Bytes(picture.block.get(), 16), std::string(16, 'n'));
    EXPECT_EQ(calls.load(), 4);
}

// Drop is called while a decoding is running and another picture is queued. The queued picture is
// never decoded, and nothing is held afterwards, so the slow result must not be kept. The helper
// thread releases the decoder 30 ms later, while Drop is already running.
TEST(PicturePrefetch, DropCancelsTheQueueAndWaitsForTheDecodingUnderWay)
{
    tpictureprefetch store(Workers(1));
    tgate gate;
    std::atomic<int> calls{0};
    ASSERT_TRUE(store.Prefetch(1, "slow.png", gate.Decoder('s')));
    ASSERT_EQ(WaitForSingleObject(gate.entered, 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(store.Prefetch(1, "queued.png", Counted(calls, 8, 'q')));
    std::thread release([&] {
        Sleep(30);
        SetEvent(gate.released);
    });
    store.Drop();
    release.join();
    EXPECT_EQ(store.HeldPictures(), 0u);
    store.WaitIdle();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(store.HeldPictures(), 0u);
}

// ---- Through the image libraries ----

namespace {

std::string Picture(const std::string& name)
{
    return BinaryPath("tests/dlls/pictures/" + name);
}

// Every pixel of a picture, with its size.
std::string Pixels(TBitmap& bitmap)
{
    // A "WxH:" prefix followed by each row's width × 4 bytes, so comparing two strings compares
    // both the size and every pixel.
    std::string all = std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight()) + ":";
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        all.append(reinterpret_cast<const char*>(bitmap.ScanLine(y)), size_t(bitmap.GetWidth()) * 4);
    return all;
}

std::string BlockBytes(const tglobalblock& block)
{
    return block ? Bytes(block.get(), GlobalSize(block.get())) : std::string("<none>");
}

class PrefetchThroughLibraries : public testing::Test {
protected:
    void SetUp() override
    {
        // On a machine where the store gets no workers, nothing would be decoded ahead, so the
        // fixture skips.
        if (tpictureprefetch::WorkersForMachine() == 0)
            GTEST_SKIP() << "one processor: nothing is decoded ahead";
        const std::string bin = BinaryPath("bin") + "\\";
        BindRuloLibrary(bin);
        BindPendraLibrary(bin);
        const std::string rgb = ReadWholeFile(Picture("rgb.png"));
        folder.Write("rgb.png", rgb);
        folder.Write("pal.png", ReadWholeFile(Picture("pal.png")));
        // menu.png and menu.pnr share a base name, and LoadImageFile picks the .pnr, which holds
        // the 7-wide picture.
        folder.Write("menu.png", rgb);
        folder.Write("menu.pnr", ReadWholeFile(Picture("wide.png")));
        folder.Write("broken.png", rgb.substr(0, 40));
    }
    void TearDown() override
    {
        // Dropping held pictures and unbinding keeps each test's counts and bindings from leaking
        // into the next.
        DropPrefetchedPictures();
        UnbindImageLibraries();
    }
    TestFolder folder;
};

}  // namespace

TEST_F(PrefetchThroughLibraries, PrefetchedPictureEqualsTheOneLoadedDirectly)
{
    // Directly first.
    TBitmap direct;
    std::string directused;
    LoadImageFile(direct, folder.File("menu.png"), directused);
    tbitmapex directdib;
    const std::string directblock = BlockBytes(LoadPngImage(directdib, folder.File("pal.png")));
    ASSERT_NE(directblock, "<none>");
    // The counts persist across tests, so `taken` is read as a baseline first.
    const size_t taken = PrefetchCounts().taken;

    // The ".png" name stands for the ".pnr" file as LoadImageFile reads it.
    PrefetchImageFiles({folder.File("menu.png")});
    PrefetchPngFiles({folder.File("pal.png")});
    WaitForPrefetches();
    EXPECT_EQ(PrefetchCounts().held, 2u);
    TBitmap ahead;
    std::string aheadused;
    LoadImageFile(ahead, folder.File("menu.png"), aheadused);
    tbitmapex aheaddib;
    // Each prefetched load must take exactly one picture and match the direct result byte for
    // byte.
    const std::string aheadblock = BlockBytes(LoadPngImage(aheaddib, folder.File("pal.png")));
    EXPECT_EQ(PrefetchCounts().taken, taken + 2);
    EXPECT_EQ(PrefetchCounts().held, 0u);
    EXPECT_EQ(aheadused, directused);
    EXPECT_EQ(aheadused, folder.File("menu.pnr"));
    EXPECT_EQ(Pixels(ahead), Pixels(direct));
    EXPECT_EQ(ahead.GetWidth(), 7);
    EXPECT_EQ(aheadblock, directblock);

    // Without a prefetch the load is the one it always was.
    TBitmap again;
    std::string againused;
    LoadImageFile(again, folder.File("menu.png"), againused);
    EXPECT_EQ(Pixels(again), Pixels(direct));
    EXPECT_EQ(PrefetchCounts().taken, taken + 2);
}

TEST_F(PrefetchThroughLibraries, NamesFoundOnAWorkerAndPicturesNobodyTakes)
{
    // The lambda that lists the names runs on a worker; rgb.png requested through both entries
    // becomes two separate pictures, making three with pal.png.
    PrefetchPicturesFrom([this] {
        tpicturestoprefetch found;
        found.imagefiles = {folder.File("rgb.png")};
        found.pngfiles = {folder.File("rgb.png"), folder.File("pal.png")};
        return found;
    });
    WaitForPrefetches();
    // The same file through the two entries is two pictures.
    EXPECT_EQ(PrefetchCounts().held, 3u);
    EXPECT_GT(PrefetchCounts().heldbytes, 0u);
    DropPrefetchedPictures();
    EXPECT_EQ(PrefetchCounts().held, 0u);
    EXPECT_EQ(PrefetchCounts().heldbytes, 0u);
    // Dropped pictures are decoded again when asked for.
    const size_t taken = PrefetchCounts().taken;
    tbitmapex dib;
    EXPECT_TRUE(LoadPngImage(dib, folder.File("rgb.png")));
    // After Drop, the load decodes directly, so the taken count does not move.
    EXPECT_EQ(PrefetchCounts().taken, taken);
}

TEST_F(PrefetchThroughLibraries, DamagedMissingAndChangedFilesBehaveAsWithout)
{
    const size_t taken = PrefetchCounts().taken;
    PrefetchImageFiles({folder.File("broken.png"), folder.File("none.png")});
    PrefetchPngFiles({folder.File("broken.png"), folder.File("none.png"), folder.File("rgb.png")});
    WaitForPrefetches();
    // Only rgb.png through the PNG entry decodes; the broken and missing files leave nothing held.
    EXPECT_EQ(PrefetchCounts().held, 1u);

    TBitmap bitmap(3, 3);
    EXPECT_EQ(LoadPngImage(bitmap, folder.File("broken.png")), nullptr);
    EXPECT_TRUE(bitmap.GetEmpty());
    EXPECT_EQ(LoadPngImage(bitmap, folder.File("none.png")), nullptr);
    int32_t value = 0;
    EXPECT_THROW(LoadImageThroughRulo(bitmap, folder.File("broken.png"), &value), Exception);
    std::string used;
    // LoadImageFileOrNothing returns false for the broken file and leaves `used` empty.
    EXPECT_FALSE(LoadImageFileOrNothing(bitmap, folder.File("broken.png"), used));
    EXPECT_EQ(used, "");

    // rgb.png replaced after its decoding: the load reads the new file.
    folder.Write("rgb.png", ReadWholeFile(Picture("wide.png")));
    tbitmapex dib;
    ASSERT_TRUE(LoadPngImage(dib, folder.File("rgb.png")));
    EXPECT_EQ(dib.GetWidth(), 7);
    // The replaced file is decoded again instead of being served from the stale picture, so
    // nothing is taken.
    EXPECT_EQ(PrefetchCounts().taken, taken);
}

TEST_F(PrefetchThroughLibraries, FaultsInsideTheLibrariesStayFailures)
{
    UnbindImageLibraries();
    const std::string faulty = BinaryPath("bin/faulty") + "\\";
    BindRuloLibrary(faulty);
    BindPendraLibrary(faulty);
    PrefetchImageFiles({folder.File("rgb.png")});
    PrefetchPngFiles({folder.File("rgb.png")});
    WaitForPrefetches();
    // Faulting libraries leave nothing held, and every load then fails exactly as it does without
    // decoding ahead.
    EXPECT_EQ(PrefetchCounts().held, 0u);
    TBitmap bitmap(3, 3);
    EXPECT_EQ(LoadPngImage(bitmap, folder.File("rgb.png")), nullptr);
    EXPECT_TRUE(bitmap.GetEmpty());
    int32_t value = 0;
    EXPECT_THROW(LoadImageThroughRulo(bitmap, folder.File("rgb.png"), &value), Exception);
}
