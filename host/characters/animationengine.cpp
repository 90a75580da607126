// The animation engine: one tick advances the running animations of both characters' pattern
// surfaces and starts those whose interval asks for it; the background picture step.
#include "host/characters/surfacehost.h"

#include "foundation/texthelpers.h"

// An exclusive animation first stops every animation of the surface, clears their marks and blanks
// the character's overlays. The mark is bit c + 1: the first character sets 1, the second sets 2,
// and an animation marked for both holds 3.
void tsurfacehost::StartOne(tsurface& s, int k, int c, bool sethasrun)
{
    tanimation& a = s.animations[size_t(k)];
    if (a.exclusive) {
        for (tanimation& other : s.animations) {
            other.running = false;
            other.charactermarks = 0;
        }
        characters[size_t(c)].overlays.fill(-1);
    }
    a.charactermarks |= static_cast<uint8_t>(c + 1);
    a.patternindex = 0;
    a.tickcount = 0;
    if (sethasrun)
        a.hasrun = true;
    a.running = true;
    if (a.exclusive)
        s.exclusiverunning = true;
}

void tsurfacehost::StartAnimation(int surface, int k, int c)
{
    tsurface* s = store.Get(surface);
    if (!s || k < 0 || k >= AnimationSlots || (c != 0 && c != 1))
        return;
    // Started this way the animation counts as having run, so a run-once animation is not started
    // again by StartDueAnimations.
    StartOne(*s, k, c, true);
}

void tsurfacehost::StartAnimationsOf(int c, uint8_t interval, int32_t talkcount)
{
    if (c != 0 && c != 1)
        return;
    tsurface* s = store.Get(characters[size_t(c)].patternsurface);
    if (!s)
        return;
    for (int k = 0; k < AnimationSlots; ++k) {
        const tanimation& a = s->animations[size_t(k)];
        // Nothing starts while an exclusive animation runs. Animations that are already running,
        // or that have another interval, are also left alone.
        if (s->exclusiverunning || a.interval != interval || a.running)
            continue;
        // A talk animation starts only when its period divides talkcount. Period 3 starts at
        // talkcount 3, 6, 9, and a period of 0 or less counts as 1, so it starts every time.
        if (interval == intervaltalk && talkcount % (a.talkperiod > 0 ? a.talkperiod : 1) != 0)
            continue;
        // Unlike StartAnimation, this start leaves hasrun as it is.
        StartOne(*s, k, c, false);
    }
}

bool tsurfacehost::AnimationStep()
{
    bool fired = false;
    ++animationticks;
    try {
        for (int c = 0; c < 2; ++c) {
            tsurface* s = store.Get(characters[size_t(c)].patternsurface);
            if (!s)
                continue;
            // basedone allows at most one base step per character in a tick; RunStep sets it.
            basedone = false;
            for (int i = 0; i < AnimationSlots; ++i)
                if (StepAnimation(c, *s, i))
                    fired = true;
            StartDueAnimations(c, *s);
        }
    } catch (...) {
        // An error ends the tick; the next one starts afresh.
    }
    return fired;
}

bool tsurfacehost::StepAnimation(int c, tsurface& s, int i)
{
    tcharacterstate& ch = characters[size_t(c)];
    const uint8_t m = static_cast<uint8_t>(c + 1);
    tanimation& a = s.animations[size_t(i)];
    // The animation steps only in the passes of characters whose bit it carries.
    if (a.interval == intervalnone || !a.running || (a.charactermarks & m) != m)
        return false;
    // Only the compiled steps are walked, however many lines the file had.
    const int limit = a.StepLimit();
    // With no compiled steps, a non-always animation stops for this character only, while an
    // always animation keeps running.
    if (limit <= 0) {
        if (a.interval != intervalalways) {
            a.running = false;
            a.charactermarks &= static_cast<uint8_t>(~m);
        }
        return false;
    }
    if (a.patternindex >= limit || a.patternindex < 0)
        a.patternindex = 0;
    ++a.tickcount;
    const TSurfacePatternRecord r = ch.Record(i, a.patternindex);
    a.stepwait = r.wait;
    // The step runs only when tickcount is a multiple of its wait. A wait of 5 runs at ticks 5,
    // 10, 15, and a wait of 0 runs on every tick.
    if (r.wait != 0 && int64_t(a.tickcount) % int64_t(r.wait) != 0)
        return false;
    a.stepsurface = r.surface;
    RunStep(c, s, i, r);
    // Marked for both characters (3), the index moves only in the second character's pass, so both
    // passes of one tick run the same step.
    if (a.charactermarks != 3 || c == 1)
        ++a.patternindex;
    // An always animation wraps to its first step, and any other animation stops after its last.
    if (a.patternindex >= limit) {
        if (a.interval == intervalalways) {
            a.patternindex = 0;
        } else {
            // The pass that stops it clears its own mark only.
            a.running = false;
            a.charactermarks &= static_cast<uint8_t>(~m);
            if (a.exclusive)
                s.exclusiverunning = false;
        }
    }
    return true;
}

