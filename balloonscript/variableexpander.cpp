/*
 * Expands the "%" variables and "\&[name]" character entities of a balloon script, reading every
 * value from a tvariablesource. Backslash pairs and "\%" are first masked with control bytes so no
 * later step sees them. Then "%j[...]" entries are inserted under byte and lookup bounds, then the
 * fixed variables, the per-occurrence words and "%c" are replaced in that order, and entities
 * become "\_u[0x....]" tags. The masks are restored last, and text inserted by one step is
 * searched by the later ones.
 */
#include "balloonscript/variableexpander.h"

#include <cstdlib>
#include <cstring>

#include "foundation/leadbyte.h"
#include "foundation/texthelpers.h"
#include "foundation/timehelpers.h"

namespace {

struct Entity {
    const char* name;
    const char* hex;
};

// Latin-1 named character references and two names of the host's own.
const Entity kEntities[] = {
    {"Aacute", "00c1"}, {"aacute", "00e1"}, {"Acirc", "00c2"},  {"acirc", "00e2"},  {"AElig", "00c6"},
    {"aelig", "00e6"},  {"Agrave", "00c0"}, {"agrave", "00e0"}, {"Aring", "00c5"},  {"aring", "00e5"},
    {"Atilde", "00c3"}, {"atilde", "00e3"}, {"Auml", "00c4"},   {"auml", "00e4"},   {"Eacute", "00c9"},
    {"eacute", "00e9"}, {"Ecirc", "00ca"},  {"ecirc", "00ea"},  {"Egrave", "00c8"}, {"egrave", "00e8"},
    {"Euml", "00cb"},   {"euml", "00eb"},   {"Iacute", "00cd"}, {"iacute", "00ed"}, {"Icirc", "00ce"},
    {"icirc", "00ee"},  {"Igrave", "00cc"}, {"igrave", "00ec"}, {"Iuml", "00cf"},   {"iuml", "00ef"},
    {"Ntilde", "00d1"}, {"ntilde", "00f1"}, {"Oacute", "00d3"}, {"oacute", "00f3"}, {"Ocirc", "00d4"},
    {"ocirc", "00f4"},  {"Ograve", "00d2"}, {"ograve", "00f2"}, {"Oslash", "00d8"}, {"oslash", "00f8"},
    {"Otilde", "00d5"}, {"otilde", "00f5"}, {"Ouml", "00d6"},   {"ouml", "00f6"},   {"Uacute", "00da"},
    {"uacute", "00fa"}, {"Ucirc", "00db"},  {"ucirc", "00fb"},  {"Ugrave", "00d9"}, {"ugrave", "00f9"},
    {"Uuml", "00dc"},   {"uuml", "00fc"},   {"Yacute", "00dd"}, {"yacute", "00fd"}, {"yuml", "00ff"},
    {"acute", "00b4"},  {"uml", "00a8"},    {"iexcl", "00a1"},  {"iquest", "00bf"}, {"macr", "00af"},
    {"micro", "00b5"},  {"middot", "00b7"}, {"nbsp", "00a0"},   {"not", "00ac"},    {"para", "00b6"},
    {"plusmn", "00b1"}, {"reg", "00ae"},    {"sect", "00a7"},   {"shy", "00ad"},    {"sup1", "00b9"},
    {"sup2", "00b2"},   {"sup3", "00b3"},   {"THORN", "00de"},  {"thorn", "00fe"},  {"frac12", "00bd"},
    {"frac14", "00bc"}, {"frac34", "00be"}, {"laquo", "00ab"},  {"raquo", "00bb"},  {"ETH", "00d0"},
    {"eth", "00f0"},    {"brvbar", "00a6"}, {"Ccedil", "00c7"}, {"ccedil", "00e7"}, {"cedil", "00b8"},
    {"copy", "00a9"},   {"deg", "00b0"},    {"divide", "00f7"}, {"cent", "00a2"},   {"curren", "00a4"},
    {"pound", "00a3"},  {"&infin", "221e"}, {"&Sigma", "2211"},
};

// The first occurrence of `pattern` at or after `from`, walking whole double-byte characters.
size_t FindWhole(const std::string& text, const std::string& pattern, size_t from)
{
    for (size_t i = from; i < text.size();) {
        if (text.compare(i, pattern.size(), pattern) == 0)
            return i;
        // Stepping over whole characters means a pattern is never matched starting at the second
        // byte of a double-byte character.
        i += IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    return std::string::npos;
}

std::string WrongHour(tvariablesource& source, int hour)
{
    // One of the hours up to two away, never the hour itself. The draws are bounded so that a
    // random source stuck on one value cannot hang the expansion.
    int h = hour;
    // Example: for hour 0 the draws 0..4 give abs(-2..2), that is 2, 1, 0, 1 or 2, so only 1 or 2
    // can come out; the fallback below also gives hour + 1 = 1.
    for (int tries = 0; tries < 64 && h == hour; ++tries)
        h = std::abs(source.RandomBelow(5) + hour - 2);
    if (h == hour)
        h = hour + 1;
    return std::to_string(h);
}

std::string RandomAmount(tvariablesource& source)
{
    static const char* const units[] = {"msec", "\x8e\x9e\x8a\xd4", "\x94\x4e",
                                        "\x83\x57\x83\x53\x83\x8f\x83\x62\x83\x67"};
    const int n = source.RandomBelow(48);
    int u = source.RandomBelow(4);
    if (u < 0 || u > 3)
        u = 0;
    return std::to_string(n) + units[u];
}

}  // namespace

std::string ExpandVariables(const std::string& script, tvariablesource& source)
{
    // Backslash pairs are masked before "\%" so that "\\%username" reads as an escaped backslash
    // followed by a live variable; masking "\%" first would take the second backslash with the
    // "%".
    std::string s = ReplaceAll(script, "\\\\", "\x01\x01");
    s = ReplaceAll(s, "\\%", "\x02\x02");

    if (s.find('%') != std::string::npos) {
        const LocalTime now = source.Now();

        // Named SSTP entries; the search goes on behind each inserted script. Past either bound
        // (the bytes inserted, the references looked up) no entry is looked up or inserted any more.
        if (s.find("%j[") != std::string::npos) {
            std::string out;
            out.reserve(s.size());
            size_t from = 0;
            size_t lookups = 0;
            bool full = false;
            for (;;) {
                const size_t p = s.find("%j[", from);
                if (p == std::string::npos)
                    break;
                // Example: "%j[a]x" gives p = 0, close = 4 and key "a", and resumes at 5, keeping
                // "x"; with no "]" the key runs to the end and nothing follows it.
                const size_t close = s.find(']', p + 3);
                const size_t key_end = close == std::string::npos ? s.size() : close;
                out.append(s, from, p - from);
                // The short-circuit stops counting once full; from the 4097th reference on, each
                // reference is dropped without a lookup.
                if (!full && ++lookups > EntryLookupLimit)
                    full = true;
                if (!full) {
                    const std::string entry = source.FindSstpEntry(s.substr(p + 3, key_end - (p + 3)));
                    // An entry that would carry the output past the byte bound is not inserted,
                    // and from then on every later reference is dropped too, even one naming a
                    // short entry.
                    if (out.size() + entry.size() <= EntryExpansionLimit)
                        out += entry;
                    else
                        full = true;
                }
                from = close == std::string::npos ? s.size() : close + 1;
            }
            out.append(s, from, std::string::npos);
            s.swap(out);
        }

        // Every hook in this table is called on each expansion that holds any "%", whether or not
        // its variable occurs, so "%wronghour" and "%et" consume random draws even when absent.
        // Replacement runs in table order, so text an entry inserts is searched by the entries
        // after it.
        const std::pair<const char*, std::string> fixed[] = {
            {"%lastghostname", source.LastGhostName()},
            {"%lastobjectname", source.LastObjectName()},
            {"%ntpdiffsecond", std::to_string(std::abs(source.NtpDiffSecond()))},
            {"%screenwidth", std::to_string(source.ScreenWidth())},
            {"%screenheight", std::to_string(source.ScreenHeight())},
            {"%selfname", "\x03" + source.SakuraName()},
            {"%keroname", "\x03" + source.KeroName()},
            {"%username", source.UserName()},
            {"%wronghour", WrongHour(source, now.hour)},
            {"%month", std::to_string(now.month)},
            {"%day", std::to_string(now.day)},
            {"%hour", std::to_string(now.hour)},
            {"%minute", std::to_string(now.minute)},
            {"%second", std::to_string(now.second)},
            {"%exh", MsToElapsedTimeText(source.TickCount()).hours},
            {"%et", RandomAmount(source)},
        };
        for (const auto& v : fixed)
            s = ReplaceAll(s, v.first, v.second);

        // Words, each occurrence with a request of its own, in one pass: a word is never
        // searched again, so a word that holds its own variable cannot keep the loop going.
        static const std::pair<const char*, const char*> words[] = {
            {"%dms", "dms"}, {"%mc", "mc"}, {"%mh", "mh"}, {"%mp", "mp"}, {"%mt", "mt"},
            {"%me", "me"},   {"%ms", "ms"}, {"%mz", "mz"}, {"%m?", "m"},
        };
        for (const auto& w : words) {
            const std::string variable = w.first;
            // PosIgnoreCase giving 0 means no occurrence in any letter case, so the word costs no
            // request.
            if (PosIgnoreCase(variable, s) == 0)
                continue;
            std::string out;
            out.reserve(s.size());
            size_t from = 0;
            for (;;) {
                // Only exact-case matches are replaced, and each one asks the source for a word of
                // its own, so two "%mc" may get different words.
                const size_t p = FindWhole(s, variable, from);
                if (p == std::string::npos)
                    break;
                out.append(s, from, p - from);
                out += source.Word(w.second);
                from = p + variable.size();
            }
            // An occurrence in other letter case still costs its request, but stays.
            if (PosIgnoreCase(variable, s.substr(from)) != 0)
                source.Word(w.second);
            out.append(s, from, std::string::npos);
            s.swap(out);
        }

        s = ReplaceAll(s, "%c", source.UserName());
    }

    // Entities are turned into tags while backslash pairs are still masked, so "\\&[auml]" stays
    // an escaped backslash followed by plain text, while "\&[auml]" becomes "\_u[0x00e4]".
    if (s.find("\\&[") != std::string::npos) {
        for (const Entity& e : kEntities)
            s = ReplaceAll(s, std::string("\\&[") + e.name + "]", std::string("\\_u[0x") + e.hex + "]");
    }

    s = ReplaceAll(s, "\x02\x02", "\\%");
    return ReplaceAll(s, "\x01\x01", "\\\\");
}
