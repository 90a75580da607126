// A shell in memory: the numbered surfaces of a character with their pictures, regions, masks,
// collision areas, points, balloon offsets and animations; the surface aliases; the compiled
// animation steps; and the state each character keeps of what it shows.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/bitmap.h"
#include "core/handles.h"
#include "foundation/tstringlistex.h"

class tsurface;

// Who (re)loads a surface's picture on first use: the surface host for the shell, each balloon
// window for its images. Both hooks are pure, so a loader says what it does with the kind it
// never holds.
class tsurfaceloader {
public:
    virtual ~tsurfaceloader() = default;
    // Kind 0: a shell surface by number.
    virtual void LoadSurfaceImage(int number) = 0;
    // Kinds 1 and 2: the images of the first and the second balloon.
    virtual void LoadBalloonImage(tsurface& surface) = 0;
};

// Interval codes of an animation.
enum tinterval : uint8_t {
    intervalnone = 0,
    intervalalways = 1,
    intervalrunonce = 2,
    intervalnever = 3,
    intervalbind = 4,
    intervaltalk = 5,
    intervalyene = 6,
    intervalrandom = 7,
};

// Method codes of a compiled step. Words that name no method compile to `methodnone`, which does
// nothing wherever it is met.
enum tmethod : uint8_t {
    methodoverlay = 0,
    methodoverlayfast = 1,
    methodbase = 2,
    methodmove = 3,
    methodstart = 4,
    methodbind = 5,
    methodalternativestart = 6,
    methodadd = 7,
    methodreduce = 8,
    methodinsert = 9,
    methodnone = 255,
};
// The code of a lower-case method word; methodnone for any other word.
uint8_t MethodCode(const std::string& word);

#pragma pack(push, 1)
struct TSurfacePatternRecord {
    uint8_t method;
    int16_t wait;
    int16_t surface;
    int16_t x;
    int16_t y;
};
#pragma pack(pop)
static_assert(sizeof(TSurfacePatternRecord) == 9, "a compiled step is 9 packed bytes");

constexpr int AnimationSlots = 128;
constexpr int CompiledSteps = 128;
constexpr int SurfaceCount = 8192;
constexpr int CollisionCount = 32;
constexpr int32_t NoBalloonOffset = 2147483647;

class tanimation {
public:
    int16_t randomperiod = 0;
    bool exclusive = false;
    // Ticks since the last start; unsigned, so that a looping animation wraps without harm.
    uint32_t tickcount = 0;
    tstringlistex patterns;  // "surface,wait,method,x,y"
    int16_t stepsurface = 0;
    int16_t stepwait = 0;
    int16_t patterncount = 0;
    int16_t patternindex = 0;
    uint8_t interval = intervalnone;
    bool hasrun = false;
    bool running = false;
    uint8_t charactermarks = 0;
    int16_t talkperiod = 1;
    int16_t x = 0, y = 0;

    // The steps the engine walks: the compiled ones only.
    int StepLimit() const { return patterncount < CompiledSteps ? patterncount : CompiledSteps; }

    // The steps as a change last read them, with the lines they were read from: a script changes
    // between a few surfaces many times a second, and their lines seldom change.
    std::vector<TSurfacePatternRecord> compiled;
    std::vector<std::string> compiledfrom;
    // Whether `compiled` holds the first `steps` lines as they are now.
    bool CompiledAsIs(int steps) const
    {
        if (compiled.size() != size_t(steps) || compiledfrom.size() != size_t(steps))
            return false;
        for (int j = 0; j < steps; ++j)
            if (compiledfrom[size_t(j)] != patterns[j])
                return false;
        return true;
    }
};

struct tcollision {
    RECT rect{0, 0, 0, 0};
    std::string name;
};

