// The composition of a character's back buffer: the copies its overlays and worn parts draw,
// drawn over its picture where they changed, by the window system or straight into the pixels.
#include "host/characters/composition.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/clamp.h"
#include "foundation/tprofiler.h"

namespace {

// The surface's picture at (x, y) as a copy of a composition; nothing for a surface without one.
template <class Items>
void AddCopy(Items& items, tsurface& s, int x, int y)
{
    if (!s.ImageDC())
        return;
    items.push_back(typename Items::value_type{&s, s.image->Handle(), s.MaskDC() ? s.mask->Handle() : nullptr, x, y,
                                               s.ImageWidth(), s.ImageHeight()});
}

// One row of a masked copy: each pixel keeps what the mask's AND leaves of it and takes the
// picture's bits with OR.
void MaskedRow(uint32_t* to, const uint32_t* mask, const uint32_t* from, int count)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= count; x += 4) {
        const __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x)));
        const __m128i added = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(kept, added));
    }
#endif
    for (; x < count; ++x)
        to[x] = (to[x] & mask[x]) | from[x];
}

// Draws the part of a copy inside `clip`: masked (the mask with AND, then the picture with OR)
// or, without a mask, copied. Pictures of a few pixels are drawn straight into the back buffer's
// pixels (the same bitwise operations): the window system's call costs more than such a copy.
template <class Item>
void DrawCopy(TBitmap& target, const Item& d, const RECT& clip)
{
    const RECT whole{d.x, d.y, d.x + d.width, d.y + d.height};
    RECT part{};
    if (!IntersectRect(&part, &whole, &clip))
        return;
    const int w = part.right - part.left, h = part.bottom - part.top;
    const int sx = part.left - d.x, sy = part.top - d.y;
    HDC mask = d.surface->MaskDC();
    TBitmap& picture = *d.surface->image;
    TBitmap* maskbitmap = mask ? d.surface->mask.get() : nullptr;
    // The composition flushed the system's drawing before its copies (and after any drawing call).
    uint32_t* to = target.Pixels();
    const uint32_t* from = picture.Pixels();
    const uint32_t* and_ = maskbitmap ? maskbitmap->Pixels() : nullptr;
    if (to && from && (!maskbitmap || (and_ && maskbitmap->GetWidth() == picture.GetWidth() &&
                                       maskbitmap->GetHeight() == picture.GetHeight())) &&
        w * h <= 64 * 64) {
        const size_t tw = size_t(target.GetWidth()), pw = size_t(picture.GetWidth());
        for (int y = 0; y < h; ++y) {
            uint32_t* row = to + size_t(part.top + y) * tw + size_t(part.left);
            const size_t at = size_t(sy + y) * pw + size_t(sx);
            if (and_)
                MaskedRow(row, and_ + at, from + at, w);
            else
                std::memcpy(row, from + at, size_t(w) * sizeof(uint32_t));
        }
        return;
    }
    HDC dc = target.Canvas().Handle();
    if (mask) {
        BitBlt(dc, part.left, part.top, w, h, mask, sx, sy, SRCAND);
        BitBlt(dc, part.left, part.top, w, h, d.surface->ImageDC(), sx, sy, SRCPAINT);
    } else {
        BitBlt(dc, part.left, part.top, w, h, d.surface->ImageDC(), sx, sy, SRCCOPY);
    }
    GdiFlush();  // the copies after it may write the pixels directly
}

