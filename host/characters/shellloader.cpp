// The shell loader: the current shell's surface files, their descriptions and animations, the
// aliases, the dress-up flags and the mask list, read into the surface store.
#include "host/characters/surfacehost.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "core/clamp.h"
#include "core/handles.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "core/messagebox.h"
#include "foundation/safepath.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

namespace {

// A read-only index over a settings file's lines: the value of the first line of each key, as
// ReadString finds it, in constant time. The loader asks a few thousand keys of every file.
class tkeyindex {
public:
    explicit tkeyindex(const tprofiler& profile)
    {
        const tstringlistex& lines = profile.Lines();
        values_.reserve(size_t(lines.Count()));
        for (int32_t i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines[i];
            const size_t comma = line.find(',');
            if (comma == std::string::npos)
                values_.emplace(line, line);
            else
                values_.emplace(line.substr(0, comma), line.substr(comma + 1));
        }
    }
    std::string Read(const std::string& key, const std::string& fallback) const
    {
        const auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }
    bool ReadBool(const std::string& key, bool fallback) const
    {
        int32_t n = 0;
        const auto it = values_.find(key);
        if (it == values_.end() || !WholeNumber(it->second, n))
            return fallback;
        return n != 0;
    }

private:
    std::unordered_map<std::string, std::string> values_;
};

// The key of the first line whose value is exactly the text (FindKeyByValue), indexed.
class tvalueindex {
public:
    explicit tvalueindex(const tprofiler& profile)
    {
        const tstringlistex& lines = profile.Lines();
        for (int32_t i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines[i];
            const size_t comma = line.find(',');
            if (comma != std::string::npos)
                keys_.emplace(line.substr(comma + 1), line.substr(0, comma));
        }
    }
    std::string Find(const std::string& value, const std::string& fallback) const
    {
        const auto it = keys_.find(value);
        return it == keys_.end() ? fallback : it->second;
    }

private:
    std::unordered_map<std::string, std::string> keys_;
};

std::string WithoutExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void ReadAliasBlock(tprofiler& aliases, const std::string& key, tsurfacestore& store, size_t first, int lines)
{
    if (!aliases.KeyExists(key))
        return;
    tstringlistex block;
    aliases.ReadBlock(block);
    for (int32_t i = 0; i < block.Count() && i < lines; ++i) {
        const std::string& line = block[i];
        if (line.empty())
            continue;
        tsurfacealias& alias = store.surfacealiases[first + size_t(i)];
        const size_t comma = line.find(',');
        std::string numbers = line;
        alias.name.clear();
        if (comma != std::string::npos) {
            alias.name = line.substr(0, comma);
            numbers = line.substr(comma + 1);
        }
        // One leading "[" and one trailing "]" are dropped by the split.
        SplitByChar(numbers, ',', alias.numbers);
    }
}

void SetAlias(tsurfacestore& store, size_t slot, const char* name, const char* number)
{
    store.surfacealiases[slot].name = name;
    store.surfacealiases[slot].numbers.Clear();
    store.surfacealiases[slot].numbers.Add(number);
}

// The surfaces ReloadShell loads at once: each character's first.
const int FirstSurfaces[] = {0, 10};

// A line of a shell's file as the log shows it: a downloaded shell may hold lines of any length.
std::string LoggedLine(const std::string& line)
{
    const size_t limit = 160;
    return line.size() <= limit ? line : line.substr(0, limit) + "... (" + std::to_string(line.size()) + " bytes)";
}

// A cache of another phase of the program is not trusted: the shell's region files go.
void DeleteRegionsOfOtherPhase(const tshellfolders& folders)
{
    tprofiler master(folders.master + "profile\\mainform.txt");
    if (master.ReadString("lastphase", tsurfacehost::PhaseValue) != tsurfacehost::PhaseValue) {
        tstringlistex files;
        ListFilesInFolder(folders.shell + "region", files);
        for (int32_t i = 0; i < files.Count(); ++i)
            DeleteFileA(files[i].c_str());
    }
}

// The dress-up groups each character wears: "profile\bind.txt" of the shell, else the defaults
// of its "descript.txt".
void ReadBindGroups(const std::string& shell, std::array<tcharacterstate, 2>& characters)
{
    tprofiler descript(shell + "descript.txt");
    tprofiler bind(shell + "profile\\bind.txt");
    const tkeyindex defaults(descript), worn(bind);
    for (int c = 0; c < 2; ++c) {
        const std::string side = c == 0 ? "sakura.bindgroup" : "kero.bindgroup";
        for (int n = 0; n < AnimationSlots; ++n) {
            const bool d = defaults.ReadBool(side + std::to_string(n) + ".default", false);
            characters[size_t(c)].bindgroups[size_t(n)] = worn.ReadBool(side + std::to_string(n) + ".valid", d);
        }
    }
}

// The aliases of both characters from `aliases`, then the fixed names of their first surfaces.
void ReadAliases(tprofiler& aliases, tsurfacestore& store)
{
    ReadAliasBlock(aliases, "sakura.surface.alias", store, 0, 117);
    static const char* const kFirst[][2] = {{"normal", "0"}, {"blush", "1"},  {"surprise", "2"},
                                            {"anxious", "3"}, {"bum", "4"},   {"smile", "5"},
                                            {"calm", "6"},   {"angry", "7"},  {"sneer", "8"},
                                            {"tukuri signboard", "20"},       {"sing", "25"}};
    for (size_t i = 0; i < 11; ++i)
        SetAlias(store, 127 - i, kFirst[i][0], kFirst[i][1]);
    ReadAliasBlock(aliases, "kero.surface.alias", store, AnimationSlots, 125);
    SetAlias(store, 255, "normal", "10");
    SetAlias(store, 254, "eyes", "11");
    SetAlias(store, 253, "sing", "19");
}

// Reads the surfaces of a shell folder into the store: for each surface file its description
// ("s.txt") and animations ("a.txt"); the pictures are loaded later, when shown.
class tshellreader {
public:
    tshellreader(const std::string& shell, tsurfacestore& store, tsurfacesite& site, tsurfaceloader& loader)
        : shell_(shell), store_(store), site_(site), loader_(loader)
    {
        // The shell folder's names, lower-cased, looked up instead of asking the file system for
        // each description: a name that is missing costs a scan of the whole folder on some systems.
        WIN32_FIND_DATAA entry;
        const tfindhandle find(FindFirstFileA((shell_ + "*").c_str(), &entry));
        if (find) {
            do {
                if (IsRegularFileEntry(entry))
                    present_.insert(LowerText(entry.cFileName));
            } while (FindNextFileA(find.get(), &entry));
        }
    }

