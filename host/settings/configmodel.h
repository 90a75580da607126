#pragma once
// The settings dialog without its windows: how typed numbers become settings, what the account
// lists show, and which values the dialog's OK stores. No windows.h, so it is tested natively.
#include <cstdint>
#include <string>
#include <vector>

#include "host/settings/mainformsettings.h"

// A number typed into a field, read as the settings file's numbers are read (leading blanks, an
// optional sign, decimal digits or "$" and hexadecimal digits, nothing after). Anything else, or
// a number beyond 32 bits, gives `fallback`.
int32_t TypedNumber(const std::string& text, int32_t fallback);

// The typed fields as OK stores them: the value for a text that is no number, then the limits
// the settings reader applies at the next start.
int32_t TypedAutoChangeInterval(const std::string& text);  // no number: -1
int32_t TypedMailCheckInterval(const std::string& text);   // no number: 19
int32_t TypedHeadlineInterval(const std::string& text);    // no number, or 4 or less: 60
int32_t TypedDesktopBottom(const std::string& text);       // no number: 0
int32_t TypedLogLimit(const std::string& text);            // no number: 512

// The list entries of the accounts: the host, or "Proxy " / "Account " with the account's
// number and "." when the host is empty. A password never shows there.
std::string ProxyListEntry(int n, const std::string& host);
std::string MailListEntry(int n, const std::string& host);
std::vector<std::string> ProxyListEntries(const tmainformsettings& settings);
std::vector<std::string> MailListEntries(const tmainformsettings& settings);

// One account as its fields show it (apop only for mail accounts).
struct taccountfields {
    std::string host, username, password;
    bool apop = false;
};
// An index outside the accounts reads as an empty account and stores nothing.
taccountfields ProxyAccount(const tmainformsettings& settings, int n);
taccountfields MailAccount(const tmainformsettings& settings, int n);
// Stores the fields into account n (the mail server mode 1 for APOP, else 0); the result is the
// account's new list entry.
std::string StoreProxyAccount(tmainformsettings& settings, int n, const taccountfields& fields);
std::string StoreMailAccount(tmainformsettings& settings, int n, const taccountfields& fields);

// The SSTP server's switches the dialog shows.
struct tserverswitches {
    bool localenabled = true;
    bool remoteenabled = true;
    int32_t loglimit = 512;
};

// The values the dialog stores on OK, as its controls hold them (numbers as typed).
struct tconfigvalues {
    // UI
    int32_t closemessageinterval = 0;
    bool autoclose = false, activateontalk = false, autocheckinnightonly = false, fastheadline = false;
    bool autochange = false;
    std::string autochangeinterval;
    // GFX
    int32_t fademethod = 0;
    std::string desktopbottom;
    // SSTP
    bool localsstpenabled = false, remotesstpenabled = false;
    std::string serverloglimit;
    // Proxy, browser
    bool proxyenabled = false;
    std::string browserfilename;
    // Mail
    bool mailautocheck = false;
    std::string mailautocheckinterval;
    // SNTP, headlines
    std::string sntphost;
    bool headlinesensor = false;
    std::string headlinecheckinterval;
    // Development
    bool developui = false, againstniseshiori = false, againstmove = false;
    bool alwaystrayiconinvisible = false, leavebackupfile = false;
    // The status window's box: checked means invisible.
    bool stateinvisible = false;
};

// What the controls show when the dialog opens.
tconfigvalues ConfigValuesOf(const tmainformsettings& settings, const tserverswitches& server,
                             bool alwaystrayiconinvisible);
// OK: every value of the list above into its setting. The rest (the accounts, the message speed,
// the opacities and whatever the dialog does not show) stays as it is.
void StoreConfigValues(const tconfigvalues& values, tmainformsettings& settings, tserverswitches& server,
                       bool& alwaystrayiconinvisible);
