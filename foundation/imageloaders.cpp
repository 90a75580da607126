/*
 * Binds two image libraries loaded at run time into one process-wide table of entry points, and
 * turns each decoded picture, handed back as a global block holding a BMP file image, into a
 * TGraphic through ReadBlock. Loads through rulo and pendra first ask the shared prefetcher for a
 * block already decoded under the same entry tag and file name, and call the library themselves
 * only when none is taken. Every library call runs inside GuardedCall, and a faulting call counts
 * as no block. Without a bind, loads fail and prefetch requests do nothing; UnbindImageLibraries
 * stops the prefetch workers before clearing the table.
 */
#include "foundation/imageloaders.h"

#include <cstring>

#include "classlib/bitmap.h"
#include "dlls/selvin/selvin.h"
#include "foundation/bitmapex.h"
#include "foundation/bmpformat.h"
#include "foundation/filehelpers.h"
#include "foundation/guardedcall.h"
#include "foundation/pictureprefetch.h"
#include "core/exceptions.h"
#include "core/programend.h"
#include "core/stream.h"
#include "foundation/texthelpers.h"
#include "foundation/tgmemorystream.h"

namespace {

using Load2Fn = int32_t(__cdecl*)(const char*, HGLOBAL*, int32_t*, int32_t*);
using LoadPngFn = HGLOBAL(__cdecl*)(const char*);
using RegionFn = HRGN(__cdecl*)(const BITMAPINFOHEADER*, int, int, int, int);
using AnyFn = void (*)();

// Modules and entries found at bind time; an entry stays null when GetProcAddress finds no such
// name, and the functions below test each entry they call before using it.
struct Libraries {
    tmodulehandle rulo;
    tmodulehandle pendra;
    Load2Fn load2 = nullptr;
    AnyFn load = nullptr, release = nullptr, save = nullptr;
    LoadPngFn loadpng2 = nullptr;
    RegionFn region2 = nullptr;
    AnyFn loadpng = nullptr, region = nullptr;
};

Libraries& Libs()
{
    // Never destroyed: the libraries stay loaded until UnbindImageLibraries, not freed at exit.
    static Libraries* libs = new Libraries;
    return *libs;
}

// The library entries a picture decoded ahead went through: a load takes only a picture of the
// entry it would call itself.
enum : int { ThroughLoad2 = 1, ThroughLoadPng2 = 2 };

tpictureprefetch& Prefetcher()
{
    // Never destroyed, like the libraries: its workers are ended by UnbindImageLibraries.
    static tpictureprefetch* prefetch = new tpictureprefetch({tpictureprefetch::WorkersForMachine()});
    return *prefetch;
}

// Going through void* turns GetProcAddress's result into the wanted function pointer type; a
// missing name gives null.
template <class Fn>
Fn Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// An empty folder means AppFolder(); the name is appended with no separator, so a given folder
// must already end with one. A library that cannot be loaded ends the program instead of leaving a
// null handle.
tmodulehandle LoadFromFolder(const std::string& folder, const char* name)
{
    const std::string base = folder.empty() ? AppFolder() : folder;
    tmodulehandle module(LoadLibraryA((base + name).c_str()));
    if (!module)
        throw ProgramEnd(std::string(name) + " cannot be loaded");
    return module;
}

// Cuts as many characters as ExtractFileExt returns from the end and appends the new extension; if
// it returns ".bmp" for "x.bmp", asking for ".pnr" gives "x.pnr".
std::string WithExtension(const std::string& path, const std::string& extension)
{
    const std::string ext = ExtractFileExt(path);
    return path.substr(0, path.size() - ext.size()) + extension;
}

// Reads a BMP image held in a global block of `size` bytes (never more than the block holds)
// into the picture.
void ReadBlock(TGraphic& picture, HGLOBAL block, size_t size)
{
    // The size the library reports is clamped to the block's real size, so a larger claim cannot
    // read past it: 5000 reported on a 4096-byte block reads 4096.
    const SIZE_T held = GlobalSize(block);
    if (size > held)
        size = held;
    const tgloballock lock(block);
    if (!lock)
        throw EInvalidGraphic("picture block cannot be read");
    tgmemorystream stream;
    // The stream points into the locked block instead of copying it, so the picture must be read
    // before the lock ends at return.
    stream.SetPointer(lock.get(), size);
    picture.LoadFromStream(stream);
}

// Empties only these two bitmap kinds; any other TGraphic is left as it was.
void MakeEmpty(TGraphic& picture)
{
    if (TBitmap* bitmap = dynamic_cast<TBitmap*>(&picture))
        bitmap->SetSize(0, 0);
    else if (tbitmapex* dib = dynamic_cast<tbitmapex*>(&picture))
        dib->Assign(nullptr);
}

}  // namespace

