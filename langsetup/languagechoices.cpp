#include "langsetup/languagechoices.h"

#include <exception>

#include "foundation/datafilecodec.h"
#include "foundation/datafilescramble.h"
#include "foundation/filebytes.h"
#include "foundation/leadbyte.h"
#include "core/stream.h"
#include "foundation/textcodes.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

const char* const LanguageFileNameKey = "languagefilename";
const char* const DefaultLanguageFile = "japan.lcl";

namespace {

const char* const DisplayNameKey = "name";

unsigned char LowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The lines of one language file, read without touching it or any twin: plain files as they are,
// the scrambled forms decoded in memory by the file's own extension.
void ReadLanguageLines(const std::string& path, tstringlistex& lines)
{
    using namespace datafilescramble;
    const std::string ext = LowerText(ExtractFileExt(path));
    if (ext != ".thl" && ext != ".dft" && ext != ".det" && ext != ".ddt" && ext != ".dat") {
        lines.LoadFromFile(path);
        StripSakuraHeader(lines);
        return;
    }
    std::string bytes;
    if (ReadFileBytes(path, bytes) != FileRead::ok)
        return;
    if (ext == ".thl") {
        XorWithKey(bytes, ThlKeyFor(path));
    } else if (ext == ".dft") {
        XorWithKey(bytes, DftKeyFor(path));
    } else if (ext == ".ddt" || ext == ".dat") {
        LegacyScramble(bytes, ext == ".ddt" ? DdtFactor : DatFactor);
    } else {
        // A ".det" file's own key sits in the key registry, and a load that uses it re-keys the
        // file; read-only, it is read with the key of a file the registry does not know.
        RandomMix(bytes, static_cast<int32_t>(bytes.size()), SecondKeyWord);
        XorWithKey(bytes, SecondKeyWord + FirstKeyWord);
    }
    TMemoryStream stream(bytes);
    lines.LoadFromStream(stream);
    // The scrambled forms may carry the header twice.
    StripSakuraHeader(lines);
    StripSakuraHeader(lines);
}

// The settings-store rule: the first line that, with a separator appended, begins with the key
// and a separator; the bytes after its first separator (the whole line when it has none).
bool FindKeyValue(const tstringlistex& lines, const std::string& key, std::string& value)
{
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        if (line.size() < key.size() || line.compare(0, key.size(), key) != 0)
            continue;
        if (line.size() == key.size()) {
            value = line;
            return true;
        }
        if (line[key.size()] == ',') {
            value = line.substr(key.size() + 1);
            return true;
        }
    }
    return false;
}

}  // namespace

int CompareNamesOrdinal(const std::string& a, const std::string& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = static_cast<unsigned char>(a[i]);
        const int y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x - y;
    }
    if (a.size() == b.size())
        return 0;
    // The shorter text has a zero byte where the longer one goes on.
    return a.size() < b.size() ? -static_cast<unsigned char>(b[n]) : static_cast<unsigned char>(a[n]);
}

bool SameFileNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (IsLeadByte(x) && i + 1 < a.size()) {
            // Both bytes of a double-byte character as they stand.
            if (x != y || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (LowerAscii(x) != LowerAscii(y))
            return false;
    }
    return true;
}

std::string LanguageDisplayName(const std::string& path)
{
    const std::string filename = ExtractFileName(path);
    std::string name;
    try {
        tstringlistex lines;
        ReadLanguageLines(path, lines);
        if (!FindKeyValue(lines, DisplayNameKey, name))
            return filename;
    } catch (const std::exception&) {
        // Unreadable, or no MD5 to make a key with: shown by its file name like a file without name.
        return filename;
    }
    // An empty item could not be told from the others or picked knowingly.
    return name.empty() ? filename : name;
}

tlanguagelist BuildLanguageList(const tstringlistex& paths)
{
    tstringlistex sorted(paths);
    sorted.SortByCompare(CompareNamesOrdinal);
    tlanguagelist list;
    for (int32_t i = 0; i < sorted.Count(); ++i) {
        const std::string filename = ExtractFileName(sorted[i]);
        const std::string shown = LanguageDisplayName(sorted[i]);
        list.filenames.Add(filename);
        list.displaynames.Add(shown);
        // A file name comes from the folder listing, in the system's code page.
        list.codepages.push_back(shown == filename ? 0u : LanguageTextCodePage(filename));
    }
    return list;
}

unsigned LanguageTextCodePage(const std::string& filename)
{
    const unsigned codepage = CodePageOfLocale(BareFileName(ExtractFileName(filename)));
    return codepage ? codepage : 932u;
}

tlanguagelist ReadLanguageFolder(const std::string& folder)
{
    tstringlistex paths;
    ListLanguageFolder(folder, paths);
    return BuildLanguageList(paths);
}

int32_t FindLanguageSelection(const tstringlistex& filenames, const std::string& current)
{
    for (int32_t i = 0; i < filenames.Count(); ++i)
        if (SameFileNameIgnoringCase(filenames[i], current))
            return i;
    return -1;
}

std::string ReadCurrentLanguage(const std::string& profilepath)
{
    try {
        // Opened as velmor's windows open it, so every stored form of the file is found.
        tprofiler store(profilepath, true);
        return store.ReadString(LanguageFileNameKey, DefaultLanguageFile);
    } catch (const std::exception&) {
        // The write reads the file again and reports what keeps it from being written.
        return DefaultLanguageFile;
    }
}

bool WriteLanguageChoice(const std::string& profilepath, const std::string& filename, std::string& error)
{
    try {
        tprofiler store(profilepath, true);
        store.WriteString(LanguageFileNameKey, filename);
        store.Flush();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        if (error.empty())
            error = "cannot write " + profilepath;
        return false;
    }
}
