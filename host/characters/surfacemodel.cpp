/*
 * Holds a character's shell in memory and parses the text of its animation definitions. A
 * tsurface's picture is loaded on first use through its tsurfaceloader: every picture accessor
 * calls EnsureLoaded while `loaded` is false, and no method in this file sets it true.
 * tsurfacestore keeps 8192 surface slots and two banks of 128 aliases. tcharacterstate keeps a 128
 * by 128 grid of compiled step records. The free functions turn method words into codes, split
 * comma fields, read interval words with their periods and pick one of several dot-separated
 * alternatives.
 */
#include "host/characters/surfacemodel.h"

#include "foundation/tprofiler.h"

uint8_t MethodCode(const std::string& word)
{
    // The position of each word is its code, matching tmethod values 0 to 9. The match is exact
    // and case-sensitive, so "Overlay" gives methodnone.
    static const char* const kWords[] = {"overlay", "overlayfast", "base", "move", "start",
                                         "bind", "alternativestart", "add", "reduce", "insert"};
    for (uint8_t i = 0; i < 10; ++i)
        if (word == kWords[i])
            return i;
    return methodnone;
}

// Makes empty picture and mask bitmaps at once, while the tdeferpicture constructor below leaves
// both null until ResetPicture.
tsurface::tsurface(uint8_t kind_, tsurfaceloader* loader_)
    : kind(kind_), mask(new TBitmap), image(new TBitmap), animations(AnimationSlots), loader(loader_)
{
}

tsurface::tsurface(uint8_t kind_, tsurfaceloader* loader_, tdeferpicture)
    : kind(kind_), animations(AnimationSlots), loader(loader_)
{
}

tsurface::~tsurface() = default;

void tsurface::ResetPicture()
{
    region.reset();
    image.reset(new TBitmap);
    mask.reset(new TBitmap);
    // Clearing `loaded` makes the next accessor call ask the loader again.
    loaded = false;
}

void tsurface::EnsureLoaded()
{
    // Nothing is loaded without an image path or a loader, and kinds other than 0, 1 and 2 are
    // never loaded.
    if (imagepath.empty() || !loader)
        return;
    if (kind == 0)
        loader->LoadSurfaceImage(number);
    else if (kind == 1 || kind == 2)
        loader->LoadBalloonImage(*this);
}

HRGN tsurface::Region()
{
    // Each accessor below repeats this check. EnsureLoaded itself does not set `loaded`, so while
    // the flag stays false every call asks the loader again.
    if (!loaded)
        EnsureLoaded();
    return region.get();
}

HDC tsurface::ImageDC()
{
    if (!loaded)
        EnsureLoaded();
    // An empty or null bitmap gives a null DC rather than the handle of an empty canvas, so a
    // deferred surface reads as having no picture.
    return image && !image->GetEmpty() ? image->Canvas().Handle() : nullptr;
}

HDC tsurface::MaskDC()
{
    if (!loaded)
        EnsureLoaded();
    return mask && !mask->GetEmpty() ? mask->Canvas().Handle() : nullptr;
}

int16_t tsurface::ImageWidth()
{
    if (!loaded)
        EnsureLoaded();
    // The width is narrowed to int16_t, and a null bitmap gives 0.
    return image ? static_cast<int16_t>(image->GetWidth()) : 0;
}

int16_t tsurface::ImageHeight()
{
    if (!loaded)
        EnsureLoaded();
    return image ? static_cast<int16_t>(image->GetHeight()) : 0;
}

bool tsurface::HitTest(int x, int y, std::string& name) const
{
    for (const tcollision& c : collisions) {
        // The comparisons are strict: the point (10,5) is outside a rect whose left is 10, and an
        // unset {0,0,0,0} area can never match.
        if (c.rect.left < x && x < c.rect.right && c.rect.top < y && y < c.rect.bottom) {
            name = c.name;
            return true;
        }
    }
    return false;
}

tsurfacestore::tsurfacestore() : surfaces(SurfaceCount), surfacefilenames(SurfaceCount)
{
    // Slot 0 is named "surface0" and slot 8191 "surface8191". The surface pointers start null.
    for (int n = 0; n < SurfaceCount; ++n)
        surfacefilenames[size_t(n)] = "surface" + std::to_string(n);
}

