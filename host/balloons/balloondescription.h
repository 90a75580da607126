// A balloon's description: the keys of "descript.txt" with their alternative spellings and
// defaults, the layout keys of one balloon image, the side values of the markers and the choice
// of an image number. No window is needed here: the windows read the files and apply the values.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class tprofiler;

// The text origin of a description that names none: text is drawn outside the layer.
constexpr int32_t NoTextOrigin = 2147483647;

// The keys of "descript.txt" read by the first balloon's loader.
struct tballoondescription {
    std::string cursor = "default";
    std::string fontname;
    int32_t fontheight = 12;
    // Colours as the platform stores them (0x00BBGGRR); -1 for no shadow.
    int32_t fontcolor = 0;
    int32_t shadowcolor = -1;
    int32_t maskcolor = 0x00007F7F;
    int32_t maskmethod = 0;
    std::string numberfontname = "Arial";
    int32_t numberfontheight = 10;
    std::string sstpfontname;
    int32_t sstpfontheight = 7;
    int32_t sstpcolor = 0x00C0C0C0;
};

// Reads the description. `languagefont` and `languageheight` are the language file's balloon font
// and height; `installed` tells whether a font is installed (every font is without it).
tballoondescription ReadBalloonDescription(tprofiler& profile, const std::string& languagefont,
                                           int32_t languageheight,
                                           const std::function<bool(const std::string&)>& installed = nullptr);

// Three components read as the platform's colour, each taken as one byte.
int32_t ColourOfComponents(int32_t r, int32_t g, int32_t b);

// A marker value: a number, counted from the far edge (`size` added) when negative, or "--" and a
// number taken as a plain negative number. False when the text is neither.
bool SideValue(const std::string& value, int32_t size, int32_t& result);

// The layout keys of one balloon image, with the markers' offsets already resolved against the
// client size (each an offset from the text origin).
struct tballoonlayout {
    int32_t zeropointx = NoTextOrigin, zeropointy = NoTextOrigin;
    std::string windowpositionx = "0";
    int32_t windowpositiony = 0;
    int32_t wordwrappointx = -36;
    int32_t validleft = 0, validtop = 0, validright = 0, validbottom = 0;
    int32_t arrow0x = 0, arrow0y = 0, arrow1x = 0, arrow1y = 0;
    int32_t onlinemarkerx = 0, onlinemarkery = 0;
    int32_t sstpmarkerx = 0, sstpmarkery = 0;
    int32_t sstpmessagex = 0, sstpmessagey = 0;
    int32_t numberxr = 0, numbery = 0;
    // The arrow keys' texts as read, the second balloon's defaults.
    std::string arrow0xtext = "299", arrow0ytext = "8", arrow1xtext = "299", arrow1ytext = "-18";
};

// Reads the layout of an image whose client is `width` x `height` from the profile (its own
// layout file already put in front of "descript.txt"). `second` reads as the second balloon does:
// "windowposition.y" always, the text area defaulting to 0, the arrows defaulting to `first`'s
// texts, no marker keys. `previous` is the layout of the image selected before (the first balloon
// keeps its "windowposition.y" when "windowposition.x" is "center").
tballoonlayout ReadBalloonLayout(tprofiler& profile, int32_t width, int32_t height, bool second,
                                 const tballoonlayout& previous, const tballoonlayout* first = nullptr);

// The image a balloon shows for number `n`: -1 (and any other negative number) gives 0, a number
// above 15 gives its parity (1 odd, 0 even), a number without an image gives 0 (the second balloon
// first tries its parity). `registered(i)` tells whether image i exists.
int ChooseBalloonImage(int n, bool second, const std::function<bool(int)>& registered);

// The wrap limit of a layer `layerwidth` wide: "wordwrappoint.x" when 0 or more, else counted from
// the right edge.
inline int32_t WrapLimit(int32_t wordwrappointx, int32_t layerwidth)
{
    return wordwrappointx >= 0 ? wordwrappointx : layerwidth + wordwrappointx;
}

// Adds without leaving the 32-bit range (a missing origin must not overflow the pen).
inline int32_t SaturatedAdd(int32_t a, int64_t b)
{
    const int64_t s = static_cast<int64_t>(a) + b;
    return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
}
