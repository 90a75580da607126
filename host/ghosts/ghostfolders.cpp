#include "host/ghosts/ghostfolders.h"

#include <windows.h>

#include <algorithm>

#include "core/programend.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

const char* const MasterShellDisplayName = "\x83\x7d\x83\x58\x83\x5e\x81\x5b";
const char* const DefaultUserName = "\x83\x86\x81\x5b\x83\x55\x82\xb3\x82\xf1";

namespace {

// Only ASCII A to Z are folded, so bytes of multibyte names stay as they are; it is used to match
// "ghost" and "shell" in any case.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string WithoutSlash(const std::string& folder)
{
    return DropTrailingBackslash(folder);
}

// The last name of a full path.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes keys into a description file; a file that cannot be written is left as it was, as a
// failed move is: the conversion goes on with the rest.
void WriteKeys(const std::string& path, std::initializer_list<std::pair<const char*, std::string>> keys)
{
    // Only ProgramEnd is swallowed; any other exception still reaches the caller.
    try {
        tprofiler profile(path);
        for (const auto& key : keys)
            profile.WriteString(key.first, key.second);
        profile.Flush();
    } catch (const ProgramEnd&) {
    }
}

// A plain byte comparison, so "B" sorts before "a" and the order does not depend on locale.
int ByteOrder(const std::string& a, const std::string& b)
{
    return a.compare(b);
}

bool HasSubfolder(const std::string& folder)
{
    tstringlistex list;
    // A missing folder gives false instead of being listed.
    if (!FolderExists(WithoutSlash(folder)))
        return false;
    ListSubdirectories(WithoutSlash(folder), list);
    return list.Count() > 0;
}

}  // namespace

tstringlistex ReadLinesOf(const std::string& path)
{
    tstringlistex lines;
    // A missing file or one that fails to load gives an empty list, never a partial one.
    if (IsExistingFile(path)) {
        try {
            lines.LoadFromFile(path);
        } catch (...) {
            lines.Clear();
        }
    }
    return lines;
}

void tghostdescription::Add(const std::string& path)
{
    const tstringlistex more = ReadLinesOf(path);
    // Lines are appended, so when two added files share a key, the earlier file's line wins in
    // Read.
    for (int32_t i = 0; i < more.Count(); ++i)
        lines_.Add(more[i]);
}

void tghostdescription::Add(const tghostdescription& other)
{
    for (int32_t i = 0; i < other.lines_.Count(); ++i)
        lines_.Add(other.lines_[i]);
}

bool tghostdescription::Has(const std::string& key) const
{
    for (int32_t i = 0; i < lines_.Count(); ++i) {
        const std::string& line = lines_[i];
        // The key must be followed directly by a comma: for "name,A", the key "name" matches but
        // "nam" does not, since line[3] is 'e'.
        if (line.size() > key.size() && line[key.size()] == ',' && line.compare(0, key.size(), key) == 0)
            return true;
    }
    return false;
}

std::string tghostdescription::Read(const std::string& key, const std::string& fallback) const
{
    for (int32_t i = 0; i < lines_.Count(); ++i) {
        const std::string& line = lines_[i];
        // The first matching line wins, and the value is everything after the key's comma, so
        // "name,A,B" reads "A,B".
        if (line.size() > key.size() && line[key.size()] == ',' && line.compare(0, key.size(), key) == 0)
            return line.substr(key.size() + 1);
    }
    return fallback;
}

int tghostdescription::Integer(const std::string& key, int fallback) const
{
    int32_t value = fallback;
    std::string text = Read(key, "");
    // Only trailing spaces and tabs are trimmed; a missing key reads "" and is handed to
    // ParseIntegerText as well.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (!ParseIntegerText(text, value))
        return fallback;
    return value;
}

bool NeedsLayoutConversion(const std::string& ghostdir)
{
    return FolderExists(WithoutSlash(ghostdir)) && !HasSubfolder(ghostdir + "shell\\");
}

std::string DefaultShellName(const std::string& ghostdir, const std::string& masterdir)
{
    // A shell\master folder wins over the master's descript key; with neither, the name is
    // "surface".
    if (FolderExists(ghostdir + "shell\\master"))
        return "master";
    tghostdescription master;
    master.Add(masterdir + "descript.txt");
    return master.Read("seriko.defaultsurfacedirectoryname", "surface");
}