// Copies an area of a picture of the target's size to the same place in the target. A small area
// (the overlay's fast paint redraws a few) is copied straight between the pixels, as DrawCopy
// does: the window system's call costs more than such a copy. Any other goes by BitBlt.
void CopyArea(TBitmap& target, TBitmap& source, HDC sourcedc, const RECT& area)
{
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0)
        return;
    uint32_t* to = target.Pixels();
    const uint32_t* from = source.Pixels();
    if (to && from && w * h <= 64 * 64 && source.GetWidth() == target.GetWidth() &&
        source.GetHeight() == target.GetHeight() && area.left >= 0 && area.top >= 0 &&
        area.right <= target.GetWidth() && area.bottom <= target.GetHeight()) {
        const size_t width = size_t(target.GetWidth());
        for (int y = area.top; y < area.bottom; ++y) {
            const size_t at = size_t(y) * width + size_t(area.left);
            std::memcpy(to + at, from + at, size_t(w) * sizeof(uint32_t));
        }
        return;
    }
    BitBlt(target.Canvas().Handle(), area.left, area.top, w, h, sourcedc, area.left, area.top, SRCCOPY);
    GdiFlush();  // the copies after it write the pixels directly
}

void Unite(RECT& into, const RECT& r)
{
    if (IsRectEmpty(&into))
        into = r;
    else
        UnionRect(&into, &into, &r);
}

}  // namespace

tcomposer::tcomposer(tsurfacestore& store, std::array<tcharacterstate, 2>& characters)
    : store_(store), characters_(characters)
{
}

void tcomposer::CollectOverlay(int c, int i, std::array<bool, AnimationSlots>& inserted,
                               std::array<bool, AnimationSlots>& chain, std::vector<tdrawitem>& items)
{
    tcharacterstate& ch = characters_[size_t(c)];
    tsurface* p = store_.Get(ch.patternsurface);
    tanimation* a = p ? &p->animations[size_t(i)] : nullptr;
    if (ch.overlays[size_t(i)] >= 0) {
        if (tsurface* o = store_.Get(ch.overlays[size_t(i)]))
            AddCopy(items, *o, a ? a->x : 0, a ? a->y : 0);
        return;
    }
    if (!a || a->interval != intervalbind || !ch.bindgroups[size_t(i)])
        return;
    chain[size_t(i)] = true;
    for (int32_t j = 0; j < a->patterns.Count(); ++j) {
        const tpartline line = PartLine(a->patterns[j]);
        if (line.method == methodadd && !inserted[size_t(i)]) {
            a->stepsurface = Clamp16(line.number);
            tsurface* s = store_.Get(line.number);
            if (!s)
                continue;
            s->bindx = line.x;
            s->bindy = line.y;
            AddCopy(items, *s, s->bindx, s->bindy);
        } else if (line.method == methodinsert) {
            const int32_t k = line.number;
            if (k < 0 || k >= AnimationSlots || chain[size_t(k)])
                continue;
            CollectOverlay(c, k, inserted, chain, items);
            inserted[size_t(k)] = true;
        }
    }
    chain[size_t(i)] = false;
}

tcomposer::tpartline tcomposer::PartLine(const std::string& line)
{
    // Every paint reads the worn parts' lines again; what a line says is read once.
    const auto found = partlines_.find(line);
    if (found != partlines_.end())
        return found->second;
    tpartline parsed{methodnone, -1, 0, 0};
    const std::string method = CommaField(line, 2);
    if (method == "add") {
        parsed = tpartline{methodadd, NumberOr(CommaField(line, 0), -1), Clamp16(NumberOr(CommaField(line, 3), 0)),
                           Clamp16(NumberOr(CommaField(line, 4), 0))};
    } else if (method == "insert") {
        parsed = tpartline{methodinsert, NumberOr(CommaField(line, 3), -1), 0, 0};
    }
    if (partlines_.size() >= 4096)
        partlines_.clear();
    partlines_.emplace(line, parsed);
    return parsed;
}