    // The surface a file of the shell folder is, under the number its alias (or name) gives.
    void ReadSurfaceFile(const std::string& file, const tvalueindex& aliasvalues)
    {
        const std::string base = WithoutExtension(file);
        const std::string key = aliasvalues.Find(base, base);
        if (LowerText(key.substr(0, 7)) != "surface")
            return;
        int32_t number = -1;
        if (!WholeNumber(key.substr(7), number))
            number = -1;
        store_.surfacenumbers.Add(std::to_string(number));
        if (number < 0)
            return;
        if (number >= SurfaceCount) {
            // Told, and only this file is left out: the program goes on with the rest.
            ShowMessageBox("over 8191", "", MB_ICONINFORMATION);
            site_.DebugLine("surface file " + file + " skipped: over 8191");
            return;
        }
        auto made = std::make_unique<tsurface>(0, &loader_, tsurface::tdeferpicture{});
        tsurface& s = *made;
        s.number = static_cast<int16_t>(number);
        if (Exists(base + "s.txt"))
            ReadDescription(s, shell_ + base + "s.txt");
        if (Exists(base + "a.txt"))
            ReadAnimations(s, shell_ + base + "a.txt");
        s.imagepath = shell_ + base + ".png";
        s.hasimage = true;
        store_.surfaces[size_t(number)] = std::move(made);
    }

private:
    bool Exists(const std::string& name) const { return present_.count(LowerText(name)) != 0; }

