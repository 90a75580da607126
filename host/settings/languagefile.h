#pragma once
#include <cstdint>
#include <memory>
#include <string>

class tprofiler;

// The language file for a user's default language identifier when the settings name none:
// 0x409 "usa.lcl", 0x412 "korea.lcl", any other "japan.lcl".
std::string DefaultLanguageFileName(uint16_t language_id);

// The host's text code page for a language file, by its base name without extension compared
// without case: "japan" 932, "korea" 949, "usa" 437, any other 0 (the system's ANSI code page).
int LanguageFileCodePage(const std::string& file_name);

// "ＭＳ ゴシック": the balloon font without a language file.
extern const char* const DefaultBalloonFontName;
// "ＭＳ Ｐゴシック": the main window's and the dialogs' font.
extern const char* const DefaultWindowFontName;

// The fonts of the section "system.properties".
struct tlanguagefonts {
    std::string balloonfontname = DefaultBalloonFontName;
    int32_t balloonfontheight = 12;  // used negated as the font height
    std::string systemfontname = DefaultWindowFontName;
    int32_t systemfontheight = 12;
    std::string systemfontcharset = "shift_jis";
};

// A language file ("language\" + name below the program folder): a settings file whose sections
// hold the captions of the menus and dialogs ("popupmenu.strings", "configform.strings",
// "preferenceform.strings", keys component name + ".caption") and the fonts
// ("system.properties"); its top-level key "name" is its display name. A missing file reads as
// empty: every caption and font keeps its default.
class tlanguagefile {
public:
    explicit tlanguagefile(const std::string& path);
    ~tlanguagefile();
    tlanguagefile(const tlanguagefile&) = delete;
    tlanguagefile& operator=(const tlanguagefile&) = delete;

    const std::string& Path() const { return path_; }

    // The caption of a component in a section ("popupmenu.strings" ...), or the fallback.
    std::string Caption(const std::string& section, const std::string& component, const std::string& fallback);
    // The same, telling whether the file has the key: a caller whose fallback is in another code
    // page than the file's converts only what the file does not give.
    bool FindCaption(const std::string& section, const std::string& component, std::string& caption);
    // A value of the section "system.properties", or the fallback.
    std::string Property(const std::string& key, const std::string& fallback);
    int32_t PropertyInteger(const std::string& key, int32_t fallback);
    // The fonts with their defaults for what the file does not give.
    tlanguagefonts Fonts();

private:
    tprofiler& Section(const std::string& name);

    std::string path_;
    struct tsections;
    std::unique_ptr<tsections> sections_;
};
