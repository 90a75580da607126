#include "foundation/imageloaders.h"

#include <cstring>

#include "classlib/bitmap.h"
#include "dlls/selvin/selvin.h"
#include "foundation/bitmapex.h"
#include "foundation/bmpformat.h"
#include "foundation/filehelpers.h"
#include "foundation/guardedcall.h"
#include "foundation/programend.h"
#include "foundation/stream.h"
#include "foundation/texthelpers.h"
#include "foundation/tgmemorystream.h"

namespace {

using Load2Fn = int32_t(__cdecl*)(const char*, HGLOBAL*, int32_t*, int32_t*);
using LoadPngFn = HGLOBAL(__cdecl*)(const char*);
using RegionFn = HRGN(__cdecl*)(const BITMAPINFOHEADER*, int, int, int, int);
using AnyFn = void (*)();

struct Libraries {
    HMODULE rulo = nullptr;
    HMODULE pendra = nullptr;
    Load2Fn load2 = nullptr;
    AnyFn load = nullptr, release = nullptr, save = nullptr;
    LoadPngFn loadpng2 = nullptr;
    RegionFn region2 = nullptr;
    AnyFn loadpng = nullptr, region = nullptr;
};

Libraries& Libs()
{
    static Libraries libs;
    return libs;
}

template <class Fn>
Fn Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HMODULE LoadFromFolder(const std::string& folder, const char* name)
{
    const std::string base = folder.empty() ? AppFolder() : folder;
    HMODULE module = LoadLibraryA((base + name).c_str());
    if (!module)
        throw ProgramEnd(std::string(name) + " cannot be loaded");
    return module;
}

std::string WithExtension(const std::string& path, const std::string& extension)
{
    const std::string ext = ExtractFileExt(path);
    return path.substr(0, path.size() - ext.size()) + extension;
}

// Reads a BMP image held in a global block of `size` bytes (never more than the block holds)
// into the picture.
void ReadBlock(TGraphic& picture, HGLOBAL block, size_t size)
{
    const SIZE_T held = GlobalSize(block);
    if (size > held)
        size = held;
    const void* p = GlobalLock(block);
    if (!p)
        throw EInvalidGraphic("picture block cannot be read");
    tgmemorystream stream;
    stream.SetPointer(p, size);
    try {
        picture.LoadFromStream(stream);
    } catch (...) {
        GlobalUnlock(block);
        throw;
    }
    GlobalUnlock(block);
}

void MakeEmpty(TGraphic& picture)
{
    if (TBitmap* bitmap = dynamic_cast<TBitmap*>(&picture))
        bitmap->SetSize(0, 0);
    else if (tbitmapex* dib = dynamic_cast<tbitmapex*>(&picture))
        dib->Assign(nullptr);
}

}  // namespace

void BindRuloLibrary(const std::string& folder)
{
    Libraries& l = Libs();
    if (l.rulo)
        return;
    l.rulo = LoadFromFolder(folder, "rulo.dll");
    l.load2 = Entry<Load2Fn>(l.rulo, "load2");
    l.load = Entry<AnyFn>(l.rulo, "load");
    l.release = Entry<AnyFn>(l.rulo, "release");
    l.save = Entry<AnyFn>(l.rulo, "save");
}

void BindPendraLibrary(const std::string& folder)
{
    Libraries& l = Libs();
    if (l.pendra)
        return;
    l.pendra = LoadFromFolder(folder, "pendra.dll");
    l.loadpng2 = Entry<LoadPngFn>(l.pendra, "LoadPNGFile2");
    l.region2 = Entry<RegionFn>(l.pendra, "CreateDIBitmapRgn2");
    l.loadpng = Entry<AnyFn>(l.pendra, "LoadPNGFile");
    l.region = Entry<AnyFn>(l.pendra, "CreateDIBitmapRgn");
}

void UnbindImageLibraries()
{
    Libraries& l = Libs();
    if (l.rulo)
        FreeLibrary(l.rulo);
    if (l.pendra)
        FreeLibrary(l.pendra);
    l = Libraries();
}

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
    LoadImageThroughRulo(picture, used, &value);
}

bool LoadImageThroughRulo(TGraphic& picture, const std::string& path, int32_t* value)
{
    std::string file = path;
    const std::string pnr = WithExtension(path, ".pnr");
    const std::string png = WithExtension(path, ".png");
    if (IsExistingFile(pnr))
        file = pnr;
    else if (IsExistingFile(png))
        file = png;
    Libraries& l = Libs();
    if (!l.load2)
        throw EInvalidGraphic("rulo.dll has no load2");
    HGLOBAL block = nullptr;
    int32_t size = 0;
    int32_t ignored = 0;
    int32_t* fourth = value ? value : &ignored;
    const char* name = file.c_str();
    if (!GuardedCall([&] { l.load2(name, &block, &size, fourth); }))
        block = nullptr;  // what a faulting library left there is not trusted
    if (!block)
        throw EInvalidGraphic("picture cannot be read: " + file);
    try {
        ReadBlock(picture, block, size > 0 ? size_t(size) : 0);
    } catch (...) {
        GlobalFree(block);
        throw;
    }
    GlobalFree(block);
    return true;
}

HGLOBAL LoadPngImage(TGraphic& picture, const std::string& path)
{
    Libraries& l = Libs();
    HGLOBAL block = nullptr;
    try {
        if (!l.loadpng2)
            throw EInvalidGraphic("pendra.dll has no LoadPNGFile2");
        const char* name = path.c_str();
        if (!GuardedCall([&] { block = l.loadpng2(name); }))
            block = nullptr;
        if (!block)
            throw EInvalidGraphic("picture cannot be read: " + path);
        ReadBlock(picture, block, GlobalSize(block));
        return block;
    } catch (const Exception&) {
    } catch (const ProgramEnd&) {
        // An unreadable picture here leaves the surface without one rather than ending.
    }
    if (block)
        GlobalFree(block);
    MakeEmpty(picture);
    return nullptr;
}

HRGN RegionFromBmpImage(const void* image, size_t size)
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
    if (size < 14 + 40)
        return nullptr;
    std::memcpy(&header_size, data + 14, 4);
    if (header_size != 40)
        return nullptr;
    uint32_t compression = 0, stored_colours = 0;
    uint16_t bitcount = 0;
    std::memcpy(&bitcount, data + 14 + 14, 2);
    std::memcpy(&compression, data + 14 + 16, 4);
    std::memcpy(&stored_colours, data + 14 + 32, 4);
    if (compression != DibRgb || layout.bits_offset != 14 + 40 + size_t(layout.colours) * 4 ||
        stored_colours != (bitcount <= 8 && stored_colours == 0 ? 0 : layout.colours))
        return nullptr;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data + 14);
    HRGN region = nullptr;
    if (!GuardedCall([&] { region = l.region2(header, 0, 0, header->biWidth, header->biHeight); }))
        return nullptr;
    return region;
}

void LoadJpegFile(TGraphic& picture, const std::string& path)
{
    int32_t size = 0;
    HGLOBAL block = nullptr;
    const char* name = path.c_str();
    if (!GuardedCall([&] { block = loadselvinplain(name, &size); }))
        block = nullptr;
    if (!block)
        throw EInvalidGraphic("picture cannot be read: " + path);
    try {
        ReadBlock(picture, block, size > 0 ? size_t(size) : 0);
    } catch (...) {
        GlobalFree(block);
        throw;
    }
    GlobalFree(block);
}
