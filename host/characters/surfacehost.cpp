// Surface pictures and their region cache, window regions, surface changes, painting and
// anchoring.
#include "host/characters/surfacehost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "foundation/drawhelpers.h"
#include "core/clamp.h"
#include "core/exceptions.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "core/programend.h"
#include "foundation/safepath.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "host/characters/regioncache.h"

namespace {

// The first fields of a line split at its commas, read in place; the fields it lacks are empty.
template <size_t N>
void CommaFields(std::string_view line, std::array<std::string_view, N>& fields)
{
    size_t start = 0;
    for (size_t i = 0; i < N; ++i) {
        if (start > line.size()) {
            fields[i] = std::string_view();
            continue;
        }
        const size_t comma = line.find(',', start);
        fields[i] = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        start = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    }
}

// A word with its ASCII capitals made small (the method names are ASCII).
std::string AsciiLower(std::string_view word)
{
    std::string out(word);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A line of a shell's file as the log shows it: a downloaded shell may hold lines of any length.
std::string LoggedLine(const std::string& line)
{
    const size_t limit = 160;
    return line.size() <= limit ? line : line.substr(0, limit) + "... (" + std::to_string(line.size()) + " bytes)";
}

tregion EmptyRegion()
{
    return tregion(CreateRectRgn(0, 0, 0, 0));
}

// A copy of a region (an empty one for none) moved by (dx, dy).
tregion MovedCopy(HRGN region, int dx, int dy)
{
    tregion copy = EmptyRegion();
    if (region)
        CombineRgn(copy.get(), region, nullptr, RGN_COPY);
    if (dx || dy)
        OffsetRgn(copy.get(), dx, dy);
    return copy;
}

}  // namespace

namespace {

// The region of a picture, handed to the surface that keeps it.
HRGN RegionOfImage(const void* image, size_t size)
{
    return RegionFromBmpImage(image, size).release();
}

}  // namespace

tsurfacehost::tsurfacehost(tsurfacesite& site)
    : regionbuilder(RegionOfImage), site_(site), composer_(store, characters)
{
    characters[1].currentsurface = 10;
    characters[1].patternsurface = 10;
}

tsurfacehost::~tsurfacehost() = default;

// ---- Pictures and regions ----

void tsurfacehost::LoadSurfaceImage(int n)
{
    // Numbers outside 0 to SurfaceCount-1 are ignored. Otherwise the load is timed with the
    // performance counter and logged in its ticks at the end.
    if (n < 0 || n >= SurfaceCount)
        return;
    LARGE_INTEGER counter0{};
    QueryPerformanceCounter(&counter0);
    std::unique_ptr<tsurface>& slot = store.surfaces[size_t(n)];
    // A reloaded surface keeps its address, so kept region unions and compositions that point at
    // it are dropped first; otherwise they would be reused with the old picture.
    if (slot) {
        ForgetSurface(slot.get());
        slot->ResetPicture();
    } else {
        slot.reset(new tsurface(0, this));
        slot->number = static_cast<int16_t>(n);
    }
    tsurface& s = *slot;
    // A surface with no path is not loaded. A failed load clears the path, so hasimage is false
    // for both.
    tglobalblock block = s.imagepath.empty() ? tglobalblock() : LoadPngImage(*s.image, s.imagepath);
    if (!block)
        s.imagepath.clear();
    s.hasimage = !s.imagepath.empty();
    if (block) {
        // Padding comes before the size is read, so the region, the mask and the cache all use the
        // padded width.
        PadToEvenWidth(*s.image);
        const int width = s.image->GetWidth(), height = s.image->GetHeight();
        // A name from "alias.txt" names the cache file only when it cannot leave the folder.
        std::string name = store.surfacefilenames[size_t(n)];
        if (!IsSafeNameComponent(name))
            name = "surface" + std::to_string(n);
        // What the cache could not write is told in the log.
        const tregioncache cache(folders.shell + "region\\",
                                 [this](const std::string& line) { site_.DebugLine(line); });
        // The lambda is the builder the cache may call. It locks the loaded block and passes its
        // bytes and size to regionbuilder, and a failed lock gives a null region.
        s.region = cache.Region("surface" + std::to_string(n), name, s.imagepath, width, height, [&] {
            const tgloballock image(block.get());
            return tregion(image ? regionbuilder(image.get(), GlobalSize(block.get())) : nullptr);
        });
        // For a surface in the mask list, everything outside its region is painted black in the
        // picture and a mask is made from the region. With no region, the whole picture is
        // blackened.
        if (store.masklist.IndexOf(std::to_string(n)) >= 0) {
            const tregion outside(CreateRectRgn(0, 0, width, height));
            if (s.region)
                CombineRgn(outside.get(), outside.get(), s.region.get(), RGN_DIFF);
            FillRgn(s.image->Canvas().Handle(), outside.get(), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            MaskFromRegion(*s.mask, s.region.get(), width, height);
        }
        // Pending GDI drawing on the picture is flushed before the surface counts as loaded.
        GdiFlush();
        s.loaded = true;
    } else {
        s.loaded = false;
    }
    LARGE_INTEGER counter1{};
    QueryPerformanceCounter(&counter1);
    site_.DebugLine("reload surface " + std::to_string(n) + ": " + std::to_string(counter1.QuadPart - counter0.QuadPart));
}

HRGN tsurfacehost::ComposeRegion(int c)
{
    // Ownership of the region passes to the caller.
    return ComposedRegion(c).release();
}

tregion tsurfacehost::ComposedRegion(int c)
{
    tcharacterstate& ch = characters[size_t(c)];
    tsurface* s = store.Get(ch.currentsurface);
    // The base is a fresh copy of the current surface's region (empty when there is none), so the
    // combining below never changes the surface's own region.
    tregion r = MovedCopy(s ? s->Region() : nullptr, 0, 0);
    tsurface* p = store.Get(ch.patternsurface);
    // What goes onto the surface's region, in order: the worn parts of one method ("add" or
    // "reduce") at their offsets, and the overlays; a part whose picture failed has an empty
    // region, so a "reduce" by it keeps nothing.
    std::vector<tregionop>& ops = regionops_;
    // The member vector is reused so each composition keeps its capacity; it is cleared first.
    ops.clear();
    bool onlyadded = true;
    // Pattern lines read "surface,wait,method,x,y", and method is compared exactly as written.
    // Only parts whose surface exists are used, and their offsets are also stored on the part
    // surface as bindx and bindy.
    auto wornparts = [&](const tanimation& a, const char* method, int mode) {
        for (int32_t j = 0; j < a.patterns.Count(); ++j) {
            std::array<std::string_view, 5> field;
            CommaFields(a.patterns[j], field);
            if (field[2] != method)
                continue;
            tsurface* part = store.Get(NumberOr(field[0], -1));
            if (!part)
                continue;
            part->bindx = Clamp16(NumberOr(field[3], 0));
            part->bindy = Clamp16(NumberOr(field[4], 0));
            ops.push_back(tregionop{part, part->bindx, part->bindy, mode});
            onlyadded = onlyadded && mode == RGN_OR;
        }
    };
    // Each slot adds its worn parts, then its overlay, then its reduce parts. A slot counts as
    // worn only when the pattern surface's animation has the bind interval and the character's
    // bind group for that slot is on.
    for (int i = 0; i < AnimationSlots; ++i) {
        tanimation* a = p ? &p->animations[size_t(i)] : nullptr;
        const bool worn = a && a->interval == intervalbind && ch.bindgroups[size_t(i)];
        if (worn)
            wornparts(*a, "add", RGN_OR);
        if (ch.overlays[size_t(i)] >= 0) {
            if (tsurface* o = store.Get(ch.overlays[size_t(i)]))
                ops.push_back(tregionop{o, a ? a->x : 0, a ? a->y : 0, RGN_OR});
        }
        if (worn)
            wornparts(*a, "reduce", RGN_AND);
    }
    auto apply = [](HRGN into, const tregionop& op) {
        const tregion moved = MovedCopy(op.surface->Region(), op.x, op.y);
        CombineRgn(into, into, moved.get(), op.mode);
    };
    // Any RGN_AND op, or fewer than two ops, means they are applied directly to the base in order.
    // For example, one added part is combined directly, while two added parts go through the kept
    // union.
    if (!onlyadded || ops.size() < 2) {
        for (const tregionop& op : ops)
            apply(r.get(), op);
        return r;
    }
    // Only additions: their union is kept, since a script changes between faces that wear the
    // same parts many times a second, and each part costs the window system several calls.
    tpartsregion& kept = partsregions_[size_t(c)];
    // The union is rebuilt only when none is kept or any op differs in surface pointer, offset or
    // mode.
    if (!kept.region || kept.ops != ops) {
        kept.region = EmptyRegion();
        for (const tregionop& op : ops)
            apply(kept.region.get(), op);
        kept.ops = ops;
    }
    // Because every op is an OR, adding the union once gives the same outline as adding each part.
    CombineRgn(r.get(), r.get(), kept.region.get(), RGN_OR);
    return r;
}

HRGN tsurfacehost::WindowRegionCopy(int c)
{
    return WindowRegion(c).release();
}

tregion tsurfacehost::WindowRegion(int c)
{
    // The kept outline is used only while it belongs to the window the site reports now. Otherwise
    // the window system is asked, and a failed GetWindowRgn yields an empty region.
    HWND window = site_.CharacterWindow(c);
    const toutline& kept = outlines_[size_t(c)];
    if (window && kept.window == window && kept.region)
        return MovedCopy(kept.region.get(), 0, 0);
    tregion copy = EmptyRegion();
    if (window && GetWindowRgn(window, copy.get()) == ERROR)
        SetRectRgn(copy.get(), 0, 0, 0, 0);
    return copy;
}

bool tsurfacehost::BuildRegion(int c, bool force)
{
    // The window's present outline is what the composed one is compared against.
    const tregion old = WindowRegion(c);
    return ApplyRegion(c, force, old.get(), nullptr);
}

bool tsurfacehost::ApplyRegion(int c, bool force, HRGN old, HRGN now)
{
    tregion r = ComposedRegion(c);
    // `now` receives the composition even when the character has no window.
    if (now)
        CombineRgn(now, r.get(), nullptr, RGN_COPY);
    HWND window = site_.CharacterWindow(c);
    if (!window)
        return false;
    // Setting a region costs the window system far more than comparing it: an outline the window
    // has already (forced or not) is not set again.
    const bool same = EqualRgn(old, r.get()) != FALSE;
    if (!same) {
        toutline& kept = outlines_[size_t(c)];
        // The copy is made before SetWindowRgn, because on success the window takes over `r` and
        // the copy becomes the kept outline.
        tregion copy = MovedCopy(r.get(), 0, 0);
        if (SetWindowRgn(window, r.get(), FALSE)) {
            r.release();  // the window owns it now
            kept.window = window;
            kept.region = std::move(copy);
        } else {
            // After a failed set, the kept outline is dropped, so the next WindowRegion asks the
            // window itself.
            kept = toutline{};
        }
        WindowTouched(c);
    }
    // Painting happens whether or not the outline changed, since a new surface can share its
    // predecessor's outline.
    PaintChange(c);
    return force || !same;
}

// ---- Change ----

int tsurfacehost::CurrentWidth(int c)
{
    tsurface* s = store.Get(characters[size_t(c)].currentsurface);
    // -1 for a character without a current surface, so losing a surface still counts as a width
    // change.
    return s ? s->ImageWidth() : -1;
}

int tsurfacehost::BottomLine(HWND window)
{
    return BottomLineOf(WorkAreaBottom(window), site_.DesktopBottom());
}

// An entry is valid only for the same window at the same screen rectangle, so a moved window gets
// fresh answers. Of the two slots, one already holding this window or an empty one is reused;
// otherwise slot 0 is overwritten. For example, windows A and B fill both slots, and a third
// window C replaces A's slot.
tsurfacehost::tworkarea& tsurfacehost::WorkAreaOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    for (tworkarea& w : workareas_)
        if (w.window == window && EqualRect(&w.rect, &rect))
            return w;
    tworkarea& keep = workareas_[0].window == window || workareas_[0].window == nullptr ? workareas_[0]
                      : workareas_[1].window == window || workareas_[1].window == nullptr ? workareas_[1]
                                                                                            : workareas_[0];
    // Resetting the entry drops every answer kept for the window's previous position.
    keep = tworkarea{};
    keep.window = window;
    keep.rect = rect;
    return keep;
}

int tsurfacehost::WorkAreaBottom(HWND window)
{
    tworkarea& w = WorkAreaOf(window);
    // Each answer is asked at most once per entry and kept until the entry is reset.
    if (!w.hasbottom) {
        w.bottom = site_.WorkAreaBottomOf(window);
        w.hasbottom = true;
    }
    return w.bottom;
}

RECT tsurfacehost::MonitorRect(HWND window)
{
    tworkarea& w = WorkAreaOf(window);
    if (!w.hasmonitor) {
        w.monitor = MonitorRectOf(window);
        w.hasmonitor = true;
    }
    return w.monitor;
}

RECT tsurfacehost::WorkAreaRect(HWND window)
{
    tworkarea& w = WorkAreaOf(window);
    if (!w.hasarea) {
        w.area = WorkAreaRectOf(window);
        w.hasarea = true;
    }
    return w.area;
}

void tsurfacehost::DisplayChanged()
{
    // Every kept work-area and monitor answer is dropped, so the next query asks the system again.
    workareas_.fill(tworkarea{});
}

void tsurfacehost::StopAnimations(int c)
{
    tcharacterstate& ch = characters[size_t(c)];
    if (tsurface* s = store.Get(ch.currentsurface)) {
        for (tanimation& a : s->animations) {
            a.running = false;
            a.charactermarks = 0;
        }
    }
    ch.overlays.fill(-1);
}

void tsurfacehost::Compile(int c, int n)
{
    tcharacterstate& ch = characters[size_t(c)];
    // Character 0 marks bit 1 and character 1 marks bit 2 in an animation's charactermarks.
    const uint8_t mark = static_cast<uint8_t>(c + 1);
    // The old pattern surface loses its exclusive run, and every one of its animations loses this
    // character's mark.
    tsurface* old = store.Get(ch.patternsurface);
    if (old)
        old->exclusiverunning = false;
    tsurface* target = store.Get(n);
    // The requested surface is used only when it has a picture. Otherwise the fallback is 0 for
    // the first character and 10 for the second, as in ChangeSurface.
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
        // Records that CompiledAsIs accepts for `steps` are reused. Otherwise each line is parsed
        // again and kept in compiledfrom next to its record.
        if (!a.CompiledAsIs(steps)) {
            a.compiled.assign(size_t(steps), TSurfacePatternRecord());
            a.compiledfrom.clear();
            for (int j = 0; j < steps; ++j) {
                const std::string& line = a.patterns[j];
                a.compiledfrom.push_back(line);
                std::array<std::string_view, 5> field;
                CommaFields(line, field);
                int32_t surface = 0, wait = 0;
                TSurfacePatternRecord& r = a.compiled[size_t(j)];
                if (!ParseIntegerText(field[0], surface) || !ParseIntegerText(field[1], wait)) {
                    // A step without its numbers does nothing (its place in the pattern stays, so
                    // the steps after it keep their order); the rest of the change goes on.
                    site_.DebugLine("surface " + std::to_string(compiled) + " animation " + std::to_string(i) +
                                    " step " + std::to_string(j) + " skipped, not a number: " + LoggedLine(line));
                    r.surface = -1;
                    r.wait = 0;
                    r.method = methodnone;
                    continue;
                }
                // A number beyond 16 bits names no surface; its wait is clamped.
                r.surface = surface < -32768 || surface > 32767 ? int16_t(-1) : static_cast<int16_t>(surface);
                r.wait = Clamp16(wait);
                // The method name is lowered first, so "Overlay" and "overlay" give the same code.
                r.method = MethodCode(AsciiLower(field[2]));
                r.x = Clamp16(NumberOr(field[3], 0));
                r.y = Clamp16(NumberOr(field[4], 0));
            }
        }
        // The compiled steps are copied into the character's own record table, starting at step 0
        // of slot i.
        if (steps > 0)
            std::memcpy(&ch.Record(i, 0), a.compiled.data(), size_t(steps) * sizeof(TSurfacePatternRecord));
    }
    // The pattern surface is switched only after every slot is compiled.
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
    // A window changing width is hidden until ChangeSurface shows it again after the new outline
    // is set.
    if (width != oldwidth) {
        ShowWindow(window, SW_HIDE);
        WindowTouched(c);
    }
    ch.backbuffer.SetSize(width, height);
    // Anchoring is off while the window is placed, so WindowPosChanging leaves this placement
    // alone.
    ch.anchoring = false;
    const int top = BottomLine(window) - height;
    RECT rect{};
    GetWindowRect(window, &rect);
    // The face stays centred on its old width. For example, a left edge of 500 with an old width
    // of 100 and a new width of 140 gives 480.
    int left = CentredLeft(rect.left, width, oldwidth >= 0 ? oldwidth : rect.right - rect.left);
    // A character that stood inside the work area is not pushed past its side by a wider face
    // (one at the screen's right edge would lose half the extra width there).
    if (width != rect.right - rect.left) {
        const RECT area = WorkAreaRect(window);
        // Example: a work area from 0 to 1920 holds a window at 1850 to 1910. Centring a 140-wide
        // face gives 1810, which would end at 1950, so the edge moves to 1780.
        if (rect.left >= area.left && rect.right <= area.right)
            left = LeftInside(left, width, area.left, area.right);
    }
    if (rect.left != left || rect.top != top || rect.right - rect.left != width || rect.bottom - rect.top != height)
        MoveByProgram(c, window, left, top, width, height, 0);
    // The base position is what MoveCharacters offsets from.
    ch.baseleft = left;
    ch.basetop = top;
    site_.PlaceBalloon(c);
    ch.anchoring = true;
}

