#include "foundation/imageloaders.h"

#include <cstring>

#include "classlib/bitmap.h"
#include "dlls/selvin/selvin.h"
#include "foundation/bitmapex.h"
#include "foundation/bmpformat.h"
#include "foundation/filehelpers.h"
#include "foundation/guardedcall.h"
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

template <class Fn>
Fn Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

tmodulehandle LoadFromFolder(const std::string& folder, const char* name)
{
    const std::string base = folder.empty() ? AppFolder() : folder;
    tmodulehandle module(LoadLibraryA((base + name).c_str()));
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
    const tgloballock lock(block);
    if (!lock)
        throw EInvalidGraphic("picture block cannot be read");
    tgmemorystream stream;
    stream.SetPointer(lock.get(), size);
    picture.LoadFromStream(stream);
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
    l.load2 = Entry<Load2Fn>(l.rulo.get(), "load2");
    l.load = Entry<AnyFn>(l.rulo.get(), "load");
    l.release = Entry<AnyFn>(l.rulo.get(), "release");
    l.save = Entry<AnyFn>(l.rulo.get(), "save");
}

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
    Libs() = Libraries();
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
    HGLOBAL made = nullptr;
    int32_t size = 0;
    int32_t ignored = 0;
    int32_t* fourth = value ? value : &ignored;
    const char* name = file.c_str();
    if (!GuardedCall([&] { l.load2(name, &made, &size, fourth); }))
        made = nullptr;  // what a faulting library left there is not trusted
    const tglobalblock block(made);
    if (!block)
        throw EInvalidGraphic("picture cannot be read: " + file);
    ReadBlock(picture, block.get(), size > 0 ? size_t(size) : 0);
    return true;
}

tglobalblock LoadPngImage(TGraphic& picture, const std::string& path)
{
    Libraries& l = Libs();
    try {
        if (!l.loadpng2)
            throw EInvalidGraphic("pendra.dll has no LoadPNGFile2");
        const char* name = path.c_str();
        HGLOBAL made = nullptr;
        if (!GuardedCall([&] { made = l.loadpng2(name); }))
            made = nullptr;
        tglobalblock block(made);
        if (!block)
            throw EInvalidGraphic("picture cannot be read: " + path);
        ReadBlock(picture, block.get(), GlobalSize(block.get()));
        return block;
    } catch (const Exception&) {
    } catch (const ProgramEnd&) {
        // An unreadable picture here leaves the surface without one rather than ending.
    }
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
    return tregion(region);
}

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
