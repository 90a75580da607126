/*
 * Reads a balloon's description from a profile: the fonts, the text, shadow, mask and SSTP
 * colours, and then the layout of the text area, arrows and markers measured against the balloon
 * image's width and height. Many keys have a second name that is read only when the first yields
 * its default. A negative position counts back from the far edge through SideValue, while a "--"
 * prefix keeps it absolute. ChooseBalloonImage maps a requested image number to one that is
 * registered.
 */
#include "host/balloons/balloondescription.h"

#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

namespace {

// Each of r, g and b is read under the first prefix and, when it equals the fallback, under the
// second; the parts are written out so the caller can test whether all three stayed at the
// fallback.
int32_t ReadColour(tprofiler& p, const char* first, const char* second, int32_t fallback, int32_t& r, int32_t& g,
                   int32_t& b)
{
    int32_t* parts[3] = {&r, &g, &b};
    static const char* const kSuffix[3] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
        *parts[i] = p.ReadInteger(std::string(first) + kSuffix[i], fallback);
        // A key set explicitly to the fallback value is also read again under the second name.
        if (*parts[i] == fallback)
            *parts[i] = p.ReadInteger(std::string(second) + kSuffix[i], fallback);
    }
    return ColourOfComponents(r, g, b);
}

// A font name key whose value equals the language font is read again under its other name; a
// font the system does not have becomes the language font.
std::string ReadFontName(tprofiler& p, const char* key, const char* alternative, const std::string& languagefont,
                         const std::function<bool(const std::string&)>& installed)
{
    std::string name = p.ReadString(key, languagefont);
    if (name == languagefont)
        name = p.ReadString(alternative, languagefont);
    // An empty `installed` skips the check, so any name is kept.
    if (installed && name != languagefont && !installed(name))
        name = languagefont;
    return name;
}

// A marker key: its side value, or the side value of its default when it holds no number.
int32_t Marker(tprofiler& p, const char* key, const std::string& fallback, int32_t size, std::string* text = nullptr)
{
    const std::string value = p.ReadString(key, fallback);
    if (text)
        *text = value;
    int32_t result = 0;
    // With size 100, "-29" gives 71; a value that is not a number falls to the default's value,
    // and then to 0.
    if (SideValue(value, size, result))
        return result;
    if (SideValue(fallback, size, result))
        return result;
    return 0;
}

}  // namespace

int32_t ColourOfComponents(int32_t r, int32_t g, int32_t b)
{
    // Keeps the low byte of each part, with red in bits 0–7, green in 8–15 and blue in 16–23:
    // (127,127,0) gives 0x7F7F, and -1 becomes 0xFF.
    return static_cast<int32_t>((static_cast<uint32_t>(r) & 0xFF) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
                                ((static_cast<uint32_t>(b) & 0xFF) << 16));
}

tballoondescription ReadBalloonDescription(tprofiler& p, const std::string& languagefont, int32_t languageheight,
                                           const std::function<bool(const std::string&)>& installed)
{
    tballoondescription d;
    d.cursor = p.ReadString("cursor", "default");
    d.fontname = ReadFontName(p, "font.name", "font.face", languagefont, installed);
    d.fontheight = p.ReadInteger("font.height", languageheight);
    // A height of 12, whether read or defaulted, is read again under "font.size".
    if (d.fontheight == 12)
        d.fontheight = p.ReadInteger("font.size", d.fontheight);

    int32_t r, g, b;
    d.fontcolor = ReadColour(p, "fontcolor.", "font.color.", 0, r, g, b);
    const int32_t shadow = ReadColour(p, "shadowcolor.", "font.shadowcolor.", -1, r, g, b);
    // The shadow is -1 only when all three parts stayed -1 under both names; otherwise a lone -1
    // part is packed as 255.
    d.shadowcolor = r == -1 && g == -1 && b == -1 ? -1 : shadow;
    d.maskcolor = ColourOfComponents(p.ReadInteger("maskcolor.r", 127), p.ReadInteger("maskcolor.g", 127),
                                     p.ReadInteger("maskcolor.b", 0));
    d.maskmethod = p.ReadInteger("maskmethod", 0);

    d.numberfontname = p.ReadString("number.font.name", "Arial");
    // The number font has no second key name and is checked against the installed fonts only.
    if (installed && !installed(d.numberfontname))
        d.numberfontname = languagefont;
    d.numberfontheight = p.ReadInteger("number.font.height", 10);

    d.sstpfontname = ReadFontName(p, "sstpmessage.font.name", "sstpmessage.font.face", languagefont, installed);
    d.sstpfontheight = p.ReadInteger("sstpmessage.font.height", 7);
    if (d.sstpfontheight == 7)
        d.sstpfontheight = p.ReadInteger("sstpmessage.font.size", 7);
    r = p.ReadInteger("sstpmessage.font.color.r", -1);
    g = p.ReadInteger("sstpmessage.font.color.g", -1);
    b = p.ReadInteger("sstpmessage.font.color.b", -1);
    // The older "sstpmessagecolor" keys are used only when all three new parts are absent or -1.
    if (r == -1 && g == -1 && b == -1) {
        r = p.ReadInteger("sstpmessagecolor.r", 192);
        g = p.ReadInteger("sstpmessagecolor.g", 192);
        b = p.ReadInteger("sstpmessagecolor.b", 192);
    }
    d.sstpcolor = ColourOfComponents(r, g, b);
    return d;
}

