// Headline sensing on the main window: the plug-in list, one site's download and analysis, the
// pages of ten headlines told to the ghost.
#include "net/httpdownloader.h"

#include <windows.h>

#include <shellapi.h>

#include "classlib/application.h"
#include "classlib/menu.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "foundation/atomicfile.h"
#include "foundation/filehelpers.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "host/mainform/_mainform.h"
#include "host/services/headlinesenser.h"
#include "host/mainform/ghostsite.h"
#include "host/services/headlinetext.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "net/sstpserver.h"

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

// ---- The plug-in list ----

void Tmainform::LoadHeadlineSensers()
{
    // The old list goes first; nothing of it is in use here (a sense works on its own copy).
    headlinesenser.reset();
    AddStatusLine("loading headlinesensor plugins.");
    const uint32_t start = Clock().MultimediaMs();
    headlinesenser = std::make_unique<theadlinesenser>(ProgramFolder());
    ReplaceStatusLine("loading headlinesensor plugins - " + std::to_string(Clock().MultimediaMs() - start) + " ms.");
    headlinesenser->Sort();
}

int Tmainform::HeadlineSensorCount() const
{
    return headlinesenser ? headlinesenser->Count() : 0;
}

const tplugin* Tmainform::HeadlineSensor(int site) const
{
    if (!headlinesenser || site < 0 || site >= headlinesenser->Count())
        return nullptr;
    return &(*headlinesenser)[site];
}

std::vector<theadlinesensoritem> Tmainform::HeadlineSensorList() const
{
    std::vector<theadlinesensoritem> sensors;
    for (int i = 0; i < HeadlineSensorCount(); ++i)
        sensors.push_back({HeadlineSensor(i)->name, HeadlineSensor(i)->folder});
    return sensors;
}

// ---- One site ----

std::string Tmainform::HeadlineFile(const tplugin& plugin) const
{
    return ProgramFolder() + "temp\\" + plugin.id + plugin.resultextension;
}

bool Tmainform::AnalyseHeadline(const tplugin& plugin, const std::string& file, tstringlistex& lines)
{
    lines.Clear();
    if (!IsExistingFile(file))
        return false;
    return plugin.Execute(file, lines);
}

bool Tmainform::AnalyseHeadline(int site, tstringlistex& lines)
{
    const tplugin* plugin = HeadlineSensor(site);
    if (!plugin) {
        lines.Clear();
        return false;
    }
    return AnalyseHeadline(*plugin, HeadlineFile(*plugin), lines);
}

void Tmainform::SenseHeadline(int site)
{
    // One network flow at a time: a second one would run inside the first one's wait and share
    // its downloader.
    if (player().networkbusy || HeadlineDownloadRunning())
        return;
    const tplugin* listed = HeadlineSensor(site);
    if (!listed)
        return;
    // A copy: a reload of the list during the download's wait must not pull it away.
    const tplugin plugin = *listed;
    auto ask = [this](const std::string& event, const std::vector<std::string>& references, const std::string& entry) {
        const std::string answer = AskEvent(event, references);
        if (!answer.empty()) {
            PlayScript(answer);
            return;
        }
        // The entry came with the last SSTP request: it plays as its sender's script.
        const std::string script = entry.empty() ? std::string() : FindSstpEntry(entry);
        if (!script.empty())
            PlaySentScript(script, SstpEntryOrigin());
    };

    UpdateWindows();
    ForceFolders(ProgramFolder() + "temp");
    headlinesite = plugin.id;
    player().SetNetworkBusy(true);
    ask("OnHeadlinesenseBegin", {plugin.name, plugin.url}, std::string());

    const std::string target = HeadlineFile(plugin);
    tstringlistex oldlines, newlines;
    if (IsExistingFile(target))
        AnalyseHeadline(plugin, target, oldlines);

    const bool downloaded = DownloadHeadline(plugin, target);
    bool shown = false;
    if (ProgramEnding()) {
        // The program is ending (the download's wait ends with the goodbye): no more events.
    } else if (!downloaded) {
        ask("OnHeadlinesenseFailure", {"can't download"},
            IsExistingFile(target) ? "#" + plugin.id + " failure download" : "#newssite failure download");
    } else {
        AnalyseHeadline(plugin, target, newlines);
        CollectWords(newlines);
        if (newlines.Count() == 0) {
            ask("OnHeadlinesenseFailure", {"can't analyze"}, "#headline analyzemiss");
        } else if (SameLines(oldlines, newlines)) {
            ask("OnHeadlinesenseComplete", {"no update"}, "#" + plugin.id + " noupdate");
        } else {
            BringToFrontQuietly();
            headlinestart = 0;
            shown = true;
            HeadlinePage(plugin.id, plugin.name, plugin.openurl, newlines, false, 0);
        }
    }
    // Without a page on show an empty choice id pages nothing.
    if (!shown)
        headlinesite.clear();
    if (timeouttimer)
        timeouttimer->SetEnabled(false);
    player().SetNetworkBusy(false);
}

