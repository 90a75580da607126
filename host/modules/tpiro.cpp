/*
 * Loads the PIRO library, reads its version, binds the entries that version has and hands it a
 * three-line load text; any failure on the way frees the library and leaves loaded_ false. Release
 * frees the library and nulls each entry, and the three event methods call whatever entry is
 * bound.
 */
#include "host/modules/tpiro.h"

#include <cstdint>

#include "foundation/filehelpers.h"
#include "host/modules/modulecall.h"
#include "host/modules/modulesite.h"
#include "host/modules/shiorirequest.h"

namespace {

std::string HandleText(HWND window)
{
    // The handle's bits as a signed decimal number, one line of the load text.
    return std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(window)));
}

}  // namespace

tpiro::tpiro(const std::string& given_folder, HWND main_window, HWND second_window, ModuleHostSite& site)
    : site_(site)
{
    // A folder that does not exist counts as none. The library comes from the folder only when it
    // holds piro.dll, but the load text names the folder whenever it exists: a folder without
    // piro.dll gets the data folder's library, told about that folder.
    const std::string folder = FolderExists(given_folder) ? given_folder : std::string();
    const std::string data_folder = site_.ProgramFolder() + "data\\";
    const std::string library_folder =
        !folder.empty() && IsExistingFile(folder + "piro.dll") ? folder : data_folder;
    const std::string load_folder = folder.empty() ? data_folder : folder;

    if (!module_.Load(library_folder + "piro.dll"))
        return;
    loaded_ = true;

    getversion_ = module_.Bind<ModuleQueryEntry>("getversion", true);
    std::string version_text;
    // A missing or faulting getversion reads as version 0, and the library is released.
    if (!CallModuleQuery(getversion_, version_text))
        version_text = "PIRO/0.0";
    version_ = VersionNumber(version_text);
    if (version_ <= 0) {
        Release();
        return;
    }

    if (version_ > 9) {
        load_ = module_.Bind<ModuleLoadEntry>("load", true);
        unload_ = module_.Bind<ModuleUnloadEntry>("unload", true);
        onsecondchanged_ = module_.Bind<ModuleQueryEntry>("onsecondchanged", false);
        onminutechanged_ = module_.Bind<ModuleQueryEntry>("onminutechanged", false);
        onfiledrop_ = module_.Bind<ModuleTextEntry>("onfiledrop", false);
        getscript_ = module_.Bind<FARPROC>("getscript", false);
        getnews_ = module_.Bind<FARPROC>("getnews", false);
        override2_ = module_.Bind<FARPROC>("override2", false);
        onmouseclick_ = module_.Bind<FARPROC>("onmouseclick", false);
        onmousemove_ = module_.Bind<FARPROC>("onmousemove", false);
        onmousewheel_ = module_.Bind<FARPROC>("onmousewheel", false);
    }
    // Version 2.0 and later add request on top of the 1.0 entries.
    if (version_ > 19)
        request_ = module_.Bind<FARPROC>("request", true);

    const std::string load_text =
        load_folder + "\r\n" + HandleText(main_window) + "\r\n" + HandleText(second_window) + "\r\n";
    // Versions below 1.0 have no load entry bound: such a module is let go, as is one whose load
    // faults; unload is not called for either.
    if (!CallModuleLoad(load_, load_text)) {
        site_.DebugLine("piro: not loaded, version " + version_text);
        unload_ = nullptr;
        Release();
    }
}

tpiro::~tpiro()
{
    // unload runs only for a module still loaded, before Release frees it.
    if (loaded_ && unload_ && !CallModuleUnload(unload_))
        site_.DebugLine("piro fault: unload");
    Release();
}

void tpiro::Release()
{
    module_.Free();
    loaded_ = false;
    getversion_ = nullptr;
    load_ = nullptr;
    unload_ = nullptr;
    onsecondchanged_ = nullptr;
    onminutechanged_ = nullptr;
    onfiledrop_ = nullptr;
    getscript_ = getnews_ = override2_ = nullptr;
    onmouseclick_ = onmousemove_ = onmousewheel_ = nullptr;
    request_ = nullptr;
}

std::string tpiro::OnSecondChanged()
{
    std::string script;
    CallModuleQuery(onsecondchanged_, script);
    return script;
}

std::string tpiro::OnMinuteChanged()
{
    std::string script;
    CallModuleQuery(onminutechanged_, script);
    return script;
}

std::string tpiro::OnFileDrop(const std::string& path)
{
    std::string script;
    CallModuleText(onfiledrop_, path, script);
    return script;
}
