#pragma once
// Headline sensing: the plug-in list, one site's download and analysis, the pages of ten headlines
// told to the ghost. It runs as a network flow of the host (through the service site: one flow at
// a time, the ghost's events, the program's end) and downloads through the shared HTTP download;
// the little more it needs of the host comes through its own site.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class thttpfetch;
class theadlinesenser;
class tmainformsettings;
class tplugin;
class tservicesite;
class tstringlistex;

// A headline sensor as the headline menu lists it: its name and its folder (with its "\").
struct theadlinesensoritem {
    std::string name, folder;
};

// What the headline sensing needs of the host besides the service site. The main window's real
// site gives each; tests stand in through their own.
class theadlinesite {
public:
    virtual ~theadlinesite() = default;
    // The status overlay: a line added, the last line replaced.
    virtual void AddStatusLine(const std::string& text) = 0;
    virtual void ReplaceStatusLine(const std::string& text) = 0;
    // Repaints the characters' and balloons' windows.
    virtual void UpdateWindows() = 0;
    // The host's windows come to the front without taking the focus (new headlines show).
    virtual void BringToFrontQuietly() = 0;
    // The script of a named "Entry" of the SSTP request in hand, empty when none; played as its
    // sender's script.
    virtual std::string FindSstpEntry(const std::string& name) = 0;
    virtual void PlayEntryScript(const std::string& script) = 0;
    // The recent words of the headlines.
    virtual void CollectWords(const tstringlistex& lines) = 0;
    // The headline menu is shown (its sites are sensed in turn only then).
    virtual bool HeadlineMenuVisible() = 0;
    // The headline menu's check marks set again, on the site sensed last.
    virtual void RefreshHeadlineChecks() = 0;
};

class theadlinesensing {
public:
    // The plug-ins are found below `programfolder` (with its "\"), whose "temp\" keeps each site's
    // last page. "newssitecounter" (the site sensed last) and "fastheadline" are the settings'.
    theadlinesensing(tservicesite& site, theadlinesite& host, thttpfetch& fetch, tmainformsettings& settings,
                     const std::string& programfolder);
    ~theadlinesensing();
    theadlinesensing(const theadlinesensing&) = delete;
    theadlinesensing& operator=(const theadlinesensing&) = delete;

    // Frees the plug-in list and builds it again, timed on the status overlay, sorted by name.
    void Load();
    // Frees the plug-in list (the window ends).
    void Unload();
    int Count() const;
    // The loaded headline sensors in list order, as the headline menu lists them.
    std::vector<theadlinesensoritem> List() const;
    // The site of that index, nullptr when there is none.
    const tplugin* Sensor(int site) const;
    // "temp\" + id + result extension below the program folder: the last page downloaded.
    std::string PageFile(const tplugin& plugin) const;
    // The plug-in's headlines of the file (of the site's download file); false without any.
    bool Analyse(const tplugin& plugin, const std::string& file, tstringlistex& lines);
    bool Analyse(int site, tstringlistex& lines);
    // Downloads the site's page, analyses it and tells the ghost: the first page of headlines,
    // "no update", "can't download" or "can't analyze". Refused while a network flow runs.
    void Sense(int site);
    // One page of ten headlines ("OnHeadlinesense.OnFind"); the flag is not used.
    void ShowPage(const std::string& id, const std::string& name, const std::string& url, const tstringlistex& lines,
                  bool flag, int first);
    // A choice with an empty id: the next page of the site on show; false when none is shown.
    bool NextPage();
    // "\3[site]" and "\3[site,next]": a page of the site of that name.
    void Show(const std::string& site, bool next);
    // The next site after the one sensed last, when the headline menu is shown (F11, the clock).
    void SenseNext();
    // A headline site's menu item: with Shift the ghost opens the site's page, else it is sensed.
    void SenseSite(int site, bool shift);

    // The id of the site whose headlines are on show (empty once its last page was shown) and
    // the first line of the page shown.
    std::string siteonshow;
    int32_t firstline = 0;

private:
    // The download of the site's page into the file (kept whole unless the download succeeds).
    bool Download(const tplugin& plugin, const std::string& target);
    // A download or its connection is under way.
    bool DownloadRunning() const;

    tservicesite& site_;
    theadlinesite& host_;
    thttpfetch& fetch_;
    tmainformsettings& settings_;
    std::string programfolder_;
    // The headline-sensor plug-ins, in menu order.
    std::unique_ptr<theadlinesenser> sensers_;
};
