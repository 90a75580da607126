#include "balloonscript/linkopen.h"

#include "foundation/leadbyte.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "balloonscript/scriptstage.h"

namespace {

bool Quoted(const std::string& s)
{
    return !s.empty() && s[0] == '"';
}

}  // namespace

tlinkopen PlanLinkOpen(const std::string& url, const std::string& browser)
{
    tlinkopen plan;
    if (url.empty())
        return plan;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F || c == '"')
            return plan;
    if (browser.empty()) {
        plan.kind = tlinkopen::shellopen;
        plan.file = url;
        return plan;
    }
    plan.kind = tlinkopen::run;
    plan.commandline = (Quoted(browser) ? browser : "\"" + browser + "\"") + " \"" + url + "\"";
    return plan;
}

std::string LastPathComponent(const std::string& path)
{
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c) && i + 1 < path.size()) {
            ++i;  // a trail byte is never a separator
            continue;
        }
        if (c == '/' || c == '\\' || c == ':')
            start = i + 1;
    }
    std::string name = path.substr(start);
    if (name.size() > 255) {
        size_t end = 0;
        while (end < name.size()) {
            const size_t width = IsLeadByte(static_cast<unsigned char>(name[end])) && end + 1 < name.size() ? 2 : 1;
            if (end + width > 255)
                break;
            end += width;
        }
        name.resize(end);
    }
    return name;
}

tlinkopen PlanFileOpen(const std::string& target, const std::string& master_folder)
{
    tlinkopen plan;
    const size_t blank = target.find(' ');
    const std::string file = target.substr(0, blank);
    const std::string name = LastPathComponent(file);
    std::string path;
    if (!IsSafeNameComponent(name) || !ResolveInsideRoot(master_folder, name, path))
        return plan;
    plan.kind = tlinkopen::shellopen;
    plan.file = path;
    if (blank != std::string::npos)
        plan.parameters = target.substr(blank + 1);
    return plan;
}

bool IsScriptLink(const std::string& target)
{
    return StartsWith(target, "http://") || StartsWith(target, "file://");
}

bool OpenScriptLink(tstagelinks& links, const std::string& target)
{
    if (StartsWith(target, "http://")) {
        links.OpenLink(target);
        return true;
    }
    if (StartsWith(target, "file://")) {
        links.OpenFile(target.substr(7));
        return true;
    }
    return false;
}