void tsurfacehost::RunStep(int c, tsurface& s, int i, const TSurfacePatternRecord& r)
{
    tanimation& a = s.animations[size_t(i)];
    switch (r.method) {
    case methodoverlay:
    case methodoverlayfast:
        // A negative step surface keeps the overlay's last position. ChangeSurface gets mode 0 for
        // overlay and mode 1 for overlayfast.
        if (a.stepsurface >= 0) {
            a.x = r.x;
            a.y = r.y;
        }
        ChangeSurface(a.stepsurface, c, r.method == methodoverlay ? 0 : 1, i);
        break;
    case methodbase:
        if (!basedone) {
            ChangeSurface(r.surface, c, 2, i);
            basedone = true;
        }
        break;
    case methodmove:
        if (!site_.AgainstMove()) {
            a.x = r.x;
            a.y = r.y;
            MoveCharacters(a.x, a.y, a.charactermarks);
        }
        break;
    case methodstart:
    case methodalternativestart: {
        // The fourth comma field names the slot to start, and alternativestart first picks one
        // alternative at random. A field that is not a whole number, or names a slot outside the
        // table, starts nothing.
        std::string field = CommaField(a.patterns.Get(a.patternindex), 3);
        if (r.method == methodalternativestart)
            field = PickAlternative(field, [this](int n) { return site_.RandomBelow(n); });
        int32_t k = -1;
        if (!WholeNumber(field, k))
            k = -1;
        if (k >= 0 && k < AnimationSlots)
            StartOne(s, k, c, true);
        break;
    }
    default:
        break;  // parts are drawn by the paint; unknown methods do nothing
    }
}

void tsurfacehost::StartDueAnimations(int c, tsurface& s)
{
    for (int k = 0; k < AnimationSlots; ++k) {
        tanimation& a = s.animations[size_t(k)];
        if (a.interval == intervalnone || s.exclusiverunning || a.running)
            continue;
        // An always animation starts whenever it is not running, and a run-once animation until it
        // has run. A random one is tried on every 25th tick with a chance of 1 in 4 ×
        // randomperiod, so randomperiod 2 gives 1 in 8.
        const bool start = a.interval == intervalalways || (a.interval == intervalrunonce && !a.hasrun) ||
                           (a.interval == intervalrandom && animationticks % 25 == 0 &&
                            site_.RandomBelow(4 * a.randomperiod) == 0);
        if (!start)
            continue;
        StartOne(s, k, c, true);
        // The scan stops once an exclusive animation starts; exclusiverunning would skip the rest
        // in any case.
        if (a.exclusive)
            break;
    }
}

void tsurfacehost::RestoreFaceTick()
{
    // Each call picks one of two tasks at random: it downloads banners, or it loads the first
    // queued surface picture that is not yet loaded. Queue entries that are not valid surface
    // numbers, or that are already loaded, are dropped.
    if (site_.RandomBelow(2) == 0) {
        site_.DownloadBanners();
    } else {
        while (store.surfacenumbers.Count() > 0) {
            const std::string text = store.surfacenumbers[0];
            store.surfacenumbers.Delete(0);
            int32_t n = -1;
            if (!WholeNumber(text, n) || n < 0 || n >= SurfaceCount)
                continue;
            tsurface* s = store.Get(n);
            if (s && s->loaded)
                continue;
            LoadSurfaceImage(n);
            break;
        }
    }
    HWND main = site_.CharacterWindow(0);
    // The restore event is raised only when it is not held, the first character's window exists
    // and shows, and the pattern surfaces are not already 0 and 10.
    if (site_.RestoreFaceHeld() || !main || !IsWindowVisible(main))
        return;
    if (characters[0].patternsurface == 0 && characters[1].patternsurface == 10)
        return;
    const std::string script = site_.RaiseEvent(
        "OnSurfaceRestore", {std::to_string(characters[0].currentsurface), std::to_string(characters[1].patternsurface)});
    site_.PlayScript(script);
}