    // The points, collision areas and balloon offsets of "s.txt".
    void ReadDescription(tsurface& s, const std::string& stxt)
    {
        // Read as it is: nothing in a shell folder is renamed or removed by reading it.
        const std::unique_ptr<tprofiler> profile = tprofiler::CreateWithSeparator(stxt, ",");
        const tkeyindex desc(*profile);
        auto point = [&](const char* name) {
            int32_t v = 0;
            return Clamp16(WholeNumber(desc.Read(name, "0"), v) ? v : 0);
        };
        s.kinokocenterx = point("point.kinoko.centerx");
        s.kinokocentery = point("point.kinoko.centery");
        s.centerx = point("point.centerx");
        s.centery = point("point.centery");
        auto collision = [&](const std::string& k, const std::string& line, tcollision& entry) {
            int32_t v[4] = {0, 0, 0, 0};
            bool bad = false;
            for (int i = 0; i < 4; ++i)
                if (!WholeNumber(CommaField(line, i), v[i])) {
                    v[i] = 0;
                    bad = true;
                }
            if (bad)
                site_.DebugLine(stxt + ": " + k + " has a field that is not a number: " + LoggedLine(line));
            entry.rect = RECT{v[0], v[1], v[2], v[3]};
        };
        for (int n = 0; n < CollisionCount; ++n) {
            const std::string k = "collision" + std::to_string(n);
            const std::string line = desc.Read(k, "0,0,0,0,");
            collision(k, line, s.collisions[size_t(n)]);
            s.collisions[size_t(n)].name = CommaField(line, 4);
        }
        static const char* const kOld[][2] = {{"collision.head", "Head"}, {"collision.face", "Face"},
                                              {"collision.bust", "Bust"}};
        for (size_t n = 0; n < 3; ++n) {
            if (!s.collisions[n].name.empty())
                continue;
            const std::string line = desc.Read(kOld[n][0], std::string("0,0,0,0,") + kOld[n][1]);
            collision(kOld[n][0], line, s.collisions[n]);
            s.collisions[n].name = kOld[n][1];
        }
        auto offset = [&](const char* name) {
            int32_t v = NoBalloonOffset;
            return WholeNumber(desc.Read(name, "2147483647"), v) ? v : NoBalloonOffset;
        };
        s.sakuraballoonx = offset("sakura.balloon.offsetx");
        s.sakuraballoony = offset("sakura.balloon.offsety");
        s.keroballoonx = offset("kero.balloon.offsetx");
        s.keroballoony = offset("kero.balloon.offsety");
    }

    // The animations of "a.txt" (or of the file of the shell's folder its "redirect" names); the
    // surfaces their steps lay over the picture join the mask list.
    void ReadAnimations(tsurface& s, const std::string& atxt)
    {
        std::unique_ptr<tprofiler> profile = tprofiler::CreateWithSeparator(atxt, ",");
        const std::string redirect = profile->ReadString("redirect", "");
        std::string target;
        std::string root = shell_;
        if (!root.empty() && root.back() == '\\')
            root.pop_back();
        if (!redirect.empty()) {
            // Only a file of the shell's own folder; anything else is ignored.
            if (ResolveInsideRoot(root, redirect, target) && IsExistingFile(target))
                profile = tprofiler::CreateWithSeparator(target, ",");
            else
                site_.DebugLine(atxt + ": redirect ignored: " + redirect);
        }
        const tkeyindex anim(*profile);
        for (int i = 0; i < AnimationSlots; ++i)
            ReadAnimation(s.animations[size_t(i)], anim, std::to_string(i));
    }

    // One animation, its keys beginning with `prefix` (its number).
    void ReadAnimation(tanimation& a, const tkeyindex& anim, const std::string& prefix)
    {
        a.running = false;
        a.charactermarks = 0;
        a.interval = intervalnone;
        a.patterns.Clear();
        a.exclusive = LowerText(anim.Read(prefix + "option", "")) == "exclusive";
        ParseInterval(LowerText(anim.Read(prefix + "interval", "")), a.interval, a.randomperiod, a.talkperiod);
        for (int32_t j = 0; j < 32767; ++j) {
            const std::string steptext = std::to_string(j);
            std::string step = anim.Read(prefix + "patturn" + steptext, "");
            if (step.empty())
                step = anim.Read(prefix + "pattern" + steptext, "");
            if (step.empty())
                break;
            const std::string surface = CommaField(step, 0);
            std::string method = CommaField(step, 2);
            if (method == "bind")
                method = "add";
            int32_t wait = 5;
            if (!WholeNumber(CommaField(step, 1), wait))
                wait = 5;
            a.patterns.Add(surface + "," + std::to_string(wait) + "," + method + "," + CommaField(step, 3) + "," +
                           CommaField(step, 4));
            if ((method == "overlay" || method == "overlayfast" || method == "add" || method == "reduce") &&
                surface != "-1")
                store_.masklist.Add(surface);
        }
        a.patterncount = static_cast<int16_t>(a.patterns.Count());
    }

    const std::string& shell_;
    tsurfacestore& store_;
    tsurfacesite& site_;
    tsurfaceloader& loader_;
    std::unordered_set<std::string> present_;
};

}  // namespace

