#include "host/services/headlinesensing.h"

#include <windows.h>

#include "classlib/timer.h"
#include "core/clock.h"
#include "foundation/atomicfile.h"
#include "foundation/filehelpers.h"
#include "host/modules/shiorirequest.h"
#include "host/services/headlinesenser.h"
#include "host/services/headlinetext.h"
#include "host/services/httpfetch.h"
#include "host/services/servicesite.h"
#include "host/settings/mainformsettings.h"
#include "net/httpdownloader.h"

namespace {

// The bounds of one headline page's download: a page of a news site, never a large file.
constexpr int64_t HeadlinePageBodyLimit = int64_t(8) << 20;
constexpr uint32_t HeadlinePageDeadlineMs = 5 * 60 * 1000;

bool SameLines(const tstringlistex& a, const tstringlistex& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int32_t i = 0; i < a.Count(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

}  // namespace

theadlinesensing::theadlinesensing(tservicesite& site, theadlinesite& host, thttpfetch& fetch,
                                   tmainformsettings& settings, const std::string& programfolder)
    : site_(site), host_(host), fetch_(fetch), settings_(settings), programfolder_(programfolder)
{
}

theadlinesensing::~theadlinesensing() = default;

// ---- The plug-in list ----

void theadlinesensing::Load()
{
    // The old list goes first; nothing of it is in use here (a sense works on its own copy).
    sensers_.reset();
    host_.AddStatusLine("loading headlinesensor plugins.");
    const uint32_t start = Clock().MultimediaMs();
    sensers_ = std::make_unique<theadlinesenser>(programfolder_);
    host_.ReplaceStatusLine("loading headlinesensor plugins - " + std::to_string(Clock().MultimediaMs() - start) +
                            " ms.");
    sensers_->Sort();
}

void theadlinesensing::Unload()
{
    sensers_.reset();
}

int theadlinesensing::Count() const
{
    return sensers_ ? sensers_->Count() : 0;
}

const tplugin* theadlinesensing::Sensor(int site) const
{
    if (!sensers_ || site < 0 || site >= sensers_->Count())
        return nullptr;
    return &(*sensers_)[site];
}

std::vector<theadlinesensoritem> theadlinesensing::List() const
{
    std::vector<theadlinesensoritem> sensors;
    for (int i = 0; i < Count(); ++i)
        sensors.push_back({Sensor(i)->name, Sensor(i)->folder});
    return sensors;
}

// ---- One site ----

std::string theadlinesensing::PageFile(const tplugin& plugin) const
{
    return programfolder_ + "temp\\" + plugin.id + plugin.resultextension;
}

bool theadlinesensing::Analyse(const tplugin& plugin, const std::string& file, tstringlistex& lines)
{
    lines.Clear();
    if (!IsExistingFile(file))
        return false;
    return plugin.Execute(file, lines);
}

bool theadlinesensing::Analyse(int site, tstringlistex& lines)
{
    const tplugin* plugin = Sensor(site);
    if (!plugin) {
        lines.Clear();
        return false;
    }
    return Analyse(*plugin, PageFile(*plugin), lines);
}

void theadlinesensing::Sense(int site)
{
    // One network flow at a time: a second one would run inside the first one's wait and share
    // its downloader. None begins once the program is ending.
    if (site_.NetworkBusy() || DownloadRunning() || site_.Ending())
        return;
    const tplugin* listed = Sensor(site);
    if (!listed)
        return;
    // A copy: a reload of the list during the download's wait must not pull it away.
    const tplugin plugin = *listed;
    auto ask = [this](const std::string& event, const std::vector<std::string>& references, const std::string& entry) {
        teventrequest request(event);
        for (size_t i = 0; i < references.size(); ++i)
            request.Reference(static_cast<int>(i), references[i]);
        const std::string answer = site_.AskEvent(request);
        if (!answer.empty()) {
            site_.PlayScript(answer, tscriptorigin::ghost);
            return;
        }
        // The entry came with the last SSTP request: it plays as its sender's script.
        const std::string script = entry.empty() ? std::string() : host_.FindSstpEntry(entry);
        if (!script.empty())
            host_.PlayEntryScript(script);
    };

    host_.UpdateWindows();
    ForceFolders(programfolder_ + "temp");
    siteonshow = plugin.id;
    site_.TakeBusy();
    ask("OnHeadlinesenseBegin", {plugin.name, plugin.url}, std::string());

    const std::string target = PageFile(plugin);
    tstringlistex oldlines, newlines;
    if (IsExistingFile(target))
        Analyse(plugin, target, oldlines);

    const bool downloaded = Download(plugin, target);
    bool shown = false;
    if (site_.Ending()) {
        // The program is ending (the download's wait ends with the goodbye): no more events.
    } else if (!downloaded) {
        ask("OnHeadlinesenseFailure", {"can't download"},
            IsExistingFile(target) ? "#" + plugin.id + " failure download" : "#newssite failure download");
    } else {
        Analyse(plugin, target, newlines);
        host_.CollectWords(newlines);
        if (newlines.Count() == 0) {
            ask("OnHeadlinesenseFailure", {"can't analyze"}, "#headline analyzemiss");
        } else if (SameLines(oldlines, newlines)) {
            ask("OnHeadlinesenseComplete", {"no update"}, "#" + plugin.id + " noupdate");
        } else {
            host_.BringToFrontQuietly();
            firstline = 0;
            shown = true;
            ShowPage(plugin.id, plugin.name, plugin.openurl, newlines, false, 0);
        }
    }
    // Without a page on show an empty choice id pages nothing.
    if (!shown)
        siteonshow.clear();
    fetch_.timer().SetEnabled(false);
    site_.GiveBackBusy();
}

void theadlinesensing::ShowPage(const std::string& id, const std::string& name, const std::string& url,
                                const tstringlistex& lines, bool /*flag*/, int first)
{
    const theadlinepage page = HeadlinePageRange(lines.Count(), first);
    if (page.lastpage)
        siteonshow.clear();
    else
        siteonshow = id;
    const std::string text = HeadlineText(lines, page, settings_.fastheadline);
    site_.RaiseAndPlay("OnHeadlinesense.OnFind", {name, url, page.place, text});
}

bool theadlinesensing::NextPage()
{
    if (siteonshow.empty() || !sensers_)
        return false;
    for (int i = 0; i < sensers_->Count(); ++i) {
        const tplugin& plugin = (*sensers_)[i];
        if (plugin.id != siteonshow)
            continue;
        const tplugin copy = plugin;
        firstline += 10;
        tstringlistex lines;
        Analyse(copy, PageFile(copy), lines);
        ShowPage(copy.id, copy.name, copy.openurl, lines, true, firstline);
        return true;
    }
    siteonshow.clear();
    return false;
}

void theadlinesensing::Show(const std::string& site, bool next)
{
    if (!sensers_)
        return;
    // The site by its display name, else by its folder name.
    int found = -1;
    for (int i = 0; i < sensers_->Count() && found < 0; ++i)
        if ((*sensers_)[i].name == site)
            found = i;
    for (int i = 0; i < sensers_->Count() && found < 0; ++i)
        if ((*sensers_)[i].id == site)
            found = i;
    if (found < 0)
        return;
    const tplugin plugin = (*sensers_)[found];
    firstline = next ? firstline + 10 : 0;
    tstringlistex lines;
    Analyse(plugin, PageFile(plugin), lines);
    ShowPage(plugin.id, plugin.name, plugin.url, lines, true, firstline);
}

void theadlinesensing::SenseNext()
{
    if (Count() == 0 || !host_.HeadlineMenuVisible() || site_.NetworkBusy() || DownloadRunning())
        return;
    int next = settings_.newssitecounter + 1;
    if (next < 0 || next >= Count())
        next = 0;
    settings_.newssitecounter = next;
    Sense(next);
    host_.RefreshHeadlineChecks();
}

void theadlinesensing::SenseSite(int site, bool shift)
{
    const tplugin* plugin = Sensor(site);
    if (!plugin)
        return;
    if (shift) {
        // The ghost opens the page; the address cannot end the tag's bracket early.
        site_.PlayScript("\\j[" + EscapeBracketArgument(plugin->openurl) + "]\\e", tscriptorigin::ghost);
        return;
    }
    if (site_.NetworkBusy() || DownloadRunning())
        return;
    settings_.newssitecounter = site;
    Sense(site);
    host_.RefreshHeadlineChecks();
}

bool theadlinesensing::Download(const tplugin& plugin, const std::string& target)
{
    fetch_.Connect();
    thttpdownloader* http = &fetch_.downloader();
    http->host = plugin.host;
    http->path = plugin.path;
    http->referer = plugin.referer;
    // The page comes in beside the kept one and replaces it only once it is whole: the kept
    // page, which the next sense compares with, never holds a failed download's bytes.
    const std::string part = target + ".download";
    http->targetfile = part;
    http->finalfile = target;
    http->bodylimit = HeadlinePageBodyLimit;
    http->deadlinems = HeadlinePageDeadlineMs;
    const bool fetched = fetch_.Fetch() && !http->truncated;
    const bool placed = fetched && !site_.Ending() && IsExistingFile(part) && RenameReplacing(part, target);
    if (IsExistingFile(part))
        DeleteFileA(part.c_str());
    http->targetfile.clear();
    http->finalfile.clear();
    return placed;
}

bool theadlinesensing::DownloadRunning() const
{
    return fetch_.Busy();
}
