#include "foundation/datafilecodec.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "foundation/atomicfile.h"
#include "core/clock.h"
#include "foundation/crc16.h"
#include "foundation/datafileio.h"
#include "foundation/datafilescramble.h"
#include "core/exceptions.h"
#include "foundation/filebytes.h"
#include "core/programend.h"
#include "foundation/randomgenerator.h"
#include "core/stream.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

using namespace datafilescramble;

const char* const DataFileKeyRegistryName = "selvin.thl";

namespace {

// Set while a scramble draws from the codec's random source, so that a reseed cannot cut into it.
std::atomic<bool> scrambling{false};
std::mutex random_lock;
TRandomGenerator& CodecRandom()
{
    static TRandomGenerator random(Clock().TickCount());
    return random;
}

// The key registry is itself a settings store; while a ".det" file is being loaded its own ".det"
// variant is left alone, so that a stray "selvin.det" cannot recurse.
thread_local int det_depth = 0;

struct DetDepth {
    DetDepth() { ++det_depth; }
    ~DetDepth() { --det_depth; }
};

std::string Variant(const std::string& base, const char* extension)
{
    return ExtractFolder(base) + BareFileName(base) + extension;
}

void LinesFromBytes(const std::string& bytes, tstringlistex& lines)
{
    try {
        TMemoryStream stream(bytes);
        lines.LoadFromStream(stream);
    } catch (const Exception&) {
        lines.Clear();
    }
    StripSakuraHeader(lines);
}

std::string TextOf(const tstringlistex& lines)
{
    TMemoryStream stream;
    lines.SaveToStream(stream);
    return stream.Bytes();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    if (DataFileReadOnly(path) || !WriteFileAtomic(path, bytes))
        throw EInOutError("cannot write " + path);
}

void WriteKeepingDate(const std::string& path, const std::string& bytes, int32_t date)
{
    WriteBytes(path, bytes);
    SetDataFileDate(path, date);
}

std::string RegistryEntry(const std::string& path, const std::string& scrambled_bytes)
{
    return LowerText(ExtractFileName(path)) + Crc16Text(scrambled_bytes);
}

// Scrambles `plain` with a fresh key and number and writes it over `path` with `date`. The new key
// is entered and saved in the registry before the file changes, and the entry of the old bytes
// (`old_entry`) is dropped only after the new file is in place: whatever step fails, the file on
// disk and some registry entry still agree.
void WriteDetForm(tprofiler& registry, const std::string& path, const std::string& plain,
                  const std::string& old_entry, int32_t date)
{
    std::string bytes, entry, key;
    int32_t number = 0;
    for (uint32_t attempt = 0;; ++attempt) {
        scrambling = true;
        {
            std::lock_guard<std::mutex> hold(random_lock);
            number = static_cast<int32_t>(CodecRandom().Next(2147483647u));
        }
        key = CheckedMd5Text(std::to_string(Clock().TickCount() + attempt));
        bytes = plain;
        XorWithKey(bytes, key + FirstKeyWord);
        RandomMix(bytes, number, key);
        scrambling = false;
        entry = RegistryEntry(path, bytes);
        // A new entry equal to the old one would overwrite the only key of the bytes on disk, and
        // one already in the registry the key of another file of the same name (in another folder).
        if (entry != old_entry && !registry.KeyExists(entry))
            break;
        if (attempt == 64)
            throw ProgramEnd("cannot re-key " + path);
    }
    if (DataFileReadOnly(path))
        throw ProgramEnd("cannot write " + path);
    registry.WriteString(entry, std::to_string(number) + "\x01" + key);
    registry.Flush();
    if (!WriteFileAtomic(path, bytes))
        throw ProgramEnd("cannot write " + path);
    SetDataFileDate(path, date);
    if (!old_entry.empty()) {
        registry.DeleteKey(old_entry);
        registry.Flush();
    }
}

// Reads a ".det" file with its registry key and writes it back under a new one. The file and the
// registry are read and changed under the registry's lock, so that two programs loading ".det"
// files at once cannot drop each other's entries. A file without an entry is read with the
// default key but left as it is: its key may be in another registry (the program started from
// another folder), and a rewrite would lose it for good. So is a file read when the lock could
// not be had.
bool LoadDetFile(const std::string& path, tstringlistex& lines)
{
    DetDepth depth;
    try {
        DataFileRegistryLock lock(DataFileKeyRegistryName);
        const std::string disk = ReadDataFileBytes(path);
        const int32_t date = DataFileDate(path);
        tprofiler registry(DataFileKeyRegistryName, true);
        const std::string old_entry = RegistryEntry(path, disk);
        const bool known = registry.KeyExists(old_entry);
        const std::string value =
            registry.ReadString(old_entry, std::to_string(disk.size()) + "\x01" + SecondKeyWord);
        int32_t number = 1;
        if (!ParseIntegerText(NthControlAField(value, 0), number))
            number = 1;
        const std::string key = NthControlAField(value, 1);

        std::string plain = disk;
        RandomMix(plain, number, key);
        XorWithKey(plain, key + FirstKeyWord);
        LinesFromBytes(plain, lines);
        if (!known || !lock.Locked())
            return false;
        WriteDetForm(registry, path, plain, old_entry, date);
        return true;
    } catch (const Exception& e) {
        throw ProgramEnd(e.what());
    }
}

// Converts a legacy file into the ".dft" form beside it, keeping its date. The legacy file itself
// is removed only later, once the ".dft" has been read back.
void ConvertLegacy(const std::string& path, uint32_t factor, const std::string& dft)
{
    const int32_t date = DataFileDate(path);
    std::string bytes = ReadDataFileBytes(path);
    LegacyScramble(bytes, factor);
    tstringlistex lines;
    LinesFromBytes(bytes, lines);
    SaveDataFileKeepDate(lines, dft, date);
}

}  // namespace

