#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundation/tstringlistex.h"

// The headline sensors: one plug-in library per news site, each in its own folder below the
// program folder's "plugin" with a "descript.txt" naming the site. The host downloads the page
// and hands the file to the plug-in, which answers the headlines as CR LF lines.
class tplugin {
public:
    std::string openurl;        // "openurl" of descript.txt; the URL when not given
    std::string id;             // the folder name, lower case; names the download file
    std::string host;
    std::string path;
    std::string url;
    std::string referer;
    std::string resultextension;  // of the download file; ".html" by default
    std::string librarypath;      // folder + library name + ".dll"
    std::string libraryname;      // "dllname" without folder and extension; the id by default
    std::string name;             // the display name
    std::string folder;           // the plug-in's folder, with its trailing "\"

    // Loads the library, hands it its folder, the input text (the page file's path) and takes
    // the lines it answers, then unloads and frees it. False, with no lines, when the library
    // is missing, lacks "load", "execute" or "unload" (each also looked up with a leading "_"),
    // answers nothing, or faults anywhere in the three calls (the host goes on).
    bool Execute(const std::string& input, tstringlistex& lines) const;
    // True when the last Execute ended on a fault inside the plug-in.
    bool Faulted() const { return faulted_; }

private:
    mutable bool faulted_ = false;
};

// The first byte of the first display name minus that of the second (unsigned): the sites are
// ordered by their first byte only.
int CompareSensorNames(const tplugin& first, const tplugin& second);

class theadlinesenser {
public:
    // Finds every ".dll" below `programfolder` + "plugin" (its trailing "\" given) and reads its
    // folder's "descript.txt".
    explicit theadlinesenser(const std::string& programfolder);

    int Count() const { return static_cast<int>(plugins_.size()); }
    const tplugin& operator[](int index) const { return *plugins_[static_cast<size_t>(index)]; }
    // Orders the list by CompareSensorNames (sites with the same first byte in no set order).
    void Sort();
    // The data-file lines of the plug-ins that name no host.
    const tstringlistex& MergedLines() const { return mergedlines_; }

private:
    std::vector<std::unique_ptr<tplugin>> plugins_;
    tstringlistex mergedlines_;
};