bool SideValue(const std::string& value, int32_t size, int32_t& result)
{
    int32_t n = 0;
    // "--5" parses as -5 and is kept as is; "-5" with size 100 gives 95; on a parse failure
    // `result` is left untouched.
    if (value.compare(0, 2, "--") == 0) {
        if (!ParseIntegerText(value.substr(1), n))
            return false;
        result = n;
        return true;
    }
    if (!ParseIntegerText(value, n))
        return false;
    result = n < 0 ? SaturatedAdd(n, size) : n;
    return true;
}

tballoonlayout ReadBalloonLayout(tprofiler& p, int32_t width, int32_t height, bool second,
                                 const tballoonlayout& previous, const tballoonlayout* first)
{
    tballoonlayout l;
    l.zeropointx = p.ReadInteger("zeropoint.x", NoTextOrigin);
    l.zeropointy = p.ReadInteger("zeropoint.y", NoTextOrigin);
    l.windowpositionx = p.ReadString("windowposition.x", "0");
    // A centred first balloon keeps the previous y and does not read "windowposition.y".
    if (second || LowerText(l.windowpositionx) != "center")
        l.windowpositiony = p.ReadInteger("windowposition.y", 0);
    else
        l.windowpositiony = previous.windowpositiony;
    l.wordwrappointx = p.ReadInteger("wordwrappoint.x", -36);

    l.validleft = p.ReadInteger("validrect.left", 0);
    l.validtop = p.ReadInteger("validrect.top", 0);
    // The second balloon defaults to 0 here, which the zero check below turns into the full width
    // or height.
    l.validright = p.ReadInteger("validrect.right", second ? 0 : width);
    l.validbottom = p.ReadInteger("validrect.bottom", second ? 0 : height);
    // A negative edge counts back from the size: a right edge of -10 with width 200 becomes 190.
    if (l.validleft < 0)
        l.validleft = SaturatedAdd(l.validleft, width);
    if (l.validtop < 0)
        l.validtop = SaturatedAdd(l.validtop, height);
    if (l.validright < 0)
        l.validright = SaturatedAdd(l.validright, width);
    if (l.validbottom < 0)
        l.validbottom = SaturatedAdd(l.validbottom, height);
    if (l.validright == 0)
        l.validright = width;
    if (l.validbottom == 0)
        l.validbottom = height;

    const tballoonlayout defaults;
    // The second balloon's arrows default to the texts the first balloon read, when a first is
    // given.
    const tballoonlayout& arrows = second && first ? *first : defaults;
    l.arrow0x = Marker(p, "arrow0.x", arrows.arrow0xtext, width, &l.arrow0xtext);
    l.arrow0y = Marker(p, "arrow0.y", arrows.arrow0ytext, height, &l.arrow0ytext);
    l.arrow1x = Marker(p, "arrow1.x", arrows.arrow1xtext, width, &l.arrow1xtext);
    l.arrow1y = Marker(p, "arrow1.y", arrows.arrow1ytext, height, &l.arrow1ytext);
    // The second balloon returns with its marker fields left at the default-constructed values.
    if (second)
        return l;
    l.onlinemarkerx = Marker(p, "onlinemarker.x", "16", width);
    l.onlinemarkery = Marker(p, "onlinemarker.y", "-29", height);
    l.sstpmarkerx = Marker(p, "sstpmarker.x", "16", width);
    l.sstpmarkery = Marker(p, "sstpmarker.y", "-20", height);
    l.sstpmessagex = Marker(p, "sstpmessage.x", "28", width);
    l.sstpmessagey = Marker(p, "sstpmessage.y", "-21", height);
    l.numberxr = Marker(p, "number.xr", "-42", width);
    l.numbery = Marker(p, "number.y", "-38", height);
    return l;
}

int ChooseBalloonImage(int n, bool second, const std::function<bool(int)>& registered)
{
    if (n < 0)
        return 0;
    // Numbers above 15 fold to their parity, so 17 becomes 1; an unregistered number on the second
    // balloon tries its parity, then 0.
    if (n > 15)
        n = n % 2;
    if (registered(n))
        return n;
    if (second && registered(n % 2))
        return n % 2;
    return 0;
}
