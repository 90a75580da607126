/*
 * Reads a language file one section at a time. Each section name is opened as its own profiler on
 * first request and kept in a map for the object's lifetime, so later lookups in the same section
 * reuse it. Captions, properties and fonts all go through that cache, and font heights are checked
 * for plausibility before use.
 */
#include "host/settings/languagefile.h"

#include <map>

#include "foundation/textcodes.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "language/defaultcaptions.h"

const char* const DefaultBalloonFontName = defaultcaptions::system::balloon_font_name;
const char* const DefaultWindowFontName = defaultcaptions::system::system_font_name;

std::string DefaultLanguageFileName(uint16_t language_id)
{
    // Any identifier other than the two listed, including 0, gets "japan.lcl".
    switch (language_id) {
    case 0x409:
        return "usa.lcl";
    case 0x412:
        return "korea.lcl";
    default:
        return "japan.lcl";
    }
}

int LanguageFileCodePage(const std::string& file_name)
{
    // The name passes through ExtractFileName and BareFileName before the code page lookup, so a
    // path and its bare file name give the same result.
    return static_cast<int>(CodePageOfLocale(BareFileName(ExtractFileName(file_name))));
}

struct tlanguagefile::tsections {
    std::map<std::string, std::unique_ptr<tprofiler>> byname;
};

tlanguagefile::tlanguagefile(const std::string& path) : path_(path), sections_(new tsections) {}

tlanguagefile::~tlanguagefile() = default;

tprofiler& tlanguagefile::Section(const std::string& name)
{
    // operator[] inserts a null pointer for a name seen first, which the check below fills. The
    // profiler then lives as long as this object, so the returned reference stays valid.
    std::unique_ptr<tprofiler>& section = sections_->byname[name];
    if (!section)
        section = tprofiler::CreateSection(path_, name);
    return *section;
}

std::string tlanguagefile::Caption(const std::string& section, const std::string& component, const std::string& fallback)
{
    return Section(section).ReadString(component + ".caption", fallback);
}

bool tlanguagefile::FindCaption(const std::string& section, const std::string& component, std::string& caption)
{
    tprofiler& strings = Section(section);
    const std::string key = component + ".caption";
    // KeyExists is asked first because ReadString's fallback cannot tell a missing key from one
    // whose value equals it. On false, caption is left untouched.
    if (!strings.KeyExists(key))
        return false;
    caption = strings.ReadString(key, "");
    return true;
}

std::string tlanguagefile::Property(const std::string& key, const std::string& fallback)
{
    return Section("system.properties").ReadString(key, fallback);
}

int32_t tlanguagefile::PropertyInteger(const std::string& key, int32_t fallback)
{
    return Section("system.properties").ReadInteger(key, fallback);
}

namespace {

// A height the file gives that no font can have (zero, negative, absurdly large) keeps the
// default; the balloon's line height is taken from it.
int32_t FontHeight(int32_t height, int32_t fallback)
{
    // For example, 0, -3 or 1001 give the fallback 12, while 16 stays 16.
    return height > 0 && height <= 1000 ? height : fallback;
}

}  // namespace

tlanguagefonts tlanguagefile::Fonts()
{
    tlanguagefonts fonts;
    // Each name passes the struct's own default, so a missing key keeps it. Heights use 12 both
    // for a missing key and for an out-of-range value.
    fonts.balloonfontname = Property("balloon.font.name", fonts.balloonfontname);
    fonts.balloonfontheight = FontHeight(PropertyInteger("balloon.font.height", 12), 12);
    fonts.systemfontname = Property("system.font.name", fonts.systemfontname);
    fonts.systemfontheight = FontHeight(PropertyInteger("system.font.height", 12), 12);
    fonts.systemfontcharset = Property("system.font.charset", fonts.systemfontcharset);
    return fonts;
}