void tsurfacehost::KeepSecondBeside(const RECT& firstbefore, const RECT& secondbefore)
{
    HWND first = site_.CharacterWindow(0), second = site_.CharacterWindow(1);
    if (!first || !second)
        return;
    RECT a{}, b{}, overlap{};
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    // Nothing is done if the two windows already overlapped before, or if they do not overlap now.
    if (IntersectRect(&overlap, &firstbefore, &secondbefore) || !IntersectRect(&overlap, &a, &b))
        return;
    // On the side where it stood.
    const bool leftofit = secondbefore.left + secondbefore.right <= firstbefore.left + firstbefore.right;
    // The second window goes flush against the first window's left or right edge, keeping its own
    // top.
    const int left = leftofit ? a.left - (b.right - b.left) : a.right;
    MoveCharacter(1, left, b.top);
    site_.PlaceBalloon(1);
}

bool tsurfacehost::ChangeSurface(int n, int c, int kind, int slot)
{
    if (c != 0 && c != 1)
        return false;
    tcharacterstate& ch = characters[size_t(c)];
    try {
        HWND window = site_.CharacterWindow(c);
        // Kind 3 first fades the old picture out through the shadow window, but only when the
        // window is visible.
        if (kind == 3 && window && IsWindowVisible(window))
            site_.ShadowFadeOut(c, ch.currentsurface);
        // n of -2 stops the animations. It names no surface, so the change then falls back like
        // any other invalid number.
        if (n == -2)
            StopAnimations(c);
        const bool valid = store.Get(n) != nullptr;
        // Kinds 0 and 1 set the overlay of one slot, and an invalid n clears it. Kind 1 only
        // paints and is the only path returning true; kind 0 goes on to rebuild the region.
        if (kind == 0 || kind == 1) {
            if (slot < 0 || slot >= AnimationSlots)
                return false;
            ch.overlays[size_t(slot)] = static_cast<int16_t>(valid ? n : -1);
            if (kind == 1) {
                PaintChange(c);
                return true;
            }
        } else {
            // Both widths are taken before the change, because placement, overlap and reshowing
            // all compare against them.
            const int widths[2] = {CurrentWidth(0), CurrentWidth(1)};
            if (!valid)
                n = c == 0 ? 0 : 10;
            // Kind 4 reapplies even the same surface; the other kinds stop when it is already
            // current.
            if (kind != 4 && n == ch.currentsurface)
                return false;
            ch.currentsurface = n;
            if (kind < 2 || kind > 4)
                return false;
            // Kinds 3 and 4 recompile the animations; kind 2 keeps the current pattern surface.
            if (kind == 3 || kind == 4)
                Compile(c, n);
            tsurface* s = store.Get(n);
            // A surface's balloon offset equal to NoBalloonOffset falls back to the character's
            // default offset.
            const int32_t x = s ? (c == 0 ? s->sakuraballoonx : s->keroballoonx) : NoBalloonOffset;
            const int32_t y = s ? (c == 0 ? s->sakuraballoony : s->keroballoony) : NoBalloonOffset;
            ch.balloonoffsetx = x == NoBalloonOffset ? ch.defaultballoonoffsetx : x;
            ch.balloonoffsety = y == NoBalloonOffset ? ch.defaultballoonoffsety : y;
            // Only a change of width can bring the characters together.
            const bool resized = CurrentWidth(0) != widths[0] || CurrentWidth(1) != widths[1];
            RECT before[2]{};
            for (int w = 0; w < 2 && resized; ++w)
                if (HWND other = site_.CharacterWindow(w))
                    GetWindowRect(other, &before[w]);
            // Both windows are placed, since a change of one character's width can matter to the
            // other's position.
            PlaceWindow(0, widths[0]);
            PlaceWindow(1, widths[1]);
            if (resized)
                KeepSecondBeside(before[0], before[1]);
            RegionAfterChange(c, kind == 3 || kind == 4);
            // Windows hidden by PlaceWindow for a width change are shown again without activation,
            // now that their region is set.
            for (int w = 0; w < 2; ++w) {
                HWND other = site_.CharacterWindow(w);
                if (other && CurrentWidth(w) != widths[w]) {
                    ShowWindow(other, SW_SHOWNA);
                    WindowTouched(w);
                }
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
    // `previous` is taken before the outline is applied, so what the character stopped covering
    // can be computed.
    const tregion previous = WindowRegion(c);
    const tregion now = EmptyRegion();
    const bool changed = ApplyRegion(c, force, previous.get(), now.get());
    if (changed) {
        RECT rect{};
        GetWindowRect(window, &rect);
        RECT client{};
        GetClientRect(window, &client);
        // The redraw rectangle starts at the window's screen origin and spans its client size.
        rect.right = rect.left + client.right;
        rect.bottom = rect.top + client.bottom;
        const tregion uncovered = EmptyRegion();
        // Where the outline stayed or only grew nothing was uncovered: no window below needs
        // drawing (walking the desktop's windows is slow on some systems).
        if (CombineRgn(uncovered.get(), previous.get(), now.get(), RGN_DIFF) != NULLREGION)
            RedrawBelow(c, rect, uncovered.get());
    }
}

namespace {

struct tbelow {
    tsurfacehost* host;
    tsurfacesite* site;
    int character;
    RECT rect;
    HRGN uncovered;
    HWND own, other;
};

// Called once for each top-level window. Returning TRUE every time lets the enumeration visit them
// all.
BOOL CALLBACK RedrawWindowBelow(HWND w, LPARAM data)
{
    tbelow& b = *reinterpret_cast<tbelow*>(data);
    if (!IsWindowVisible(w) || w == b.own)
        return TRUE;
    RECT wr{}, overlap{};
    GetWindowRect(w, &wr);
    if (!IntersectRect(&overlap, &wr, &b.rect))
        return TRUE;
    // While the second character redraws, shadow windows are passed over.
    if (b.character == 1 && b.site->IsShadowWindow(w))
        return TRUE;
    // The other character's window is repainted from its own back buffer instead of being
    // invalidated.
    if (w == b.other) {
        b.host->Paint(1 - b.character);
        return TRUE;
    }
    if (b.site->PaintBalloonWindow(w))
        return TRUE;
    const tregion copy = MovedCopy(b.uncovered, 0, 0);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // The uncovered region is relative to the character's rectangle, so it is moved into w's
    // client coordinates. For example, a rect.left of 500 over a client origin of 300 shifts it by
    // +200.
    OffsetRgn(copy.get(), b.rect.left - origin.x, b.rect.top - origin.y);
    RedrawWindow(w, nullptr, copy.get(), 1413);
    return TRUE;
}

}  // namespace

void tsurfacehost::RedrawBelow(int c, const RECT& rect, HRGN uncovered)
{
    tbelow b{this, &site_, c, rect, uncovered, site_.CharacterWindow(c), site_.CharacterWindow(1 - c)};
    EnumWindows(RedrawWindowBelow, reinterpret_cast<LPARAM>(&b));
}

// ---- Painting ----

void tsurfacehost::Compose(int c)
{
    // The composition is forgotten first, so the whole back buffer is composed again instead of
    // only what changed.
    composer_.ForgetComposition(c);
    composer_.ComposeChanges(c, collisionvisible);
}

void tsurfacehost::ForgetSurface(const tsurface* s)
{
    // Each kept union built with this surface is cleared; the break leaves that union's ops once
    // it has matched.
    for (tpartsregion& kept : partsregions_)
        for (const tregionop& op : kept.ops)
            if (op.surface == s) {
                kept = tpartsregion{};
                break;
            }
    composer_.ForgetSurface(s);
}

void tsurfacehost::Paint(int c, HDC target)
{
    // Nothing is painted before a shell is loaded.
    if (!store.shellloaded)
        return;
    const RECT changed = composer_.ComposeChanges(c, collisionvisible);
    if (!IsRectEmpty(&changed))
        WindowTouched(c);  // unless the target is the window, it still shows the old picture
    tcharacterstate& ch = characters[size_t(c)];
    // The whole back buffer is copied to the target at 0,0, unless it is empty.
    if (!ch.backbuffer.GetEmpty())
        BitBlt(target, 0, 0, ch.backbuffer.GetWidth(), ch.backbuffer.GetHeight(), ch.backbuffer.Canvas().Handle(), 0,
               0, SRCCOPY);
}

void tsurfacehost::Paint(int c)
{
    HWND window = site_.CharacterWindow(c);
    if (!window || !store.shellloaded)
        return;
    {
        // The window's DC is released at the end of this block, before the composer records that
        // the window shows the composition.
        const twindowdc dc(window);
        Paint(c, dc.get());
    }
    composer_.Shown(c, window);
}

void tsurfacehost::PaintChange(int c)
{
    HWND window = site_.CharacterWindow(c);
    if (!window || !store.shellloaded)
        return;
    // A window that does not show the last composition is painted whole. Otherwise only the
    // rectangle that changed is copied.
    if (!composer_.Shows(c, window)) {
        Paint(c);
        return;
    }
    const RECT changed = composer_.ComposeChanges(c, collisionvisible);
    if (IsRectEmpty(&changed))
        return;
    const twindowdc dc(window);
    BitBlt(dc.get(), changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top,
           characters[size_t(c)].backbuffer.Canvas().Handle(), changed.left, changed.top, SRCCOPY);
}

// ---- Placement ----

void tsurfacehost::MoveCharacters(int x, int y, int marks)
{
    for (int c = 0; c < 2; ++c) {
        // Bit 1 of marks selects the first character and bit 2 the second; for example, 3 moves
        // both. Each window moves to its base position plus (x, y).
        if (!(marks & (c + 1)))
            continue;
        HWND window = site_.CharacterWindow(c);
        if (!window)
            continue;
        const tcharacterstate& ch = characters[size_t(c)];
        MoveByProgram(c, window, ch.baseleft + x, ch.basetop + y, 0, 0, SWP_NOSIZE);
    }
}

void tsurfacehost::MoveCharacter(int c, int left, int top)
{
    HWND window = site_.CharacterWindow(c);
    RECT rect{};
    // The window is moved when its position differs, or when GetWindowRect fails.
    if (window && !(GetWindowRect(window, &rect) && rect.left == left && rect.top == top))
        MoveByProgram(c, window, left, top, 0, 0, SWP_NOSIZE);
    // Only the base left edge is recorded; the base top stays as it was.
    characters[size_t(c)].baseleft = left;
}

void tsurfacehost::MoveByProgram(int c, HWND window, int left, int top, int width, int height, UINT flags)
{
    // WindowPosChanging leaves a move by the program where it is put.
    tcharacterstate& ch = characters[size_t(c)];
    // WM_WINDOWPOSCHANGING arrives during SetWindowPos, so the flag has to be set around the call
    // for WindowPosChanging to see it.
    ch.movingbyprogram = true;
    SetWindowPos(window, nullptr, left, top, width, height, flags | SWP_NOZORDER | SWP_NOACTIVATE);
    ch.movingbyprogram = false;
    WindowTouched(c);
}

void tsurfacehost::WindowPosChanging(int c, WINDOWPOS& position)
{
    tcharacterstate& ch = characters[size_t(c)];
    HWND window = site_.CharacterWindow(c);
    // Any move or resize, even one by the program, means the window no longer shows the back
    // buffer as it was.
    if (!(position.flags & SWP_NOMOVE) || !(position.flags & SWP_NOSIZE))
        WindowTouched(c);
    if (!window || !ch.anchoring || ch.movingbyprogram || (position.flags & SWP_NOMOVE))
        return;
    RECT client{};
    GetClientRect(window, &client);
    // The window's client bottom is held on the bottom line. For example, a bottom line of 1040
    // with a client height of 200 gives a y of 840.
    position.y = BottomLine(window) - client.bottom;
    // A move carries its x (one without was let go above): a drag to the screen's left edge is x 0,
    // and the balloon must follow there too.
    ch.baseleft = position.x;
    ch.basetop = position.y;
    site_.PlaceBalloon(c);
}