std::string StartingShellName(const std::string& ghostdir, const std::string& masterdir)
{
    const std::string fallback = DefaultShellName(ghostdir, masterdir);
    tghostdescription profile;
    profile.Add(ghostdir + "profile.txt");
    // The stored lastshell wins over the default; an empty stored value becomes "master".
    std::string name = profile.Read("lastshell", fallback);
    if (name.empty())
        name = "master";
    // A stored name is one folder of "shell\", nothing else.
    if (!IsSafeNameComponent(name))
        name = IsSafeNameComponent(fallback) ? fallback : "surface";
    // Existence is checked last: "master" when that folder exists, else "surface", which is not
    // checked.
    if (!FolderExists(ghostdir + "shell\\" + name))
        name = FolderExists(ghostdir + "shell\\master") ? "master" : "surface";
    return name;
}

void ConvertOldLayout(const std::string& ghostdir)
{
    const std::string ghost = WithoutSlash(ghostdir);
    const std::string master = ghostdir + "ghost\\master\\";
    // The master folder is made first, so the moves below have a target.
    ForceFolders(WithoutSlash(master));

    // The master's files.
    tstringlistex files;
    ListFilesInFolder(ghost, files);
    // Sorted by bytes, so the files move in a fixed order.
    files.SortByCompare(ByteOrder);
    for (int32_t i = 0; i < files.Count(); ++i) {
        const std::string name = NameOf(files[i]);
        // surface.txt stays put because its lines are read below and it is deleted at the end.
        if (name == "surface.txt")
            continue;
        // A failed move is not checked; that file simply stays where it was.
        MoveFileA(files[i].c_str(), (master + name).c_str());
    }

    // Written after the moves, so a descript.txt moved from the ghost's top folder keeps its keys
    // and gains type.
    WriteKeys(master + "descript.txt", {{"type", "ghost"}});
    ForceFolders(ghostdir + "shell");

    tstringlistex lines = ReadLinesOf(ghostdir + "surface.txt");
    // Without surface.txt, one shell is listed: the master display name with the default surface
    // folder.
    if (!IsExistingFile(ghostdir + "surface.txt")) {
        tghostdescription description;
        description.Add(master + "descript.txt");
        lines.Clear();
        lines.Add(std::string(MasterShellDisplayName) + "," +
                  description.Read("seriko.defaultsurfacedirectoryname", "surface"));
    }
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        const size_t comma = line.find(',');
        const std::string display = line.substr(0, comma);
        // For the line "Main,surface0,x", display is "Main" and folder is "surface0"; fields after
        // the second are dropped.
        std::string folder = comma == std::string::npos ? std::string() : line.substr(comma + 1);
        const size_t next = folder.find(',');
        if (next != std::string::npos)
            folder.erase(next);
        // One plain name of a direct subfolder; never the two folders of the new layout.
        if (!IsSafeNameComponent(folder) || Lower(folder) == "ghost" || Lower(folder) == "shell" ||
            !FolderExists(ghostdir + folder))
            continue;
        const std::string shell = ghostdir + folder + "\\";
        // An existing shell descript gets the master's keys merged in; otherwise the master's file
        // is copied, and TRUE keeps any target already there.
        if (IsExistingFile(shell + "descript.txt")) {
            try {
                tprofiler description(shell + "descript.txt");
                description.MergeFile(master + "descript.txt");
                description.Flush();
            } catch (const ProgramEnd&) {
            }
        } else {
            CopyFileA((master + "descript.txt").c_str(), (shell + "descript.txt").c_str(), TRUE);
        }
        // Written after the merge or copy, so these two keys are set whatever came from the
        // master's file.
        WriteKeys(shell + "descript.txt", {{"name", display}, {"type", "shell"}});
        MoveFileA(WithoutSlash(shell).c_str(), (ghostdir + "shell\\" + folder).c_str());
    }

    // The rest of the master's folders.
    tstringlistex folders;
    ListVisibleSubdirectories(ghost, folders);
    folders.SortByCompare(ByteOrder);
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::string name = NameOf(folders[i]);
        const std::string lower = Lower(name);
        // The shells were moved by the loop above; ghost and shell themselves stay.
        if (lower == "ghost" || lower == "shell")
            continue;
        MoveFileA(folders[i].c_str(), (master + name).c_str());
    }

    // Deleted only after its lines have been used.
    DeleteFileA((ghostdir + "surface.txt").c_str());
    // Worked out after the moves, so a shell\master folder made above counts.
    WriteKeys(ghostdir + "profile.txt", {{"lastshell", DefaultShellName(ghostdir, master)}});
}