void tsurfacehost::PrefetchFirstPictures(const tshellfolders& shellfolders)
{
    PrefetchPicturesFrom([shellfolders] {
        // The file of a surface is the one "alias.txt" names for it, else its own name; a name
        // guessed wrong is only a picture nobody takes.
        // Read as they stand: the loader's own reading, on its thread, tidies the files.
        const std::unique_ptr<tprofiler> aliases = tprofiler::CreateWithSeparator(shellfolders.master + "alias.txt", ",");
        aliases->PrependFile(shellfolders.shell + "alias.txt");
        const tkeyindex keys(*aliases);
        tpicturestoprefetch found;
        for (int n : FirstSurfaces) {
            const std::string key = "surface" + std::to_string(n);
            // The load reads only files listed in the shell folder: a name that would leave it
            // is nothing to decode.
            const std::string name = LowerText(keys.Read(key, key));
            if (!IsSafeNameComponent(name))
                continue;
            const std::string path = shellfolders.shell + name + ".png";
            if (IsExistingFile(path))
                found.pngfiles.push_back(path);
        }
        return found;
    });
}

std::string tsurfacehost::OverrideShellFolder() const
{
    const std::string master = folders.ghost + "shell\\master";
    return FolderExists(master) ? master : folders.ghost + "shell\\surface";
}

void tsurfacehost::ListSurfaceFiles(const std::string& folder, tstringlistex& list)
{
    list.Clear();
    for (const char* pattern : {"*.pn?", "*.d?p"}) {
        WIN32_FIND_DATAA entry;
        const tfindhandle find(FindFirstFileA((folder + "\\" + pattern).c_str(), &entry));
        if (!find)
            continue;
        do {
            if (IsRegularFileEntry(entry))
                list.Add(LowerText(entry.cFileName));
        } while (FindNextFileA(find.get(), &entry));
    }
}

void tsurfacehost::ReloadShell()
{
    const std::string& shell = folders.shell;
    site_.AddStatusLine("loading SHELL elements.");
    const DWORD started = GetTickCount();
    LARGE_INTEGER counter0{};
    QueryPerformanceCounter(&counter0);
    store.shellloaded = false;
    composer_.ForgetComposition(0);
    composer_.ForgetComposition(1);
    for (tpartsregion& kept : partsregions_)
        kept = tpartsregion{};
    composer_.ForgetLayers();
    DeleteRegionsOfOtherPhase(folders);

    store.surfacenumbers.Clear();
    tstringlistex files;
    {
        tprofiler descript(folders.master + "descript.txt");
        const bool override_shell = descript.ReadString("type", "shell") == "override shell";
        std::string listing = shell;
        if (!listing.empty() && listing.back() == '\\')
            listing.pop_back();
        ListSurfaceFiles(override_shell ? OverrideShellFolder() : listing, files);
    }
    ReadBindGroups(shell, characters);

    for (tcharacterstate& c : characters)
        c.overlays.fill(-1);
    store.masklist.Clear();
    for (tsurfacealias& alias : store.surfacealiases) {
        alias.name.clear();
        alias.numbers.Clear();
    }
    tprofiler aliases(folders.master + "alias.txt");
    aliases.PrependFile(shell + "alias.txt");
    ReadAliases(aliases, store);
    const tkeyindex aliaskeys(aliases);
    const tvalueindex aliasvalues(aliases);
    for (int n = 0; n < SurfaceCount; ++n) {
        const std::string key = "surface" + std::to_string(n);
        store.surfacefilenames[size_t(n)] = LowerText(aliaskeys.Read(key, key));
        store.surfaces[size_t(n)].reset();
    }

    tshellreader reader(shell, store, site_, *this);
    for (int32_t f = 0; f < files.Count(); ++f)
        reader.ReadSurfaceFile(files[f], aliasvalues);

    LARGE_INTEGER counter1{};
    QueryPerformanceCounter(&counter1);
    site_.DebugLine("reload surface/reload profiles: " + std::to_string(counter1.QuadPart - counter0.QuadPart));

    for (int n : FirstSurfaces) {
        if (!store.Get(n))
            store.surfaces[size_t(n)].reset(new tsurface(0, this));
        store.surfaces[size_t(n)]->number = static_cast<int16_t>(n);
        LoadSurfaceImage(n);
    }
    tsurface* first = store.Get(0);
    tsurface* second = store.Get(10);
    const double area = double(first->ImageWidth()) * first->ImageHeight() +
                        double(second->ImageWidth()) * second->ImageHeight();
    const int screen = site_.ScreenArea();
    store.desktopcoverage = screen > 0 ? area / screen * 100.0 : 0;

    site_.ReplaceStatusLine("loading SHELL elements - " + std::to_string(GetTickCount() - started) + " ms.");
    char line[160];
    std::snprintf(line, sizeof line, "[ %d surfaces / %d masks / use %2.2f%% of desktop area ]", int(files.Count()),
                  int(store.masklist.Count()), store.desktopcoverage);
    site_.AddStatusLine(line);
    store.shellloaded = true;
}
