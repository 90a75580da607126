/*
 * Finds the headline-sensor plug-ins and runs one of them to turn a downloaded page into headline
 * lines. The constructor walks the program's plugin folder and builds a tplugin for each .dll
 * through ReadPlugin. For a plug-in with no host, it also gathers the lines of a data file into
 * mergedlines_; Sort then orders the list. Execute loads the library on each call and frees it
 * before it parses the answer, so no plug-in stays loaded between calls.
 */
#include "host/services/headlinesenser.h"

#include <algorithm>

#include "core/exceptions.h"
#include "foundation/datafilecodec.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "host/modules/modulecall.h"
#include "host/modules/modulelibrary.h"
#include "host/modules/modulesite.h"

namespace {

std::string WithoutTrailingSeparator(std::string folder)
{
    // Dropping the trailing backslash lets the folder's own name be taken as a file name for the
    // id.
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

std::unique_ptr<tplugin> ReadPlugin(const std::string& libraryfile)
{
    auto plugin = std::make_unique<tplugin>();
    tplugin& p = *plugin;
    p.folder = ExtractFolder(libraryfile);
    p.id = LowerText(ExtractFileName(WithoutTrailingSeparator(p.folder)));
    // Without descript.txt, only id, libraryname, resultextension and librarypath get values, so
    // host stays empty and the constructor treats the site as a data-file site.
    if (IsExistingFile(p.folder + "descript.txt")) {
        tprofiler descript(p.folder + "descript.txt");
        p.name = descript.ReadString("name", "");
        p.url = descript.ReadString("url", "");
        // A full url wins and host and path are split from it; otherwise "uri" is preferred over
        // "path", and a url is built only when host or path is present.
        if (!p.url.empty()) {
            p.host = UrlHost(p.url);
            p.path = UrlPath(p.url);
        } else {
            p.host = descript.ReadString("host", "");
            p.path = descript.ReadString("uri", "");
            if (p.path.empty())
                p.path = descript.ReadString("path", "");
            if (!(p.host + p.path).empty())
                p.url = "http://" + p.host + p.path;
        }
        p.openurl = descript.ReadString("openurl", p.url);
        p.referer = descript.ReadString("referer", "");
        p.libraryname = BareFileName(descript.ReadString("dllname", ""));
    }
    if (p.libraryname.empty())
        p.libraryname = p.id;
    // The result extension is whatever extension is left in the library name, and librarypath
    // keeps it before ".dll".
    p.resultextension = ExtractFileExt(p.libraryname);
    if (p.resultextension.empty())
        p.resultextension = ".html";
    p.librarypath = p.folder + p.libraryname + ".dll";
    return plugin;
}

}  // namespace

bool tplugin::Execute(const std::string& input, tstringlistex& lines) const
{
    lines.Clear();
    // Reset first, so that a missing library or entry point reports no fault; the field is
    // mutable, so this const method can still record it.
    faulted_ = false;
    if (!IsExistingFile(librarypath))
        return false;
    tmodulelibrary library;
    if (!library.Load(librarypath))
        return false;
    const auto execute = library.Bind<ModuleTextEntry>("execute", true);
    const auto load = library.Bind<ModuleLoadEntry>("load", true);
    const auto unload = library.Bind<ModuleUnloadEntry>("unload", true);
    if (!execute || !load || !unload)
        return false;

    // A fault in any of the three calls fails the analysis; unload is still asked for, so that a
    // plug-in that faulted while working can let go of what it holds before it is freed.
    std::string answer;
    bool ran = CallModuleLoad(load, folder);
    if (ran)
        ran = CallModuleText(execute, input, answer);
    if (!CallModuleUnload(unload))
        ran = false;
    library.Free();
    if (!ran) {
        faulted_ = true;
        AppendDebugLine(LogFolder(), "headline plug-in fault: " + librarypath);
        return false;
    }
    // No block (or an empty one): nothing was analysed.
    if (answer.empty())
        return false;
    // One headline per CR LF line; text after the last CR LF is dropped.
    const size_t end = answer.rfind("\r\n");
    // For example, "a\r\nb\r\nc" gives "a" and "b"; an answer with no CR LF at all returns true
    // with no lines.
    if (end != std::string::npos)
        CrlfTextToList(answer.substr(0, end + 2), lines);
    return true;
}

int CompareSensorNames(const tplugin& first, const tplugin& second)
{
    // An empty name counts as byte 0, so nameless sites sort first.
    const int a = first.name.empty() ? 0 : static_cast<unsigned char>(first.name[0]);
    const int b = second.name.empty() ? 0 : static_cast<unsigned char>(second.name[0]);
    return a - b;
}

theadlinesenser::theadlinesenser(const std::string& programfolder)
{
    tstringlistex files;
    ListFilesRecursive(programfolder + "plugin", files);
    for (int32_t i = 0; i < files.Count(); ++i) {
        // The extension test ignores case, so ".DLL" also counts.
        if (LowerText(ExtractFileExt(files[i])) != ".dll")
            continue;
        std::unique_ptr<tplugin> plugin = ReadPlugin(files[i]);
        if (plugin->host.empty()) {
            // A site read from a data file beside the library. A data file that cannot be read
            // is skipped: the other sites still load.
            try {
                tstringlistex data;
                const std::string read = LoadDataFile(data, files[i]);
                // The lines are merged only when the path that was read differs from the library
                // file's own path.
                if (read != files[i])
                    for (int32_t l = 0; l < data.Count(); ++l)
                        mergedlines_.Add(data[l]);
            } catch (const EInOutError&) {
            }
        }
        // Every .dll found is kept, including one whose data file failed to read.
        plugins_.push_back(std::move(plugin));
    }
}

void theadlinesenser::Sort()
{
    // stable_sort keeps sites with the same first byte in the order the file listing gave them.
    std::stable_sort(plugins_.begin(), plugins_.end(),
                     [](const std::unique_ptr<tplugin>& a, const std::unique_ptr<tplugin>& b) {
                         return CompareSensorNames(*a, *b) < 0;
                     });
}