std::string ReadDataFileBytes(const std::string& path)
{
    std::string bytes;
    if (ReadFileBytes(path, bytes) != FileRead::ok)
        throw EInOutError("cannot read " + path);
    return bytes;
}

void StripSakuraHeader(tstringlistex& lines)
{
    if (lines.Count() > 0 && lines[0] == "[SAKURA]")
        lines.Delete(0);
}

void RandomizeUnlessScrambling()
{
    if (scrambling)
        return;
    std::lock_guard<std::mutex> hold(random_lock);
    CodecRandom().Randomize();
}

std::string LoadDataFile(tstringlistex& lines, const std::string& base)
{
    // A legacy file is converted and the search starts again; the second round finds the ".dft".
    for (int round = 0; round < 3; ++round) {
        lines.Clear();
        for (const char* plain : {".txt", ".aix"}) {
            const std::string path = Variant(base, plain);
            if (DataFileExists(path)) {
                lines.LoadFromFile(path);
                StripSakuraHeader(lines);
                return path;
            }
        }
        const std::string txx = Variant(base, ".txx");
        if (DataFileExists(txx)) {
            const int32_t date = DataFileDate(txx);
            lines.LoadFromFile(txx);
            SaveDataFileKeepDate(lines, Variant(base, ".dft"), date);
            StripSakuraHeader(lines);
            return txx;
        }
        const std::string thl = Variant(base, ".thl");
        if (DataFileExists(thl)) {
            std::string bytes = ReadDataFileBytes(thl);
            XorWithKey(bytes, ThlKeyFor(thl));
            LinesFromBytes(bytes, lines);
            DeleteDataFile(Variant(base, ".tbl"));
            StripSakuraHeader(lines);
            return thl;
        }
        const std::string det = Variant(base, ".det");
        if (det_depth == 0 && DataFileExists(det)) {
            // The older twins go only once the ".det" has been read and rewritten.
            if (LoadDetFile(det, lines))
                for (const char* twin : {".dat", ".ddt", ".dft"})
                    DeleteDataFile(Variant(base, twin));
            StripSakuraHeader(lines);
            return det;
        }
        const std::string dft = Variant(base, ".dft");
        if (DataFileExists(dft)) {
            std::string bytes = ReadDataFileBytes(dft);
            XorWithKey(bytes, DftKeyFor(dft));
            LinesFromBytes(bytes, lines);
            for (const char* twin : {".dat", ".ddt"})
                DeleteDataFile(Variant(base, twin));
            StripSakuraHeader(lines);
            return dft;
        }
        const std::string ddt = Variant(base, ".ddt");
        if (DataFileExists(ddt)) {
            ConvertLegacy(ddt, DdtFactor, dft);
            continue;
        }
        const std::string dat = Variant(base, ".dat");
        if (DataFileExists(dat)) {
            ConvertLegacy(dat, DatFactor, dft);
            continue;
        }
        lines.LoadFromFile(base);  // a missing file gives no lines
        StripSakuraHeader(lines);
        return base;
    }
    throw EInOutError("cannot convert " + base);
}

void SaveDataFile(const tstringlistex& lines, const std::string& path)
{
    const std::string ext = ExtractFileExt(path);
    std::string bytes = TextOf(lines);
    const int32_t date = DataFileDate(path);
    if (ext == ".det") {
        DetDepth depth;
        try {
            DataFileRegistryLock lock(DataFileKeyRegistryName);
            if (!lock.Locked())
                throw EInOutError("cannot write " + path + " (" + DataFileKeyRegistryName + " is busy)");
            tprofiler registry(DataFileKeyRegistryName, true);
            const bool exists = DataFileExists(path);
            const std::string old_entry = exists ? RegistryEntry(path, ReadDataFileBytes(path)) : std::string();
            // A file whose key this registry does not hold was read with the default key. Its key
            // may be in the registry of another folder (the program started from there), and the
            // lines read here are then garbage: written over, the settings would be lost for
            // every folder. It stays as it is.
            if (exists && !registry.KeyExists(old_entry))
                throw EInOutError("cannot write " + path + ": its key is not in this folder's " +
                                  DataFileKeyRegistryName);
            WriteDetForm(registry, path, bytes, old_entry, date);
        } catch (const Exception& e) {
            throw ProgramEnd(e.what());
        }
        return;
    }
    if (ext == ".thl")
        XorWithKey(bytes, ThlKeyFor(path));
    else if (ext == ".dft")
        XorWithKey(bytes, DftKeyFor(path));
    WriteKeepingDate(path, bytes, date);
}

bool DetFileKeyed(const std::string& path)
{
    if (ExtractFileExt(path) != ".det" || !DataFileExists(path))
        return true;
    DetDepth depth;
    try {
        DataFileRegistryLock lock(DataFileKeyRegistryName);
        if (!lock.Locked())
            return true;
        tprofiler registry(DataFileKeyRegistryName, true);
        return registry.KeyExists(RegistryEntry(path, ReadDataFileBytes(path)));
    } catch (const Exception&) {
        return true;  // the save finds the fault again and reports it
    }
}

void SaveDataFileKeepDate(const tstringlistex& lines, const std::string& path, int32_t date)
{
    SaveDataFile(lines, path);
    SetDataFileDate(path, date);
}
