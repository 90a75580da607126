/*
 * Loads the chain of translator modules listed under "makoto" in alias.txt, from the shell folder
 * when the first listed module lives there, else from the master folder. Translate feeds the
 * script through each module's execute in list order, each output being the next input, and a
 * fault anywhere gives ErrorScript. The destructor calls each module's unload before freeing it.
 */
#include "host/modules/ttranslator.h"

#include "foundation/filehelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/tstringlistex.h"
#include "host/modules/ghostfiles.h"
#include "host/modules/modulecall.h"
#include "host/modules/modulesite.h"

// "\t\0" + the words "translator internal error" in parentheses + "\e".
const char* const ttranslator::ErrorScript =
    "\\t\\0\x81\x69\x83\x67\x83\x89\x83\x93\x83\x58\x83\x8c\x81\x5b\x83\x5e\x93\xe0\x95\x94\x83\x47\x83\x89\x81\x5b"
    "\x81\x6a\\e";

namespace {

std::vector<std::string> NamesInAlias(const std::string& folder)
{
    std::vector<std::string> names;
    if (!IsExistingFile(folder + "alias.txt"))
        return names;
    tstringlistex list;
    SplitByChar(FolderSettingValue(folder, "alias.txt", "makoto", ""), ',', list);
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list[i]);
    return names;
}

bool ModuleExists(const std::string& folder, const std::string& name, std::string& path)
{
    return ModuleFileInFolder(folder, name, path) && IsExistingFile(path);
}

}  // namespace

std::vector<std::string> MakotoList(const std::string& shell_dir, const std::string& master_dir)
{
    // The shell folder's list wins when it has names; otherwise the master folder's, then
    // "makoto.dll" alone, so the list always has a first name.
    std::vector<std::string> names = NamesInAlias(shell_dir);
    if (names.empty())
        names = NamesInAlias(master_dir);
    if (names.empty())
        names.push_back("makoto.dll");
    return names;
}

std::string ShioriName(const std::string& ghost_name, const std::string& master_dir, const std::string& program_folder)
{
    // A ghost name holding "shell" reads the master folder's alias.txt only when it exists, else
    // the program data folder's; other names read the master folder's, defaulting to "shiori.dll".
    if (ghost_name.find("shell") != std::string::npos) {
        if (IsExistingFile(master_dir + "alias.txt"))
            return FolderSettingValue(master_dir, "alias.txt", "shiori", "shiori.dll");
        return FolderSettingValue(program_folder + "data\\", "alias.txt", "shiori", "shiori.dll");
    }
    return FolderSettingValue(master_dir, "alias.txt", "shiori", "shiori.dll");
}

ttranslator::ttranslator(const std::string& shell_dir, const std::string& master_dir, ModuleHostSite& site)
    : site_(site)
{
    const std::vector<std::string> names = MakotoList(shell_dir, master_dir);
    std::string path;
    // Only the first name decides the folder; every name is then looked for there alone, and names
    // missing there or failing to load are skipped without a log line.
    const std::string folder = ModuleExists(shell_dir, names[0], path) ? shell_dir : master_dir;
    for (const std::string& name : names) {
        if (!ModuleExists(folder, name, path))
            continue;
        std::unique_ptr<ttranslatorelement> element(new ttranslatorelement);
        if (!element->library.Load(path))
            continue;
        element->execute = element->library.Bind<ModuleTextEntry>("execute", true);
        element->load = element->library.Bind<ModuleLoadEntry>("load", true);
        element->unload = element->library.Bind<ModuleUnloadEntry>("unload", true);
        // A module whose load faults still translates.
        if (element->load && !CallModuleLoad(element->load, folder))
            site_.DebugLine("makoto fault: load " + name);
        elements_.push_back(std::move(element));
    }
    active_ = !elements_.empty();
}

ttranslator::~ttranslator()
{
    for (auto& element : elements_) {
        if (element->unload && !CallModuleUnload(element->unload))
            site_.DebugLine("makoto fault: unload");
        element->library.Free();
    }
    elements_.clear();
}

std::string ttranslator::Translate(const std::string& script)
{
    if (!active_)
        return script;
    std::string text = script;
    for (auto& element : elements_) {
        std::string out;
        // A fault discards what earlier modules produced and returns the fixed error script.
        if (!CallModuleText(element->execute, text, out)) {
            site_.DebugLine("makoto fault: execute");
            return ErrorScript;
        }
        text = std::move(out);
    }
    return text;
}