RECT tcomposer::ComposeChanges(int c, bool framed)
{
    const RECT none{0, 0, 0, 0};
    tcharacterstate& ch = characters_[size_t(c)];
    tsurface* s = store_.Get(ch.currentsurface);
    if (!s)
        return none;
    HDC picture = s->ImageDC();
    if (ch.backbuffer.GetWidth() != s->ImageWidth() || ch.backbuffer.GetHeight() != s->ImageHeight())
        ch.backbuffer.SetSize(s->ImageWidth(), s->ImageHeight());
    if (ch.backbuffer.GetEmpty())
        return none;
    // The copies first: collecting them may load pictures, which forgets what they replace.
    tcomposition& k = compositions_[size_t(c)];
    std::vector<tdrawitem>& items = collected_;
    items.clear();
    std::array<bool, AnimationSlots> inserted{}, chain{};
    for (int i = 0; i < AnimationSlots; ++i)
        CollectOverlay(c, i, inserted, chain, items);
    const int width = ch.backbuffer.GetWidth(), height = ch.backbuffer.GetHeight();
    const RECT all{0, 0, width, height};
    RECT dirty = all;
    HBITMAP basepicture = picture ? s->image->Handle() : nullptr;
    if (k.valid && picture && !framed && k.base == s && k.basepicture == basepicture &&
        k.buffer == ch.backbuffer.Handle() && k.width == width && k.height == height) {
        // The same base and the same copies in the same order draw the same pixels: between the
        // copies both compositions begin and end with, only the places of the copies that differ
        // (where the old ones were and where the new ones go) are drawn again.
        const size_t olds = k.items.size(), news = items.size();
        size_t head = 0, tail = 0;
        while (head < olds && head < news && k.items[head] == items[head])
            ++head;
        while (tail < olds - head && tail < news - head && k.items[olds - 1 - tail] == items[news - 1 - tail])
            ++tail;
        dirty = none;
        auto place = [](const tdrawitem& d) { return RECT{d.x, d.y, d.x + d.width, d.y + d.height}; };
        for (size_t j = head; j < olds - tail; ++j)
            Unite(dirty, place(k.items[j]));
        for (size_t j = head; j < news - tail; ++j)
            Unite(dirty, place(items[j]));
        if (!IntersectRect(&dirty, &dirty, &all)) {
            k.items.swap(items);
            return none;
        }
    }
    HDC dc = ch.backbuffer.Canvas().Handle();
    // The pixels are written directly below: what the window system still has to draw comes first.
    GdiFlush();
    if (picture)
        CopyArea(ch.backbuffer, *s->image, picture, dirty);
    if (!DrawLayer(c, items, dirty))
        for (const tdrawitem& d : items)
            DrawCopy(ch.backbuffer, d, dirty);
    if (framed) {
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (const tcollision& r : s->collisions)
            if (r.rect.left || r.rect.top || r.rect.right || r.rect.bottom)
                Rectangle(dc, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom);
        SelectObject(dc, pen);
        SelectObject(dc, brush);
    }
    GdiFlush();
    // Frames drawn over the picture, or a picture missing, leave nothing to draw on next time.
    k.valid = picture && !framed;
    k.base = s;
    k.basepicture = basepicture;
    k.buffer = ch.backbuffer.Handle();
    k.width = width;
    k.height = height;
    k.items.swap(items);
    return dirty;
}

