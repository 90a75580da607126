#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class tprofiler;
class tpasswordprotector;

// The program settings of "profile\mainform.txt": one field per key, named after it, with the
// reading and writing orders the file has always had and the crash marker. Values that the
// program could not use (an account index outside its slots, a step interval that stops the
// timer, numbers that overflow where they are added to coordinates or offsets) are brought back
// into range when read.
class tmainformsettings {
public:
    static constexpr int AccountCount = 8;
    static const char* const DefaultGhostName;  // "ghost\tovani"
    static const char* const DefaultSntpHost;
    static constexpr int32_t DefaultCloseMessageInterval = 16000;
    static constexpr int32_t DefaultMessageSpeed = 50;
    // The longest step interval the multimedia timer takes.
    static constexpr int32_t MaxMessageSpeed = 65535;
    // Minute intervals and the bottom offset stay far from where adding an offset, a coordinate
    // or a window height would overflow; every value inside keeps its meaning.
    static constexpr int32_t NumberLimit = 1000000;
    // A minute interval or the bottom offset brought inside those limits.
    static int32_t LimitNumber(int32_t value);

    std::string languagefilename;
    int32_t closemessageinterval = DefaultCloseMessageInterval;
    int32_t fademethod = 1;
    bool statevisible = true;
    bool leavebackupfile = false;
    bool againstmove = false;
    bool againstniseshiori = false;
    int32_t currentproxyid = 0;
    bool proxyenabled = false;
    std::array<std::string, AccountCount> proxyusername, proxypassword, proxyhost;
    std::string sntphost = DefaultSntpHost;
    int32_t currentmailid = 0;
    std::array<std::string, AccountCount> mailhost, mailusername, mailpassword;
    std::array<uint8_t, AccountCount> mailservermode{};  // 0 USER/PASS, 1 APOP
    bool mailautocheck = false;
    std::string ghostname = DefaultGhostName;
    bool lastletter = false;
    int32_t newssitecounter = 0;
    bool newssiteautocheck = true;
    bool autoclose = true;
    bool activateontalk = false;
    int32_t messagespeed = DefaultMessageSpeed;
    std::string browserfilename;
    bool developui = false;
    bool autocheckinnightonly = false;
    int32_t headlineautocheckinterval = 60;
    int32_t mailautocheckinterval = 19;
    int32_t desktopbottom = 0;
    bool fastheadline = false;
    bool autochange = false;
    int32_t autochangeinterval = 60;

    // Tells whether the program folder + a ghost name is an existing folder.
    using tfolderexists = std::function<bool(const std::string& ghostname)>;

    // The first ghost the ghost menu lists (a name as "ghostname" holds it); "" when there is none.
    using tfirstghost = std::function<std::string()>;

    // Reads every key in the file's order but the last, "stayontop" (default on), which is the
    // main window's own property and read by it. A "ghostname" that names no folder (or names one
    // outside the program folder) falls back to the default ghost; "lastletter" is read only for
    // the default ghost. Without the default ghost's folder a ghost that exists is kept, and its
    // "lastletter" is read too (the crash marker named it); when the file names none (damaged,
    // cut short or missing), the first ghost of the menu runs, so that such a file never locks the
    // user out, and is told no "lastletter" (the marker named another). False only when no ghost
    // folder exists at all: the caller ends the program, and the reading stops there.
    bool ReadSettings(tprofiler& profile, tpasswordprotector& protector, const tfolderexists& ghostexists,
                      const tfirstghost& firstghost);

    // The ghost read is a fallback of the menu whose module has not loaded yet: until it does,
    // no save names it (a ghost that cannot start is never written as the user's).
    bool FallbackGhostUnproven() const { return fallbackunproven_; }
    // The fallback ghost's module loaded: from now on the saves name it.
    void FallbackGhostStarted() { fallbackunproven_ = false; }

    // Writes every key in the saving order. Only the save at the window's end (`final`) writes the
    // real ghost and "lastletter" 0; any save before keeps the crash marker of the start.
    // Passwords are written protected; a password that could not be protected is not written in
    // the clear (its earlier protected form, or nothing, is kept).
    void WriteSettings(tprofiler& profile, tpasswordprotector& protector, bool final);

    // The crash marker of the start: the default ghost and "lastletter" 1, saved at once. When the
    // default ghost's folder is missing, the marker names the ghost read instead (a fallback once
    // it has started), so that an unclean end never leaves a file that names no ghost at all.
    void WriteCrashMarker(tprofiler& profile) const;

private:
    // What a password key held in the file, and the plain text it opened to: an unchanged
    // password is written back as it was found, so that a value another user protected (and
    // this one cannot open) is not lost.
    struct tstoredpassword {
        std::string stored;
        std::string opened;
        bool sealed = false;
    };
    std::string ReadPassword(tprofiler& profile, const std::string& key, tpasswordprotector& protector,
                             tstoredpassword& slot);
    void WritePassword(tprofiler& profile, const std::string& key, const std::string& plain,
                       tpasswordprotector& protector, tstoredpassword& slot);

    std::array<tstoredpassword, AccountCount> storedproxypassword_, storedmailpassword_;
    // The default ghost's folder was missing when the settings were read.
    bool defaultghostmissing_ = false;
    // The ghost was taken from the menu for want of one in the file, and has not started yet.
    bool fallbackunproven_ = false;

    // The ghost the crash marker names.
    std::string MarkerGhostName() const;
};
