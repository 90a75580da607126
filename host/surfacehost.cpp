// Surface pictures and their region cache, window regions, surface changes, painting and
// anchoring.
#include "host/surfacehost.h"

#include <cstdlib>
#include <stdexcept>

#include "foundation/drawhelpers.h"
#include "core/exceptions.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "core/programend.h"
#include "foundation/safepath.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

namespace {

// Gives the value WholeNumber reads from the text, or the fallback when it reads none; for example
// "12" gives 12, and "x" with a fallback of -1 gives -1.
int32_t NumberOr(const std::string& text, int32_t fallback)
{
    int32_t v = 0;
    return WholeNumber(text, v) ? v : fallback;
}

// Saturates instead of wrapping, so 40000 becomes 32767 and -50000 becomes -32768 before the
// narrowing cast.
int16_t Clamp16(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// A copy of a region (an empty one for none) moved by (dx, dy).
HRGN MovedCopy(HRGN region, int dx, int dy)
{
    // The result is always a new region that the caller must delete; a null source gives an empty
    // region rather than null.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    if (region)
        CombineRgn(copy, region, nullptr, RGN_COPY);
    if (dx || dy)
        OffsetRgn(copy, dx, dy);
    return copy;
}

// Draws the surface masked at (x, y); a surface without a mask is copied whole.
void DrawMasked(HDC dc, tsurface& s, int x, int y)
{
    HDC picture = s.ImageDC();
    if (!picture)
        return;
    HDC mask = s.MaskDC();
    // With a mask, only the masked pixels reach dc; without one, the whole rectangle of the
    // picture is copied, background included.
    if (mask)
        MaskedBlt(dc, x, y, s.ImageWidth(), s.ImageHeight(), picture, mask);
    else
        BitBlt(dc, x, y, s.ImageWidth(), s.ImageHeight(), picture, 0, 0, SRCCOPY);
}

}  // namespace

int tsurfacesite::WorkAreaBottomOf(HWND window)
{
    // The leading :: reaches the free function of the same name; without it the call would recurse
    // into this member.
    return ::WorkAreaBottomOf(window);
}

namespace {

// The region of a picture, handed to the surface that keeps it.
HRGN RegionOfImage(const void* image, size_t size)
{
    // release hands the raw region to the caller, so the surface that stores it becomes
    // responsible for deleting it.
    return RegionFromBmpImage(image, size).release();
}

}  // namespace

// regionbuilder turns a decoded picture into a region and is called only when no usable cached
// region exists. The second character starts on surface 10, which is the same fallback that
// ChangeSurface and Compile use for it.
tsurfacehost::tsurfacehost(tsurfacesite& site) : regionbuilder(RegionOfImage), site_(site)
{
    characters[1].currentsurface = 10;
    characters[1].patternsurface = 10;
}

tsurfacehost::~tsurfacehost() = default;

// ---- Pictures and regions ----

void tsurfacehost::LoadSurfaceImage(int n)
{
    // Numbers outside 0..SurfaceCount-1 are ignored without a debug line.
    if (n < 0 || n >= SurfaceCount)
        return;
    LARGE_INTEGER counter0{};
    QueryPerformanceCounter(&counter0);
    // An existing surface object is reused and only its picture is reset, so pointers to it held
    // elsewhere stay valid; a new one gets its number.
    std::unique_ptr<tsurface>& slot = store.surfaces[size_t(n)];
    if (slot) {
        slot->ResetPicture();
    } else {
        slot.reset(new tsurface(0, this));
        slot->number = static_cast<int16_t>(n);
    }
    tsurface& s = *slot;
    // An empty path gives an empty block. A failed load clears the path, so hasimage ends up false
    // in both cases.
    tglobalblock block = s.imagepath.empty() ? tglobalblock() : LoadPngImage(*s.image, s.imagepath);
    if (!block)
        s.imagepath.clear();
    s.hasimage = !s.imagepath.empty();
    if (block) {
        PadToEvenWidth(*s.image);
        // The width and height are read after the padding, so the bounds check on a cached region
        // uses the padded width.
        const int width = s.image->GetWidth(), height = s.image->GetHeight();
        const std::string folder = folders.shell + "region\\";
        // A name from "alias.txt" names the cache file only when it cannot leave the folder.
        std::string name = store.surfacefilenames[size_t(n)];
        if (!IsSafeNameComponent(name))
            name = "surface" + std::to_string(n);
        // With no usable alias, surface 5 caches its region in "region\surface5r.dat" under the
        // shell folder.
        const std::string regionfile = folder + name + "r.dat";
        const std::string key = "surface" + std::to_string(n);
        const std::string stamp = std::to_string(FileWriteStamp(s.imagepath));
        tprofiler cache(folder + "surface.txt");
        // surface.txt keeps, for each surface key, the write stamp of its picture file. A
        // different or missing stamp means the cache is stale, and the new stamp is recorded at
        // once.
        const bool valid = cache.ReadString(key, "") == stamp;
        if (!valid)
            cache.WriteString(key, stamp);
        if (valid && IsExistingFile(regionfile)) {
            try {
                // A region file that cannot be read leaves the region null, so it is rebuilt
                // below.
                s.region = LoadRegionFromFile(regionfile).release();
            } catch (const Exception&) {
                s.region = nullptr;
            }
            RECT box{};
            // A cached region that leaves the picture belongs to another one: rebuilt.
            if (s.region && (GetRgnBox(s.region, &box) == ERROR || box.left < 0 || box.top < 0 ||
                             box.right > width || box.bottom > height)) {
                DeleteObject(s.region);
                s.region = nullptr;
            }
        }
        if (!s.region) {
            // If the block cannot be locked, no region is built and the surface stays without one.
            const tgloballock image(block.get());
            s.region = image ? regionbuilder(image.get(), GlobalSize(block.get())) : nullptr;
            if (s.region) {
                // CreateDirectoryA failing because the folder already exists is ignored; a failed
                // save is only logged, because the region is already in memory.
                CreateDirectoryA(folder.c_str(), nullptr);
                try {
                    SaveRegionToFile(s.region, regionfile);
                } catch (const Exception&) {
                    site_.DebugLine("region cache not written: " + regionfile);
                }
            }
        }
        try {
            cache.Flush();
        } catch (const ProgramEnd&) {
            // The cache only saves time: an unwritable one is skipped.
            site_.DebugLine("region cache stamp not written: " + folder + "surface.txt");
        }
        // For a surface listed by number in masklist, everything outside its region is painted
        // black and a mask is built from the region, so DrawMasked later draws only the region's
        // pixels.
        if (store.masklist.IndexOf(std::to_string(n)) >= 0) {
            HRGN outside = CreateRectRgn(0, 0, width, height);
            if (s.region)
                CombineRgn(outside, outside, s.region, RGN_DIFF);
            FillRgn(s.image->Canvas().Handle(), outside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            DeleteObject(outside);
            MaskFromRegion(*s.mask, s.region, width, height);
        }
        // GdiFlush finishes the queued GDI drawing on the picture and mask before the surface is
        // marked loaded.
        GdiFlush();
        s.loaded = true;
    } else {
        s.loaded = false;
    }
    LARGE_INTEGER counter1{};
    QueryPerformanceCounter(&counter1);
    // The time is logged in raw performance-counter ticks, not in milliseconds.
    site_.DebugLine("reload surface " + std::to_string(n) + ": " + std::to_string(counter1.QuadPart - counter0.QuadPart));
}

// Builds the shape of character c's window, and the caller owns the result. It starts from the
// current surface's region; then, for each animation slot of the pattern surface, it adds the
// bound "add" parts, then the slot's overlay, then intersects with the "reduce" parts. A reduce
// therefore trims the overlays and adds of the same slot as well. For example, the line
// "12,0,add,30,40" ORs surface 12's region moved by (30,40).
HRGN tsurfacehost::ComposeRegion(int c)
{
    tcharacterstate& ch = characters[size_t(c)];
    tsurface* s = store.Get(ch.currentsurface);
    HRGN r = MovedCopy(s ? s->Region() : nullptr, 0, 0);
    tsurface* p = store.Get(ch.patternsurface);
    // The worn parts of one method ("add" or "reduce") combined into the region at their offsets;
    // a part whose picture failed has an empty region, so a "reduce" by it keeps nothing.
    auto combineparts = [&](const tanimation& a, const char* method, int mode) {
        for (int32_t j = 0; j < a.patterns.Count(); ++j) {
            const std::string& line = a.patterns[j];
            if (CommaField(line, 2) != method)
                continue;
            tsurface* part = store.Get(NumberOr(CommaField(line, 0), -1));
            if (!part)
                continue;
            // Storing the offset on the part surface itself matches what DrawOverlay sets, so
            // painting and shape use the same position.
            part->bindx = Clamp16(NumberOr(CommaField(line, 3), 0));
            part->bindy = Clamp16(NumberOr(CommaField(line, 4), 0));
            HRGN moved = MovedCopy(part->Region(), part->bindx, part->bindy);
            CombineRgn(r, r, moved, mode);
            DeleteObject(moved);
        }
    };
    for (int i = 0; i < AnimationSlots; ++i) {
        tanimation* a = p ? &p->animations[size_t(i)] : nullptr;
        // A slot counts only when its animation has the bind interval and the character has that
        // bind group switched on.
        const bool worn = a && a->interval == intervalbind && ch.bindgroups[size_t(i)];
        if (worn)
            combineparts(*a, "add", RGN_OR);
        if (ch.overlays[size_t(i)] >= 0) {
            if (tsurface* o = store.Get(ch.overlays[size_t(i)])) {
                // Overlays sit at the animation's x and y, or at (0,0) when there is no pattern
                // surface.
                HRGN moved = MovedCopy(o->Region(), a ? a->x : 0, a ? a->y : 0);
                CombineRgn(r, r, moved, RGN_OR);
                DeleteObject(moved);
            }
        }
        if (worn)
            combineparts(*a, "reduce", RGN_AND);
    }
    return r;
}

HRGN tsurfacehost::WindowRegionCopy(int c)
{
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    HWND window = site_.CharacterWindow(c);
    // GetWindowRgn returns ERROR for a window that has no region set; the copy is then forced
    // empty. A missing window also gives an empty region. The caller deletes the result.
    if (window && GetWindowRgn(window, copy) == ERROR)
        SetRectRgn(copy, 0, 0, 0, 0);
    return copy;
}

bool tsurfacehost::BuildRegion(int c, bool force)
{
    HRGN old = WindowRegionCopy(c);
    // old is the region the window had before this call, so the comparison inside ApplyRegion
    // tells whether the shape actually changed.
    const bool changed = ApplyRegion(c, force, old, nullptr);
    DeleteObject(old);
    return changed;
}

bool tsurfacehost::ApplyRegion(int c, bool force, HRGN old, HRGN now)
{
    // When now is given, it receives a copy of the composed region; RegionAfterChange uses it to
    // find the area that is no longer covered.
    HRGN r = ComposeRegion(c);
    if (now)
        CombineRgn(now, r, nullptr, RGN_COPY);
    HWND window = site_.CharacterWindow(c);
    // Without a window, the composed region is dropped and false is returned, even when force is
    // set.
    if (!window) {
        DeleteObject(r);
        return false;
    }
    // When the shape is unchanged, the window is not given the region again, which avoids
    // resetting it for nothing.
    const bool same = EqualRgn(old, r) != FALSE;
    if (!same)
        SetWindowRgn(window, r, FALSE);  // the window owns it now
    else
        DeleteObject(r);  // forced or not, the window has it already
    // The character is repainted whether or not the shape changed.
    Paint(c);
    return force || !same;
}

// ---- Change ----

int tsurfacehost::CurrentWidth(int c)
{
    tsurface* s = store.Get(characters[size_t(c)].currentsurface);
    // -1 marks "no surface" as distinct from a zero width; PlaceWindow treats a negative old width
    // as "use the window's current width".
    return s ? s->ImageWidth() : -1;
}

int tsurfacehost::BottomLine(HWND window)
{
    // The bottom line is derived from both the work area bottom and the desktop bottom through
    // BottomLineOf.
    return BottomLineOf(site_.WorkAreaBottomOf(window), site_.DesktopBottom());
}

void tsurfacehost::StopAnimations(int c)
{
    tcharacterstate& ch = characters[size_t(c)];
    if (tsurface* s = store.Get(ch.currentsurface)) {
        for (tanimation& a : s->animations) {
            // Setting the marks to 0 clears the marks of both characters on the current surface,
            // not just those of c.
            a.running = false;
            a.charactermarks = 0;
        }
    }
    ch.overlays.fill(-1);
}

void tsurfacehost::Compile(int c, int n)
{
    tcharacterstate& ch = characters[size_t(c)];
    // Character 0 uses bit 1 and character 1 uses bit 2, which are the same bits MoveCharacters
    // tests.
    const uint8_t mark = static_cast<uint8_t>(c + 1);
    tsurface* old = store.Get(ch.patternsurface);
    if (old)
        old->exclusiverunning = false;
    tsurface* target = store.Get(n);
    // A surface that is missing or has no picture compiles the default instead: 0 for the first
    // character and 10 for the second.
    const int compiled = target && target->hasimage ? n : (c == 0 ? 0 : 10);
    target = store.Get(compiled);
    for (int i = 0; i < AnimationSlots; ++i) {
        if (old)
            old->animations[size_t(i)].charactermarks &= static_cast<uint8_t>(~mark);
        ch.overlays[size_t(i)] = -1;
        if (!target)
            continue;
        tanimation& a = target->animations[size_t(i)];
        a.running = false;
        a.hasrun = false;
        const int steps = a.StepLimit();
        for (int j = 0; j < steps; ++j) {
            const std::string& line = a.patterns[j];
            int32_t surface = 0, wait = 0;
            if (!WholeNumber(CommaField(line, 0), surface) || !WholeNumber(CommaField(line, 1), wait))
                throw std::runtime_error("pattern line without numbers: " + line);
            TSurfacePatternRecord& r = ch.Record(i, j);
            // A number beyond 16 bits names no surface; its wait is clamped.
            r.surface = surface < -32768 || surface > 32767 ? int16_t(-1) : static_cast<int16_t>(surface);
            r.wait = Clamp16(wait);
            // For example, "5,100,Overlay,10,20" records surface 5, wait 100, the method code of
            // "overlay", x 10 and y 20.
            r.method = MethodCode(LowerText(CommaField(line, 2)));
            r.x = Clamp16(NumberOr(CommaField(line, 3), 0));
            r.y = Clamp16(NumberOr(CommaField(line, 4), 0));
        }
    }
    ch.patternsurface = compiled;
}

void tsurfacehost::PlaceWindow(int c, int oldwidth)
{
    HWND window = site_.CharacterWindow(c);
    if (!window)
        return;
    tcharacterstate& ch = characters[size_t(c)];
    tsurface* s = store.Get(ch.currentsurface);
    const int width = s ? s->ImageWidth() : 0;
    const int height = s ? s->ImageHeight() : 0;
    // The window is hidden when its width changes, so the resize is not seen; ChangeSurface shows
    // it again afterwards.
    if (width != oldwidth)
        ShowWindow(window, SW_HIDE);
    ch.backbuffer.SetSize(width, height);
    // anchoring is turned off while the window is placed, so WindowPosChanging does not re-anchor
    // the move made here.
    ch.anchoring = false;
    // The window sits on the bottom line; for example, a bottom line of 1040 and a height of 300
    // give a top of 740.
    const int top = BottomLine(window) - height;
    RECT rect{};
    GetWindowRect(window, &rect);
    const int left = CentredLeft(rect.left, width, oldwidth >= 0 ? oldwidth : rect.right - rect.left);
    if (rect.left != left || rect.top != top || rect.right - rect.left != width || rect.bottom - rect.top != height) {
        // movingbyprogram makes WindowPosChanging leave this move alone.
        ch.movingbyprogram = true;
        SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        ch.movingbyprogram = false;
    }
    // baseleft and basetop are the base from which MoveCharacters applies its offsets.
    ch.baseleft = left;
    ch.basetop = top;
    site_.PlaceBalloon(c);
    ch.anchoring = true;
}

// Only characters 0 and 1 are accepted. Kind 0 sets an overlay slot and reshapes the window; kind
// 1 sets it and only repaints, and it is the only case that returns true. Kinds 2 to 4 change the
// current surface and place both windows: kind 3 fades the shadow first and compiles, and kind 4
// compiles even when the surface is unchanged. Any other kind sets the current surface and
// returns. A value of -2 for n also stops the animations.
bool tsurfacehost::ChangeSurface(int n, int c, int kind, int slot)
{
    if (c != 0 && c != 1)
        return false;
    tcharacterstate& ch = characters[size_t(c)];
    try {
        HWND window = site_.CharacterWindow(c);
        if (kind == 3 && window && IsWindowVisible(window))
            site_.ShadowFadeOut(c, ch.currentsurface);
        if (n == -2)
            StopAnimations(c);
        const bool valid = store.Get(n) != nullptr;
        if (kind == 0 || kind == 1) {
            if (slot < 0 || slot >= AnimationSlots)
                return false;
            // An unknown surface number clears the slot instead of keeping the old overlay.
            ch.overlays[size_t(slot)] = static_cast<int16_t>(valid ? n : -1);
            if (kind == 1) {
                Paint(c);
                return true;
            }
        } else {
            // Both widths are taken before the surface changes, so PlaceWindow can centre each
            // window on its old width and tell whether it must be hidden and shown again.
            const int widths[2] = {CurrentWidth(0), CurrentWidth(1)};
            if (!valid)
                n = c == 0 ? 0 : 10;
            if (kind != 4 && n == ch.currentsurface)
                return false;
            ch.currentsurface = n;
            if (kind < 2 || kind > 4)
                return false;
            if (kind == 3 || kind == 4)
                Compile(c, n);
            tsurface* s = store.Get(n);
            const int32_t x = s ? (c == 0 ? s->sakuraballoonx : s->keroballoonx) : NoBalloonOffset;
            const int32_t y = s ? (c == 0 ? s->sakuraballoony : s->keroballoony) : NoBalloonOffset;
            // NoBalloonOffset in the surface means the surface sets no offset, so the character's
            // default offset is used.
            ch.balloonoffsetx = x == NoBalloonOffset ? ch.defaultballoonoffsetx : x;
            ch.balloonoffsety = y == NoBalloonOffset ? ch.defaultballoonoffsety : y;
            // Both windows are placed, because the other character's position and balloon may
            // depend on this change.
            PlaceWindow(0, widths[0]);
            PlaceWindow(1, widths[1]);
            RegionAfterChange(c, kind == 3 || kind == 4);
            for (int w = 0; w < 2; ++w) {
                HWND other = site_.CharacterWindow(w);
                // A window reappears only when its width changed, which is exactly when
                // PlaceWindow hid it.
                if (other && CurrentWidth(w) != widths[w])
                    ShowWindow(other, SW_SHOWNA);
            }
            return false;
        }
        RegionAfterChange(c, false);
    } catch (...) {
        // The change stops where it failed; what was set stays.
    }
    return false;
}

void tsurfacehost::RegionAfterChange(int c, bool force)
{
    HWND window = site_.CharacterWindow(c);
    if (!window)
        return;
    // previous is the region the window had before the change; now receives the newly composed
    // region.
    HRGN previous = WindowRegionCopy(c);
    HRGN now = CreateRectRgn(0, 0, 0, 0);
    const bool changed = ApplyRegion(c, force, previous, now);
    if (changed) {
        RECT rect{};
        GetWindowRect(window, &rect);
        RECT client{};
        GetClientRect(window, &client);
        // This rect is the client area on screen, taken from the window's top-left corner and the
        // client size.
        rect.right = rect.left + client.right;
        rect.bottom = rect.top + client.bottom;
        HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
        // uncovered holds the parts that were shown before and are not shown now, in the window's
        // own coordinates; these parts must be redrawn by the windows underneath.
        CombineRgn(uncovered, previous, now, RGN_DIFF);
        RedrawBelow(c, rect, uncovered);
        DeleteObject(uncovered);
    }
    DeleteObject(now);
    DeleteObject(previous);
}

namespace {

// Carries the state for one EnumWindows pass through its LPARAM; it lives on RedrawBelow's stack
// for the length of the enumeration.
struct tbelow {
    tsurfacehost* host;
    tsurfacesite* site;
    int character;
    RECT rect;
    HRGN uncovered;
    HWND own, other;
};

// Called for every top-level window, and always returns TRUE so the enumeration continues. Hidden
// windows, the character's own window and windows that do not overlap are skipped. The other
// character repaints itself, balloon windows are painted by the site, and any other window is
// asked to redraw only the uncovered area.
BOOL CALLBACK RedrawWindowBelow(HWND w, LPARAM data)
{
    tbelow& b = *reinterpret_cast<tbelow*>(data);
    if (!IsWindowVisible(w) || w == b.own)
        return TRUE;
    RECT wr{}, overlap{};
    GetWindowRect(w, &wr);
    if (!IntersectRect(&overlap, &wr, &b.rect))
        return TRUE;
    // Shadow windows are skipped only when the change is for the second character.
    if (b.character == 1 && b.site->IsShadowWindow(w))
        return TRUE;
    if (w == b.other) {
        b.host->Paint(1 - b.character);
        return TRUE;
    }
    if (b.site->PaintBalloonWindow(w))
        return TRUE;
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, b.uncovered, nullptr, RGN_COPY);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // This turns the uncovered region from the character's coordinates into w's client
    // coordinates; for example, a rect.left of 500 and a client origin of 300 shift it right by
    // 200.
    OffsetRgn(copy, b.rect.left - origin.x, b.rect.top - origin.y);
    RedrawWindow(w, nullptr, copy, 1413);
    DeleteObject(copy);
    return TRUE;
}

}  // namespace

void tsurfacehost::RedrawBelow(int c, const RECT& rect, HRGN uncovered)
{
    tbelow b{this, &site_, c, rect, uncovered, site_.CharacterWindow(c), site_.CharacterWindow(1 - c)};
    EnumWindows(RedrawWindowBelow, reinterpret_cast<LPARAM>(&b));
}

// ---- Painting ----

void tsurfacehost::DrawOverlay(int c, HDC dc, int i, std::array<bool, AnimationSlots>& inserted,
                               std::array<bool, AnimationSlots>& chain)
{
    // Draws slot i into dc. A set overlay takes precedence and ends the call. Otherwise a bound
    // animation draws its "add" parts and, where a line says "insert", draws slot k at that point
    // in the order. chain marks the slots that are currently open, so a cycle such as slot 2
    // inserting slot 4 while slot 4 inserts slot 2 stops. inserted makes a slot that was already
    // drawn by an insert skip its own "add" parts when Compose reaches it later.
    tcharacterstate& ch = characters[size_t(c)];
    tsurface* p = store.Get(ch.patternsurface);
    tanimation* a = p ? &p->animations[size_t(i)] : nullptr;
    if (ch.overlays[size_t(i)] >= 0) {
        if (tsurface* o = store.Get(ch.overlays[size_t(i)]))
            DrawMasked(dc, *o, a ? a->x : 0, a ? a->y : 0);
        return;
    }
    if (!a || a->interval != intervalbind || !ch.bindgroups[size_t(i)])
        return;
    chain[size_t(i)] = true;
    for (int32_t j = 0; j < a->patterns.Count(); ++j) {
        const std::string& line = a->patterns[j];
        const std::string method = CommaField(line, 2);
        if (method == "add" && !inserted[size_t(i)]) {
            const int32_t part = NumberOr(CommaField(line, 0), -1);
            // stepsurface is recorded even when the part's number names no loaded surface.
            a->stepsurface = Clamp16(part);
            tsurface* s = store.Get(part);
            if (!s)
                continue;
            s->bindx = Clamp16(NumberOr(CommaField(line, 3), 0));
            s->bindy = Clamp16(NumberOr(CommaField(line, 4), 0));
            DrawMasked(dc, *s, s->bindx, s->bindy);
        } else if (method == "insert") {
            const int32_t k = NumberOr(CommaField(line, 3), -1);
            if (k < 0 || k >= AnimationSlots || chain[size_t(k)])
                continue;
            DrawOverlay(c, dc, k, inserted, chain);
            inserted[size_t(k)] = true;
        }
    }
    chain[size_t(i)] = false;
}

void tsurfacehost::Compose(int c)
{
    tcharacterstate& ch = characters[size_t(c)];
    tsurface* s = store.Get(ch.currentsurface);
    if (!s)
        return;
    HDC picture = s->ImageDC();
    // The back buffer follows the current surface's size; an empty buffer, for example one of zero
    // size, draws nothing.
    if (ch.backbuffer.GetWidth() != s->ImageWidth() || ch.backbuffer.GetHeight() != s->ImageHeight())
        ch.backbuffer.SetSize(s->ImageWidth(), s->ImageHeight());
    if (ch.backbuffer.GetEmpty())
        return;
    HDC dc = ch.backbuffer.Canvas().Handle();
    if (picture)
        BitBlt(dc, 0, 0, s->ImageWidth(), s->ImageHeight(), picture, 0, 0, SRCCOPY);
    std::array<bool, AnimationSlots> inserted{}, chain{};
    // Slots are drawn in order, so a later slot lies over an earlier one.
    for (int i = 0; i < AnimationSlots; ++i)
        DrawOverlay(c, dc, i, inserted, chain);
    if (collisionvisible) {
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (const tcollision& k : s->collisions)
            if (k.rect.left || k.rect.top || k.rect.right || k.rect.bottom)
                Rectangle(dc, k.rect.left, k.rect.top, k.rect.right, k.rect.bottom);
        // The original pen and brush are selected back into the buffer's DC.
        SelectObject(dc, pen);
        SelectObject(dc, brush);
    }
    GdiFlush();
}

void tsurfacehost::Paint(int c, HDC target)
{
    // Nothing is drawn until the shell has been loaded, since the surfaces are not there yet.
    if (!store.shellloaded)
        return;
    Compose(c);
    tcharacterstate& ch = characters[size_t(c)];
    if (!ch.backbuffer.GetEmpty())
        BitBlt(target, 0, 0, ch.backbuffer.GetWidth(), ch.backbuffer.GetHeight(), ch.backbuffer.Canvas().Handle(), 0,
               0, SRCCOPY);
}

void tsurfacehost::Paint(int c)
{
    HWND window = site_.CharacterWindow(c);
    if (!window || !store.shellloaded)
        return;
    // Paints onto the window's DC directly, outside WM_PAINT.
    HDC dc = GetDC(window);
    Paint(c, dc);
    ReleaseDC(window, dc);
}

// ---- Placement ----

void tsurfacehost::MoveCharacters(int x, int y, int marks)
{
    for (int c = 0; c < 2; ++c) {
        // Bit 1 selects character 0 and bit 2 selects character 1, so marks of 3 move both.
        if (!(marks & (c + 1)))
            continue;
        HWND window = site_.CharacterWindow(c);
        if (!window)
            continue;
        tcharacterstate& ch = characters[size_t(c)];
        ch.movingbyprogram = true;
        // The position is always the base plus the offset, so repeated calls do not add up.
        SetWindowPos(window, nullptr, ch.baseleft + x, ch.basetop + y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ch.movingbyprogram = false;
    }
}

void tsurfacehost::WindowPosChanging(int c, WINDOWPOS& position)
{
    tcharacterstate& ch = characters[size_t(c)];
    HWND window = site_.CharacterWindow(c);
    // Only moves made from outside, while the window is anchored, are adjusted.
    if (!window || !ch.anchoring || ch.movingbyprogram || (position.flags & SWP_NOMOVE))
        return;
    RECT client{};
    GetClientRect(window, &client);
    // The vertical position is forced so that the bottom of the client area sits on the bottom
    // line; only horizontal moves take effect.
    position.y = BottomLine(window) - client.bottom;
    // An x of 0 leaves baseleft unchanged.
    if (position.x != 0)
        ch.baseleft = position.x;
    ch.basetop = position.y;
    site_.PlaceBalloon(c);
}
