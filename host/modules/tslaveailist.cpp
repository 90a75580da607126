/*
 * Makes one slave host per visible subfolder other than "master" whose descript.txt gives type
 * ghost, and sends a request to one picked by RandomBelow(Count()).
 */
#include "host/modules/tslaveailist.h"

#include "foundation/olvar.h"
#include "foundation/texthelpers.h"
#include "host/modules/ghostfiles.h"
#include "host/modules/tai.h"

tslaveailist::tslaveailist(const std::string& ghost_folder, const std::string& owner_name, ModuleHostSite& site)
{
    for (const std::string& folder : VisibleSubfolders(ghost_folder)) {
        // The trailing backslash is cut so the name is the folder's own; "Master\" is skipped too.
        const std::string name = LowerText(ExtractFileName(folder.substr(0, folder.size() - 1)));
        if (name == "master")
            continue;
        if (FolderSettingValue(folder, "descript.txt", "type", "") == "ghost")
            slaves_.emplace_back(new tai(folder, owner_name, site, true));
    }
}

tslaveailist::~tslaveailist() = default;

std::string tslaveailist::SlaveRequest(const std::string& text)
{
    if (slaves_.empty())
        return std::string();
    return slaves_[static_cast<size_t>(RandomBelow(Count()))]->SendRequest(text);
}