class tsurface {
public:
    explicit tsurface(uint8_t kind = 0, tsurfaceloader* loader = nullptr);
    // A surface whose picture and mask objects are made when its picture is first loaded
    // (`ResetPicture`); until then `image` and `mask` are null and the accessors give a surface
    // without a picture. A shell lists thousands of surfaces and shows a few.
    struct tdeferpicture {};
    tsurface(uint8_t kind, tsurfaceloader* loader, tdeferpicture);
    ~tsurface();
    tsurface(const tsurface&) = delete;
    tsurface& operator=(const tsurface&) = delete;

    int32_t sakuraballoonx = NoBalloonOffset, sakuraballoony = NoBalloonOffset;
    int32_t keroballoonx = NoBalloonOffset, keroballoony = NoBalloonOffset;
    bool exclusiverunning = false;
    uint8_t kind = 0;
    tregion region;
    std::unique_ptr<TBitmap> mask;
    std::unique_ptr<TBitmap> image;
    std::array<tcollision, CollisionCount> collisions;
    int16_t number = 0;
    std::vector<tanimation> animations;
    bool hasimage = false;
    std::string imagepath;
    int16_t bindx = 0, bindy = 0;
    int16_t kinokocenterx = 0, kinokocentery = 0;
    int16_t centerx = 0, centery = 0;
    bool loaded = false;
    tsurfaceloader* loader = nullptr;

    // Loads the picture through its loader (nothing without an image path).
    void EnsureLoaded();
    HRGN Region();
    HDC ImageDC();
    HDC MaskDC();
    int16_t ImageWidth();
    int16_t ImageHeight();
    // Frees region, picture and mask and gives it new empty ones.
    void ResetPicture();
    // The name of the first collision area holding the point (edges excluded); false when none.
    bool HitTest(int x, int y, std::string& name) const;
};

class tsurfacealias {
public:
    std::string name;
    tstringlistex numbers;
};

// The surfaces of the current shell, shared by both characters.
class tsurfacestore {
public:
    tsurfacestore();
    std::vector<std::unique_ptr<tsurface>> surfaces;  // 8192
    std::vector<std::string> surfacefilenames;        // 8192 lower-case base names
    tstringlistex surfacenumbers;
    tstringlistex masklist;
    std::array<tsurfacealias, 2 * AnimationSlots> surfacealiases;
    bool shellloaded = false;
    double desktopcoverage = 0;

    // The surface when 0 <= n <= 8191 and the store holds it; null otherwise.
    tsurface* Get(int n) const;
    // The numbers of a character's alias `name` (exact, first match); null when there is none.
    const tsurfacealias* FindAlias(int character, const std::string& name) const;
};

// What one character shows and how its window is placed.
class tcharacterstate {
public:
    tcharacterstate();
    int32_t currentsurface = 0;
    int32_t patternsurface = 0;
    std::array<int16_t, AnimationSlots> overlays;
    std::array<bool, AnimationSlots> bindgroups{};
    TBitmap backbuffer;
    // The compiled steps: (animation i, step j) at i * 128 + j.
    std::vector<TSurfacePatternRecord> patterns;
    int32_t baseleft = 0, basetop = 0;
    bool movingbyprogram = false;
    bool anchoring = false;
    int32_t balloonoffsetx = 0, balloonoffsety = 0;
    int32_t defaultballoonoffsetx = 0, defaultballoonoffsety = 0;

    TSurfacePatternRecord& Record(int animation, int step) { return patterns[size_t(animation) * CompiledSteps + size_t(step)]; }
};

// Field `index` of a comma-separated line (empty when missing).
std::string CommaField(const std::string& line, int index);
// A whole number of the class library's form; false when the text is none.
bool WholeNumber(const std::string& text, int32_t& value);
// The interval word of an animation file (lower-cased already) as code and periods.
void ParseInterval(const std::string& word, uint8_t& interval, int16_t& randomperiod, int16_t& talkperiod);
// One of the "."-separated items of the text (one leading "[" and one trailing "]" dropped first),
// the item at random_below(count); "" for an empty text.
std::string PickAlternative(std::string text, const std::function<int(int)>& random_below);
