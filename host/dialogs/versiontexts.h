#pragma once
// The product texts of the about box and the lines its memo shows. No windows.h: the lines are
// made and tested without a window.
#include <cstdint>
#include <string>
#include <vector>

struct tversiontexts {
    std::string applicationtitle = "velmor the \"vask\"";
    std::string applicationtitlee = "velmor";
    std::string projecttitle = "velmor";
    std::string versionvalue = "v0.0.67";
    std::string phasevalue = "67";
    std::string testvalue = "\"vask\"";
    std::string builddatevalue = "Build on October 20, 2001 (Sat)";
    int32_t uniquecodelines = 51543;
    std::string author = "the velmor project";
    std::string author2;
    bool encoded = false;
};

// The rights notice at the end of the plain lines.
extern const char* const VersionRightsNotice;

// The memo's lines from the top: title, version line, an empty line, build date, the count of
// unique code lines, an empty line, the authors (the second only when given) and the notice;
// `extra` follows them. The encoded form orders the version line differently and takes the count's
// words and the notice from the two stored texts.
std::vector<std::string> VersionMemoLines(const tversiontexts& texts, const std::vector<std::string>& extra = {});

// A stored text: its bytes reversed, then read as pairs of hexadecimal digits, one byte each.
std::string DecodeStoredText(const std::string& stored);
// The two stored texts of the encoded form, as stored.
extern const char* const VersionStoredNotice;
extern const char* const VersionStoredSteps;