tsurface* tsurfacestore::Get(int n) const
{
    if (n < 0 || n >= SurfaceCount)
        return nullptr;
    return surfaces[size_t(n)].get();
}

const tsurfacealias* tsurfacestore::FindAlias(int character, const std::string& name) const
{
    // Character 1 searches alias slots 128 to 255, and any other value searches slots 0 to 127.
    const size_t first = character == 1 ? AnimationSlots : 0;
    for (size_t i = first; i < first + AnimationSlots; ++i)
        if (surfacealiases[i].name == name)
            return &surfacealiases[i];
    return nullptr;
}

tcharacterstate::tcharacterstate() : patterns(size_t(AnimationSlots) * CompiledSteps)
{
    // -1 marks an animation slot with no overlay surface. All 16384 compiled records start zeroed.
    overlays.fill(-1);
    for (TSurfacePatternRecord& r : patterns)
        r = TSurfacePatternRecord{0, 0, 0, 0, 0};
}

std::string CommaField(const std::string& line, int index)
{
    size_t start = 0;
    // Skips `index` commas. In "5,20,overlay", index 1 starts after the first comma and ends at
    // the second, giving "20"; index 3 runs out of commas and gives "".
    for (int i = 0; i < index; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos)
            return std::string();
        start = comma + 1;
    }
    const size_t end = line.find(',', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool WholeNumber(const std::string& text, int32_t& value)
{
    return ParseIntegerText(text, value);
}

void ParseInterval(const std::string& word, uint8_t& interval, int16_t& randomperiod, int16_t& talkperiod)
{
    // Words are matched whole, so a word with a comma such as "talk,3" matches none of these and
    // is handled below.
    interval = intervalnone;
    if (word == "always") {
        interval = intervalalways;
    } else if (word == "runonce") {
        interval = intervalrunonce;
    } else if (word == "bind") {
        interval = intervalbind;
    } else if (word == "sometimes") {
        interval = intervalrandom;
        // A period is written only for the words that use it; otherwise the caller's value stays.
        randomperiod = 2;
    } else if (word == "rarely") {
        interval = intervalrandom;
        randomperiod = 4;
    } else if (word == "random") {
        interval = intervalrandom;
        randomperiod = 2;
    } else if (word == "never") {
        interval = intervalnever;
    } else if (word == "talk") {
        interval = intervaltalk;
        talkperiod = 1;
    } else if (word == "yen-e") {
        interval = intervalyene;
    }
    const size_t comma = word.find(',');
    if (comma == std::string::npos)
        return;
    const std::string head = word.substr(0, comma);
    const std::string rest = word.substr(comma + 1);
    int32_t n = 0;
    const bool number = WholeNumber(rest, n);
    // Traced: "talk,3" sets talkperiod 3, while "talk,0" and "talk,x" set 1. "random,0" sets
    // randomperiod 1, "random,9000" sets 8191 and "random,x" sets 2. Any other head, such as
    // "always,3", leaves interval at intervalnone.
    if (head == "talk") {
        interval = intervaltalk;
        talkperiod = number && n >= 1 ? static_cast<int16_t>(n > 32767 ? 32767 : n) : 1;
    } else if (head == "random") {
        interval = intervalrandom;
        // The period multiplies into the chance's range: keep it in a sane positive span.
        randomperiod = number ? static_cast<int16_t>(n < 1 ? 1 : n > 8191 ? 8191 : n) : 2;
    }
}

std::string PickAlternative(std::string text, const std::function<int(int)>& random_below)
{
    // At most one bracket is dropped at each end.
    if (!text.empty() && text.front() == '[')
        text.erase(0, 1);
    if (!text.empty() && text.back() == ']')
        text.pop_back();
    if (text.empty())
        return std::string();
    std::vector<std::string> items;
    size_t start = 0;
    // Splits on every dot and keeps empty items, so "[a..b]" gives "a", "" and "b".
    for (;;) {
        const size_t dot = text.find('.', start);
        items.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // A missing generator, or a pick outside 0 to count-1, falls back to the first item. With
    // "a.b.c" and random_below(3) returning 2, the result is "c".
    int pick = random_below ? random_below(static_cast<int>(items.size())) : 0;
    if (pick < 0 || pick >= static_cast<int>(items.size()))
        pick = 0;
    return items[size_t(pick)];
}