void Tmainform::HeadlinePage(const std::string& id, const std::string& name, const std::string& url,
                             const tstringlistex& lines, bool /*flag*/, int first)
{
    const theadlinepage page = HeadlinePageRange(lines.Count(), first);
    if (page.lastpage)
        headlinesite.clear();
    else
        headlinesite = id;
    const std::string text = HeadlineText(lines, page, fastheadline);
    RaiseAndPlay("OnHeadlinesense.OnFind", {name, url, page.place, text});
}

bool Tmainform::NextHeadlinePage()
{
    if (headlinesite.empty() || !headlinesenser)
        return false;
    for (int i = 0; i < headlinesenser->Count(); ++i) {
        const tplugin& plugin = (*headlinesenser)[i];
        if (plugin.id != headlinesite)
            continue;
        const tplugin copy = plugin;
        headlinestart += 10;
        tstringlistex lines;
        AnalyseHeadline(copy, HeadlineFile(copy), lines);
        HeadlinePage(copy.id, copy.name, copy.openurl, lines, true, headlinestart);
        return true;
    }
    headlinesite.clear();
    return false;
}

void Tmainform::ShowHeadline(const std::string& site, bool next)
{
    if (!headlinesenser)
        return;
    // The site by its display name, else by its folder name.
    int found = -1;
    for (int i = 0; i < headlinesenser->Count() && found < 0; ++i)
        if ((*headlinesenser)[i].name == site)
            found = i;
    for (int i = 0; i < headlinesenser->Count() && found < 0; ++i)
        if ((*headlinesenser)[i].id == site)
            found = i;
    if (found < 0)
        return;
    const tplugin plugin = (*headlinesenser)[found];
    headlinestart = next ? headlinestart + 10 : 0;
    tstringlistex lines;
    AnalyseHeadline(plugin, HeadlineFile(plugin), lines);
    HeadlinePage(plugin.id, plugin.name, plugin.url, lines, true, headlinestart);
}

void Tmainform::SenseNextHeadline()
{
    if (HeadlineSensorCount() == 0 || !HeadlineMenuVisible() || player().networkbusy || HeadlineDownloadRunning())
        return;
    int next = newssitecounter + 1;
    if (next < 0 || next >= HeadlineSensorCount())
        next = 0;
    newssitecounter = next;
    SenseHeadline(next);
    RefreshHeadlineChecks();
}

void Tmainform::HeadlineSiteClick(const tghostmenuitem& item)
{
    SenseHeadlineSite(item.index, GetKeyState(VK_SHIFT) < 0);
}

void Tmainform::SenseHeadlineSite(int site, bool shift)
{
    const tplugin* plugin = HeadlineSensor(site);
    if (!plugin)
        return;
    if (shift) {
        // The ghost opens the page; the address cannot end the tag's bracket early.
        PlayScript("\\j[" + EscapeBracketArgument(plugin->openurl) + "]\\e");
        return;
    }
    if (player().networkbusy || HeadlineDownloadRunning())
        return;
    newssitecounter = site;
    SenseHeadline(site);
    RefreshHeadlineChecks();
}

bool Tmainform::DownloadHeadline(const tplugin& plugin, const std::string& target)
{
    if (!http)
        return false;
    SetHttpConnection();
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
    const bool fetched = HttpFetch() && !http->truncated;
    const bool placed = fetched && !ProgramEnding() && IsExistingFile(part) && RenameReplacing(part, target);
    if (IsExistingFile(part))
        DeleteFileA(part.c_str());
    http->targetfile.clear();
    http->finalfile.clear();
    return placed;
}

bool Tmainform::HeadlineDownloadRunning() const
{
    return http && (http->ClientExists() || http->state != thttpdownloader::idle);
}

bool Tmainform::HeadlineMenuVisible() const
{
    TMenuItem* root = popupmenu0_ ? popupmenu0_->Items().Find("headlinesenserootbutton") : nullptr;
    return root && root->Visible;
}

void Tmainform::RefreshHeadlineChecks()
{
    if (!popupmenu0_)
        return;
    if (TMenuItem* check = popupmenu0_->Items().Find("headlinesensercheckbutton")) {
        check->Click();
        return;
    }
    // Without the hidden item the marks are set here: the items named like the site last sensed.
    TMenuItem* root = popupmenu0_->Items().Find("headlinesenserootbutton");
    const tplugin* current = HeadlineSensor(newssitecounter);
    if (!root || !current)
        return;
    for (size_t i = 0; i < root->Count(); ++i)
        root->Item(i).Checked = root->Item(i).Caption == current->name;
}

void Tmainform::CollectWords(const tstringlistex& lines)
{
    if (!shiorihost_)
        return;
    // The module's matching words of each line, each word once in order of appearance; the
    // list keeps the last eight.
    tstringlistex found;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        tstringlistex words;
        CrlfTextToList(shiorihost_->MatchingWord(lines[i]), words);
        for (int32_t w = 0; w < words.Count(); ++w) {
            const std::string word = NthControlAField(words[w], 0);
            if (!word.empty() && found.IndexOf(word) < 0)
                found.Add(word);
        }
    }
    for (int32_t i = 0; i < found.Count(); ++i)
        recentwords.Add(found[i]);
    while (recentwords.Count() > 8)
        recentwords.Delete(0);
}