bool tcomposer::DrawLayer(int c, const std::vector<tdrawitem>& items, const RECT& dirty)
{
    if (items.size() < 2)
        return false;
    TBitmap& target = characters_[size_t(c)].backbuffer;
    uint32_t* to = target.Pixels();
    if (!to)
        return false;
    const int width = target.GetWidth(), height = target.GetHeight();
    tlayer& layer = layers_[size_t(c)];
    if (!layer.valid || layer.width != width || layer.height != height || layer.items != items) {
        // Made again only for a picture drawn whole: a few changed copies are drawn on their own.
        if (dirty.left > 0 || dirty.top > 0 || dirty.right < width || dirty.bottom < height)
            return false;
        layer = tlayer{};
        const RECT all{0, 0, width, height};
        RECT box{0, 0, 0, 0};
        for (const tdrawitem& d : items) {
            // Only pictures whose pixels can be read (and masks of their size) are drawn this way.
            TBitmap& picture = *d.surface->image;
            TBitmap* mask = d.surface->MaskDC() ? d.surface->mask.get() : nullptr;
            if (!picture.Pixels() || picture.GetWidth() < d.width || picture.GetHeight() < d.height ||
                (mask && (!mask->Pixels() || mask->GetWidth() != picture.GetWidth() ||
                          mask->GetHeight() != picture.GetHeight())))
                return false;
            const RECT place{d.x, d.y, d.x + d.width, d.y + d.height};
            RECT inside{};
            if (IntersectRect(&inside, &place, &all))
                Unite(box, inside);
        }
        const size_t boxwidth = size_t(box.right - box.left), boxheight = size_t(box.bottom - box.top);
        layer.mask.assign(boxwidth * boxheight, 0xFFFFFFFFu);
        layer.pixels.assign(boxwidth * boxheight, 0u);
        // Each copy does to the layer what it does to the picture: (pixel AND mask) OR picture, or
        // a plain copy, which is a mask of nothing.
        for (const tdrawitem& d : items) {
            const RECT place{d.x, d.y, d.x + d.width, d.y + d.height};
            RECT part{};
            if (!IntersectRect(&part, &place, &box))
                continue;
            TBitmap& picture = *d.surface->image;
            TBitmap* mask = d.surface->MaskDC() ? d.surface->mask.get() : nullptr;
            const size_t pictureswidth = size_t(picture.GetWidth());
            for (int y = part.top; y < part.bottom; ++y) {
                const size_t at = size_t(y - box.top) * boxwidth + size_t(part.left - box.left);
                const size_t from = size_t(y - d.y) * pictureswidth + size_t(part.left - d.x);
                const int count = part.right - part.left;
                uint32_t* layermask = layer.mask.data() + at;
                uint32_t* layerpixels = layer.pixels.data() + at;
                const uint32_t* pixels = picture.Pixels() + from;
                if (mask) {
                    const uint32_t* bits = mask->Pixels() + from;
                    for (int x = 0; x < count; ++x) {
                        layermask[x] &= bits[x];
                        layerpixels[x] = (layerpixels[x] & bits[x]) | pixels[x];
                    }
                } else {
                    std::fill(layermask, layermask + count, 0u);
                    std::memcpy(layerpixels, pixels, size_t(count) * sizeof(uint32_t));
                }
            }
        }
        layer.items = items;
        layer.box = box;
        layer.width = width;
        layer.height = height;
        layer.valid = true;
    }
    RECT part{};
    if (!IntersectRect(&part, &layer.box, &dirty))
        return true;
    const size_t boxwidth = size_t(layer.box.right - layer.box.left);
    for (int y = part.top; y < part.bottom; ++y) {
        const size_t at = size_t(y - layer.box.top) * boxwidth + size_t(part.left - layer.box.left);
        MaskedRow(to + size_t(y) * size_t(width) + size_t(part.left), layer.mask.data() + at,
                  layer.pixels.data() + at, part.right - part.left);
    }
    return true;
}

void tcomposer::ForgetComposition(int c)
{
    compositions_[size_t(c)].valid = false;
    compositions_[size_t(c)].windowcurrent = false;
}

void tcomposer::ForgetSurface(const tsurface* s)
{
    for (int c = 0; c < 2; ++c) {
        const tcomposition& k = compositions_[size_t(c)];
        bool used = k.base == s;
        for (const tdrawitem& d : k.items)
            used = used || d.surface == s;
        for (const tdrawitem& d : layers_[size_t(c)].items)
            if (d.surface == s) {
                layers_[size_t(c)] = tlayer{};
                used = true;
                break;
            }
        if (used)
            ForgetComposition(c);
    }
}

void tcomposer::ForgetLayers()
{
    for (tlayer& layer : layers_)
        layer = tlayer{};
}

void tcomposer::Shown(int c, HWND window)
{
    tcomposition& k = compositions_[size_t(c)];
    k.window = window;
    k.windowcurrent = k.valid;
}

bool tcomposer::Shows(int c, HWND window) const
{
    const tcomposition& k = compositions_[size_t(c)];
    return k.windowcurrent && k.window == window;
}