// A second call does nothing while rulo stays bound, whatever folder it names.
void BindRuloLibrary(const std::string& folder)
{
    Libraries& l = Libs();
    if (l.rulo)
        return;
    l.rulo = LoadFromFolder(folder, "rulo.dll");
    l.load2 = Entry<Load2Fn>(l.rulo.get(), "load2");
    l.load = Entry<AnyFn>(l.rulo.get(), "load");
    l.release = Entry<AnyFn>(l.rulo.get(), "release");
    l.save = Entry<AnyFn>(l.rulo.get(), "save");
}

// As BindRuloLibrary: a second call does nothing while pendra stays bound.
void BindPendraLibrary(const std::string& folder)
{
    Libraries& l = Libs();
    if (l.pendra)
        return;
    l.pendra = LoadFromFolder(folder, "pendra.dll");
    l.loadpng2 = Entry<LoadPngFn>(l.pendra.get(), "LoadPNGFile2");
    l.region2 = Entry<RegionFn>(l.pendra.get(), "CreateDIBitmapRgn2");
    l.loadpng = Entry<AnyFn>(l.pendra.get(), "LoadPNGFile");
    l.region = Entry<AnyFn>(l.pendra.get(), "CreateDIBitmapRgn");
}

void UnbindImageLibraries()
{
    // No worker may be inside a library that goes.
    Prefetcher().Stop();
    // A default table has every entry null again, so later loads fail, prefetch requests return
    // early, and a later bind loads the libraries anew.
    Libs() = Libraries();
}

namespace {

// The file LoadImageThroughRulo hands to the library for `path`.
std::string RuloFileFor(const std::string& path)
{
    const std::string pnr = WithExtension(path, ".pnr");
    if (IsExistingFile(pnr))
        return pnr;
    const std::string png = WithExtension(path, ".png");
    if (IsExistingFile(png))
        return png;
    return path;
}

// Calls load2 as LoadImageThroughRulo does and packs block, size and fourth value for a later
// Take; after a fault the block is dropped but size and value keep whatever was written.
tdecodedpicture DecodeThroughLoad2(Load2Fn load2, const std::string& file)
{
    tdecodedpicture made;
    HGLOBAL block = nullptr;
    int32_t size = 0, value = 0;
    const char* name = file.c_str();
    if (!GuardedCall([&] { load2(name, &block, &size, &value); }))
        block = nullptr;
    made.block.reset(block);
    made.size = size;
    made.value = value;
    return made;
}

// The pendra counterpart: only the block is filled, since LoadPNGFile2 reports no size.
tdecodedpicture DecodeThroughLoadPng2(LoadPngFn loadpng2, const std::string& file)
{
    tdecodedpicture made;
    HGLOBAL block = nullptr;
    const char* name = file.c_str();
    if (!GuardedCall([&] { block = loadpng2(name); }))
        block = nullptr;
    made.block.reset(block);
    return made;
}

// The entry is captured by value, so the decode uses the entry passed here even if the table
// changes later; a false from Prefetch stops queuing the rest of the list.
void QueueImageFiles(Load2Fn load2, const std::vector<std::string>& paths)
{
    if (!load2)
        return;
    for (const std::string& path : paths) {
        if (!Prefetcher().Prefetch(ThroughLoad2, RuloFileFor(path),
                                   [load2](const std::string& file) { return DecodeThroughLoad2(load2, file); }))
            return;
    }
}

void QueuePngFiles(LoadPngFn loadpng2, const std::vector<std::string>& paths)
{
    if (!loadpng2)
        return;
    for (const std::string& path : paths) {
        if (!Prefetcher().Prefetch(ThroughLoadPng2, path,
                                   [loadpng2](const std::string& file) { return DecodeThroughLoadPng2(loadpng2, file); }))
            return;
    }
}

}  // namespace

