/*
 * Loads the helper library once, on first use, and looks up four of its entries. Each function
 * checks its own entry and falls back when it is missing: the MD5 calls give the empty text,
 * RandomBelow gives 0, and reseeding does nothing. The library's MD5 results come back as global
 * memory blocks with a length, which are turned into strings. Md5OfFile reads the whole file, then
 * hashes it as one block.
 */
#include "foundation/olvar.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "foundation/filebytes.h"
#include "foundation/globalblock.h"

namespace {

using Md5Fn = HGLOBAL(__cdecl*)(const char*, int*);
using Md5BlockFn = HGLOBAL(__cdecl*)(const void*, int*);
using RandomFn = double(__cdecl*)();
using RandomizeFn = void(__cdecl*)(int32_t);

struct Olvar {
    HMODULE module = nullptr;
    Md5Fn getmd5 = nullptr;
    Md5BlockFn getmd52 = nullptr;
    RandomFn random = nullptr;
    RandomizeFn randomize = nullptr;

    Olvar()
    {
        module = LoadLibraryA("olvar.dll");
        if (!module)
            return;
        getmd5 = reinterpret_cast<Md5Fn>(reinterpret_cast<void*>(GetProcAddress(module, "getmd5")));
        getmd52 = reinterpret_cast<Md5BlockFn>(reinterpret_cast<void*>(GetProcAddress(module, "getmd52")));
        random = reinterpret_cast<RandomFn>(reinterpret_cast<void*>(GetProcAddress(module, "random")));
        randomize = reinterpret_cast<RandomizeFn>(reinterpret_cast<void*>(GetProcAddress(module, "randomize")));
    }
};

Olvar& Library()
{
    // A function-local static is made once, even with concurrent first calls, so the library is
    // loaded by whichever call comes first.
    static Olvar olvar;
    return olvar;
}

}  // namespace

std::string Md5Text(const std::string& text)
{
    Olvar& lib = Library();
    if (!lib.getmd5)
        return std::string();
    int length = 0;
    // The entry reports the result's length through `length`, and that is the byte count copied
    // from the block.
    HGLOBAL block = lib.getmd5(text.c_str(), &length);
    return GlobalBlockToString(tglobalblock(block), length);
}

std::string Md5OfBlock(const void* block, size_t size)
{
    Olvar& lib = Library();
    // A size above the int range cannot be passed to the entry, so it gives the empty text.
    if (!lib.getmd52 || size > 0x7FFFFFFF)
        return std::string();
    int length = static_cast<int>(size);
    static const char empty = 0;
    // `length` carries the input size in and the result's length out. A null block is passed as
    // the address of a static byte.
    HGLOBAL result = lib.getmd52(block ? block : &empty, &length);
    return GlobalBlockToString(tglobalblock(result), length);
}

std::string Md5OfFile(const std::string& path)
{
    std::string bytes;
    // Any read failure gives the empty text, the same as a missing library.
    if (ReadFileBytes(path, bytes) != FileRead::ok)
        return std::string();
    return Md5OfBlock(bytes.data(), bytes.size());
}

int RandomBelow(int n)
{
    // No random number is drawn here, so the generator's sequence is not advanced.
    if (n <= 1)
        return 0;
    Olvar& lib = Library();
    const double r = lib.random ? lib.random() : 0.0;
    // Scaled by n and cut, so every value is equally likely; a value of 1.0 from a faulty
    // generator still stays in range.
    int v = static_cast<int>(std::floor(r * n));
    // Example: with r = 0.9999 and n = 6, floor(5.9994) is 5, the highest allowed value.
    if (v < 0)
        v = 0;
    if (v > n - 1)
        v = n - 1;
    return v;
}

void RandomizeByTick()
{
    // The tick count is cut to 32 bits to become the seed.
    RandomizeWith(static_cast<int32_t>(Clock().TickCount()));
}

void RandomizeWith(int32_t seed)
{
    Olvar& lib = Library();
    if (lib.randomize)
        lib.randomize(seed);
}
