/*
 * Builds the about box's lines from tversiontexts; in the encoded form two of them come from
 * stored hexadecimal texts that are decoded at run time.
 */
#include "host/dialogs/versiontexts.h"

#include "foundation/texthelpers.h"

const char* const VersionRightsNotice = "All rights reserved.";
// "All rights reserved by the velmor project." and " steps unique code (encoded build).", kept
// out of plain sight.
const char* const VersionStoredNotice =
    "E2473656A6F627070227F6D6C65667025686470297260246566727563756270237478676962702C6C614";
const char* const VersionStoredSteps = "E29246C696572602465646F636E65682025646F6360256571796E65702370756473702";

std::string DecodeStoredText(const std::string& stored)
{
    // The reversal comes first, then the hex pairs: a stored "1424" reverses to "4241", which
    // reads as the bytes 0x42 0x41, "BA".
    return HexToText(ReverseText(stored));
}

std::vector<std::string> VersionMemoLines(const tversiontexts& texts, const std::vector<std::string>& extra)
{
    std::vector<std::string> lines;
    lines.push_back(texts.applicationtitle);
    // The encoded form puts the period before the test value: "v1 period 2 x" rather than the
    // plain "v1 x period 2".
    if (texts.encoded)
        lines.push_back(texts.versionvalue + " period " + texts.phasevalue + " " + texts.testvalue);
    else
        lines.push_back(texts.versionvalue + " " + texts.testvalue + " period " + texts.phasevalue);
    lines.push_back("");
    lines.push_back(texts.builddatevalue);
    if (texts.encoded)
        lines.push_back(std::to_string(texts.uniquecodelines) + DecodeStoredText(VersionStoredSteps));
    else
        lines.push_back(std::to_string(texts.uniquecodelines) + " steps unique code.");
    lines.push_back("");
    lines.push_back(texts.author);
    // An empty author2 adds no line, so the notice then follows author directly.
    if (!texts.author2.empty())
        lines.push_back(texts.author2);
    lines.push_back(texts.encoded ? DecodeStoredText(VersionStoredNotice) : std::string(VersionRightsNotice));
    // `extra` comes after the notice.
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}