// Reads the entry at call time; with rulo unbound nothing is queued.
void PrefetchImageFiles(const std::vector<std::string>& paths)
{
    QueueImageFiles(Libs().load2, paths);
}

void PrefetchPngFiles(const std::vector<std::string>& paths)
{
    QueuePngFiles(Libs().loadpng2, paths);
}

void PrefetchPicturesFrom(std::function<tpicturestoprefetch()> find)
{
    // The entries as bound now: the worker never reads the library table.
    const Load2Fn load2 = Libs().load2;
    const LoadPngFn loadpng2 = Libs().loadpng2;
    if (!find || (!load2 && !loadpng2))
        return;
    // The search itself runs inside the job, off the calling thread; a null entry makes its half
    // of the result ignored.
    Prefetcher().Run([find = std::move(find), load2, loadpng2] {
        const tpicturestoprefetch found = find();
        QueueImageFiles(load2, found.imagefiles);
        QueuePngFiles(loadpng2, found.pngfiles);
    });
}

void DropPrefetchedPictures()
{
    Prefetcher().Drop();
}

tprefetchcounts PrefetchCounts()
{
    tprefetchcounts counts;
    counts.held = Prefetcher().HeldPictures();
    counts.heldbytes = Prefetcher().HeldBytes();
    counts.taken = Prefetcher().Taken();
    return counts;
}

void WaitForPrefetches()
{
    Prefetcher().WaitIdle();
}

// Unlike LoadImageThroughRulo this never falls back to the bare path: with neither file present it
// returns with used empty and the picture untouched.
void LoadImageFile(TGraphic& picture, const std::string& path, std::string& used)
{
    used.clear();
    const std::string pnr = WithExtension(path, ".pnr");
    const std::string png = WithExtension(path, ".png");
    if (IsExistingFile(pnr))
        used = pnr;
    else if (IsExistingFile(png))
        used = png;
    else
        return;
    int32_t value = 0;
    // Passing the chosen name makes RuloFileFor settle on that same name, since its own .pnr or
    // .png form is itself.
    LoadImageThroughRulo(picture, used, &value);
}

// Both error kinds are swallowed, and a picture that loads but is empty counts as a failure, so
// true means a non-empty picture and a named file.
bool LoadImageFileOrNothing(TBitmap& picture, const std::string& path, std::string& used)
{
    used.clear();
    try {
        LoadImageFile(picture, path, used);
    } catch (const Exception&) {
        used.clear();
    } catch (const ProgramEnd&) {
        used.clear();
    }
    if (used.empty() || picture.GetEmpty()) {
        picture.SetSize(0, 0);
        used.clear();
        return false;
    }
    return true;
}

bool LoadImageThroughRulo(TGraphic& picture, const std::string& path, int32_t* value)
{
    const std::string file = RuloFileFor(path);
    Libraries& l = Libs();
    if (!l.load2)
        throw EInvalidGraphic("rulo.dll has no load2");
    HGLOBAL made = nullptr;
    int32_t size = 0;
    int32_t ignored = 0;
    // The fourth argument always has somewhere to go, so callers may pass null for value.
    int32_t* fourth = value ? value : &ignored;
    tdecodedpicture ahead;
    // A block decoded ahead for the same entry and file replaces the call, and its ownership moves
    // here through release.
    if (Prefetcher().Take(ThroughLoad2, file, ahead)) {
        made = ahead.block.release();
        size = ahead.size;
        *fourth = ahead.value;
    } else {
        const char* name = file.c_str();
        if (!GuardedCall([&] { l.load2(name, &made, &size, fourth); }))
            made = nullptr;  // what a faulting library left there is not trusted
    }
    const tglobalblock block(made);
    if (!block)
        throw EInvalidGraphic("picture cannot be read: " + file);
    // A size of 0 or below is passed as 0 rather than turning into a huge unsigned count.
    ReadBlock(picture, block.get(), size > 0 ? size_t(size) : 0);
    return true;
}

