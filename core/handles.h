#pragma once
// Owners of Win32 handles: each releases its handle exactly once, on every path (exceptions
// included), and moving one hands the handle over so that the moved-from owner releases nothing.
// Functions that make a handle return its owner; `release()` is for the one place a handle is
// handed to a party that frees it itself (an outside module, a window that takes a region).
#include <windows.h>

#include <cstddef>
#include <utility>

template <class Traits>
class towner {
public:
    using handle_type = typename Traits::handle_type;

    towner() = default;
    towner(std::nullptr_t) {}
    explicit towner(handle_type handle) : handle_(handle) {}
    ~towner() { reset(); }
    towner(const towner&) = delete;
    towner& operator=(const towner&) = delete;
    towner(towner&& other) noexcept : handle_(other.release()) {}
    towner& operator=(towner&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    handle_type get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::none(); }
    // Gives the handle up without releasing it.
    handle_type release() { return std::exchange(handle_, Traits::none()); }
    // Releases the handle held unless it is the one given.
    void reset(handle_type handle = Traits::none())
    {
        const handle_type old = std::exchange(handle_, handle);
        if (old != Traits::none() && old != handle)
            Traits::close(old);
    }
    friend bool operator==(const towner& owner, std::nullptr_t) { return !owner; }
    friend bool operator!=(const towner& owner, std::nullptr_t) { return bool(owner); }

private:
    handle_type handle_ = Traits::none();
};

namespace handletraits {

// One traits struct per release call: the handle type, its "none" value and how it is released.
#define VELMOR_HANDLE_TRAITS(Name, Handle, None, Close)      \
    struct Name {                                             \
        using handle_type = Handle;                           \
        static handle_type none() { return None; }            \
        static void close(handle_type handle) { Close(handle); } \
    }

VELMOR_HANDLE_TRAITS(global, HGLOBAL, nullptr, GlobalFree);
VELMOR_HANDLE_TRAITS(memorydc, HDC, nullptr, DeleteDC);
VELMOR_HANDLE_TRAITS(kernel, HANDLE, nullptr, CloseHandle);
// Files and find searches use INVALID_HANDLE_VALUE for "none".
VELMOR_HANDLE_TRAITS(file, HANDLE, INVALID_HANDLE_VALUE, CloseHandle);
VELMOR_HANDLE_TRAITS(find, HANDLE, INVALID_HANDLE_VALUE, FindClose);
VELMOR_HANDLE_TRAITS(view, void*, nullptr, UnmapViewOfFile);
VELMOR_HANDLE_TRAITS(module, HMODULE, nullptr, FreeLibrary);
VELMOR_HANDLE_TRAITS(menu, HMENU, nullptr, DestroyMenu);
VELMOR_HANDLE_TRAITS(icon, HICON, nullptr, DestroyIcon);
// HCURSOR is HICON to the compiler; a cursor of its own (LoadCursorFromFile, CreateCursor) is
// given back with DestroyCursor. Shared cursors (LoadCursor of a system cursor) have no owner.
VELMOR_HANDLE_TRAITS(cursor, HCURSOR, nullptr, DestroyCursor);
VELMOR_HANDLE_TRAITS(registrykey, HKEY, nullptr, RegCloseKey);

#undef VELMOR_HANDLE_TRAITS

template <class Object>
struct gdi {
    using handle_type = Object;
    static handle_type none() { return nullptr; }
    static void close(handle_type object) { DeleteObject(object); }
};

}  // namespace handletraits

// Global memory blocks (GlobalAlloc and the blocks outside modules hand back).
using tglobalblock = towner<handletraits::global>;
// Regions and the other GDI objects (DeleteObject).
template <class Object>
using tgdiobject = towner<handletraits::gdi<Object>>;
using tregion = tgdiobject<HRGN>;
using tbitmaphandle = tgdiobject<HBITMAP>;
using tfonthandle = tgdiobject<HFONT>;
using tpalettehandle = tgdiobject<HPALETTE>;
using tpenhandle = tgdiobject<HPEN>;
using tbrushhandle = tgdiobject<HBRUSH>;
// Memory device contexts (CreateCompatibleDC).
using tmemorydc = towner<handletraits::memorydc>;
// Kernel handles whose "none" is null: mutexes, events, mappings, processes, threads.
using tkernelhandle = towner<handletraits::kernel>;
// Files opened with CreateFile, whose "none" is INVALID_HANDLE_VALUE.
using tfilehandle = towner<handletraits::file>;
using tfindhandle = towner<handletraits::find>;
// Views of a file mapping.
using tfileview = towner<handletraits::view>;
// Loaded libraries.
using tmodulehandle = towner<handletraits::module>;
using tmenuhandle = towner<handletraits::menu>;
using ticonhandle = towner<handletraits::icon>;
using tcursorhandle = towner<handletraits::cursor>;
// Registry keys opened or created with RegOpenKeyEx / RegCreateKeyEx.
using tregistrykey = towner<handletraits::registrykey>;

// A window's (or with null, the screen's) device context from GetDC, given back with ReleaseDC.
class twindowdc {
public:
    explicit twindowdc(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    ~twindowdc()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    twindowdc(const twindowdc&) = delete;
    twindowdc& operator=(const twindowdc&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// A global block locked for reading or writing, unlocked when the view ends.
class tgloballock {
public:
    explicit tgloballock(HGLOBAL block) : block_(block), data_(block ? GlobalLock(block) : nullptr) {}
    ~tgloballock()
    {
        if (data_)
            GlobalUnlock(block_);
    }
    tgloballock(const tgloballock&) = delete;
    tgloballock& operator=(const tgloballock&) = delete;
    void* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HGLOBAL block_;
    void* data_;
};

// An object selected into a device context, the previous one selected back when this ends.
class tselection {
public:
    tselection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~tselection()
    {
        if (old_)
            SelectObject(dc_, old_);
    }
    tselection(const tselection&) = delete;
    tselection& operator=(const tselection&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};
