/*
 * Checks the owner template from core/handles.h and its typedefs for real handles. The first test
 * plugs in a traits struct whose close only logs the handle in a global vector. It then runs each
 * case from an empty log and compares the log afterwards, so a double release or a missed one
 * shows up as a wrong list. The other tests create real region, global memory, device context,
 * registry key and cursor handles. Using the platform's own queries, they check that each handle
 * stays valid while its owner lives and is gone once the owner ends. For the lock and selection
 * owners, they check that the lock count and the selected brush are put back.
 */
#include "core/handles.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Handles are small numbers here; every release is logged, so a double release or a lost one
// shows as a wrong log.
std::vector<int> closed;

// 0 serves as the empty value, and the tests expect an emptied owner to hand it back; close
// records the handle and does nothing else.
struct logged {
    using handle_type = int;
    static int none() { return 0; }
    static void close(int handle) { closed.push_back(handle); }
};
using towned = towner<logged>;

TEST(HandleOwners, EachHandleIsReleasedExactlyOnce)
{
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<int> released;
    };
    const Case cases[] = {
        {"an owner releases its handle when it ends", [] { towned a(1); }, {1}},
        {"an empty owner releases nothing", [] { towned a; }, {}},
        {"a moved-from owner releases nothing",
         [] {
             towned a(1);
             towned b(std::move(a));
             EXPECT_FALSE(a);
             EXPECT_EQ(b.get(), 1);
         },
         {1}},
        {"move assignment releases the handle it replaces, then the moved one once",
         [] {
             towned a(1), b(2);
             b = std::move(a);
             // The replaced handle 2 is logged during the assignment, before either owner ends; 1
             // is then logged once when b ends, giving {2, 1}.
             EXPECT_EQ(closed, std::vector<int>{2});
         },
         {2, 1}},
        {"assigning an owner to itself keeps the handle",
         [] {
             towned a(1);
             towned& same = a;
             a = std::move(same);
             EXPECT_EQ(a.get(), 1);
         },
         {1}},
        {"reset releases the old handle and keeps the new",
         [] {
             towned a(1);
             // The first reset logs 1; the second, with the handle already held, must log nothing,
             // so 2 appears only once, when a ends.
             a.reset(2);
             a.reset(2);  // the same handle again is not released under the owner's feet
         },
         {1, 2}},
        {"a released handle is the caller's",
         [] {
             towned a(1);
             EXPECT_EQ(a.release(), 1);
             EXPECT_EQ(a.release(), 0);
         },
         {}},
        {"an owner returned from a function is released once, by the receiver",
         [] {
             auto make = [] { return towned(4); };
             towned a = make();
             // The return from make() must not log anything; only the receiving owner releases 4
             // when it ends.
             EXPECT_TRUE(closed.empty());
         },
         {4}},
    };
    for (const Case& c : cases) {
        // The log is shared by all the cases, so each one starts from an empty log.
        closed.clear();
        c.run();
        EXPECT_EQ(closed, c.released) << c.what;
    }
}

TEST(HandleOwners, RealObjectsLiveAsLongAsTheirOwner)
{
    HRGN raw = nullptr;
    {
        tregion moved;
        {
            tregion region(CreateRectRgn(0, 0, 4, 4));
            raw = region.get();
            ASSERT_EQ(GetObjectType(raw), DWORD(OBJ_REGION));
            moved = std::move(region);
        }
        EXPECT_EQ(GetObjectType(raw), DWORD(OBJ_REGION)) << "the moved-from owner deleted the region";
    }
    // GetObjectType returns 0 once the handle no longer names a live object.
    EXPECT_EQ(GetObjectType(raw), 0u) << "the region outlived its owner";

    tglobalblock block(GlobalAlloc(GMEM_MOVEABLE, 16));
    ASSERT_TRUE(block);
    {
        const tgloballock lock(block.get());
        ASSERT_TRUE(lock);
        // GMEM_LOCKCOUNT masks the lock count out of GlobalFlags' result: 1 while the lock owner
        // lives, 0 after it ends.
        EXPECT_EQ(GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 1u);
    }
    EXPECT_EQ(GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 0u);

    const tmemorydc dc(CreateCompatibleDC(nullptr));
    const HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_BRUSH);
    {
        const tselection selected(dc.get(), GetStockObject(BLACK_BRUSH));
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), GetStockObject(BLACK_BRUSH));
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), before);
}

TEST(HandleOwners, KeysAndCursorsAreGivenBackWithTheirOwner)
{
    HKEY opened = nullptr;
    // The key is opened outside any owner so the raw value can still be queried after the owner
    // ends, when the query must fail with ERROR_INVALID_HANDLE.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &opened), ERROR_SUCCESS);
    {
        const tregistrykey key(opened);
        EXPECT_EQ(RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_INVALID_HANDLE)
        << "the key outlived its owner";

    // A 32x32 cursor of one bit per pixel: all of it shows the screen.
    const std::vector<BYTE> andmask(32 * 32 / 8, 0xff), xormask(32 * 32 / 8, 0x00);
    HCURSOR raw = nullptr;
    {
        const tcursorhandle cursor(
            CreateCursor(GetModuleHandleA(nullptr), 0, 0, 32, 32, andmask.data(), xormask.data()));
        ASSERT_TRUE(cursor);
        raw = cursor.get();
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(raw, &info));
        // GetIconInfo hands out bitmaps that the caller must delete; freeing them here leaves only
        // the cursor itself for its owner to release.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(raw, &info)) << "the cursor outlived its owner";
}

}  // namespace