tglobalblock LoadPngImage(TGraphic& picture, const std::string& path)
{
    Libraries& l = Libs();
    try {
        if (!l.loadpng2)
            throw EInvalidGraphic("pendra.dll has no LoadPNGFile2");
        tdecodedpicture ahead;
        HGLOBAL made = nullptr;
        if (Prefetcher().Take(ThroughLoadPng2, path, ahead)) {
            made = ahead.block.release();
        } else {
            const char* name = path.c_str();
            if (!GuardedCall([&] { made = l.loadpng2(name); }))
                made = nullptr;
        }
        tglobalblock block(made);
        if (!block)
            throw EInvalidGraphic("picture cannot be read: " + path);
        // pendra reports no size, so the whole block is read.
        ReadBlock(picture, block.get(), GlobalSize(block.get()));
        // The block goes to the caller, which decides how long it stays.
        return block;
    } catch (const Exception&) {
    } catch (const ProgramEnd&) {
        // An unreadable picture here leaves the surface without one rather than ending.
    }
    // Every failure, a missing entry included, ends here with the picture emptied and a null
    // block.
    MakeEmpty(picture);
    return nullptr;
}

tregion RegionFromBmpImage(const void* image, size_t size)
{
    Libraries& l = Libs();
    if (!l.region2 || !image)
        return nullptr;
    // The library reads the rows right after the colour table: check that they are there.
    BmpLayout layout;
    const auto* data = static_cast<const uint8_t*>(image);
    if (!ReadBmpLayout(data, size, layout))
        return nullptr;
    // The fields below belong to the 40-byte information header: a shorter (core) header has
    // none of them, and they may lie past the end of the image.
    uint32_t header_size = 0;
    // The 14-byte file header comes first, then the 40-byte information header.
    if (size < 14 + 40)
        return nullptr;
    std::memcpy(&header_size, data + 14, 4);
    if (header_size != 40)
        return nullptr;
    uint32_t compression = 0, stored_colours = 0;
    uint16_t bitcount = 0;
    // Bit count, compression and colours used sit 14, 16 and 32 bytes into the information header.
    std::memcpy(&bitcount, data + 14 + 14, 2);
    std::memcpy(&compression, data + 14 + 16, 4);
    std::memcpy(&stored_colours, data + 14 + 32, 4);
    // The library gets only the header pointer, so the rows must start right after a table of
    // layout.colours entries: 256 colours put them at 14 + 40 + 1024 = 1078. The stored colour
    // count must equal that number, except that 0 is accepted at 8 bits or fewer.
    if (compression != DibRgb || layout.bits_offset != 14 + 40 + size_t(layout.colours) * 4 ||
        stored_colours != (bitcount <= 8 && stored_colours == 0 ? 0 : layout.colours))
        return nullptr;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data + 14);
    HRGN region = nullptr;
    // The region spans the whole image from its origin; a fault inside the library gives null.
    if (!GuardedCall([&] { region = l.region2(header, 0, 0, header->biWidth, header->biHeight); }))
        return nullptr;
    return tregion(region);
}

// Neither the prefetcher nor the library table is involved: loadselvinplain is called directly,
// and a missing block throws EInvalidGraphic to the caller.
void LoadJpegFile(TGraphic& picture, const std::string& path)
{
    int32_t size = 0;
    HGLOBAL made = nullptr;
    const char* name = path.c_str();
    if (!GuardedCall([&] { made = loadselvinplain(name, &size); }))
        made = nullptr;
    const tglobalblock block(made);
    if (!block)
        throw EInvalidGraphic("picture cannot be read: " + path);
    ReadBlock(picture, block.get(), size > 0 ? size_t(size) : 0);
}
