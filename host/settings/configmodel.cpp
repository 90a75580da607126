/*
 * Converts between the stored settings and what the settings dialog shows and edits. Typed numbers
 * from edit fields become setting values through ParseIntegerText, with a fallback for unparsable
 * text and LimitNumber for most fields. The proxy and mail accounts live as three parallel arrays
 * for host, user name and password, read and written together by one account index. ConfigValuesOf
 * and StoreConfigValues mirror each other: flags go across as they are, numbers leave as decimal
 * text and return through the Typed parsers, and a few fields are guarded so that a value out of
 * range keeps the stored one.
 */
#include "host/settings/configmodel.h"

#include "foundation/tprofiler.h"

namespace {

// An index outside 0..AccountCount-1 makes every account getter return empty fields and every
// store return "" without writing anything.
bool ValidAccount(int n)
{
    return n >= 0 && n < tmainformsettings::AccountCount;
}

using taccountlist = std::array<std::string, tmainformsettings::AccountCount>;

// Account i of the three lists kept alike for the proxies and the mail servers.
taccountfields ReadAccount(const taccountlist& hosts, const taccountlist& usernames, const taccountlist& passwords,
                           size_t i)
{
    taccountfields fields;
    fields.host = hosts[i];
    fields.username = usernames[i];
    fields.password = passwords[i];
    return fields;
}

void WriteAccount(taccountlist& hosts, taccountlist& usernames, taccountlist& passwords, size_t i,
                  const taccountfields& fields)
{
    hosts[i] = fields.host;
    usernames[i] = fields.username;
    passwords[i] = fields.password;
}

std::string NumberedEntry(const char* prefix, int n, const std::string& host)
{
    // An account without a host still gets an entry, "Proxy 2." for proxy 2, so each list keeps
    // one entry per account index.
    return host.empty() ? prefix + std::to_string(n) + "." : host;
}

}  // namespace

int32_t TypedNumber(const std::string& text, int32_t fallback)
{
    int32_t value = fallback;
    // Text that ParseIntegerText rejects gives the fallback: "" with fallback 60 gives 60.
    return ParseIntegerText(text, value) ? value : fallback;
}

int32_t TypedAutoChangeInterval(const std::string& text)
{
    // Unparsable text becomes -1 before LimitNumber.
    return tmainformsettings::LimitNumber(TypedNumber(text, -1));
}

int32_t TypedMailCheckInterval(const std::string& text)
{
    // Unparsable text becomes 19 before LimitNumber.
    return tmainformsettings::LimitNumber(TypedNumber(text, 19));
}

int32_t TypedHeadlineInterval(const std::string& text)
{
    const int32_t minutes = TypedNumber(text, 60);
    // Any value of 4 or less, parsed or not, becomes 60: "3" and "0" give 60, "5" stays 5.
    return tmainformsettings::LimitNumber(minutes <= 4 ? 60 : minutes);
}

int32_t TypedDesktopBottom(const std::string& text)
{
    return tmainformsettings::LimitNumber(TypedNumber(text, 0));
}

int32_t TypedLogLimit(const std::string& text)
{
    // The only typed number not passed through LimitNumber; unparsable text gives 512.
    return TypedNumber(text, 512);
}

std::string ProxyListEntry(int n, const std::string& host)
{
    return NumberedEntry("Proxy ", n, host);
}

std::string MailListEntry(int n, const std::string& host)
{
    return NumberedEntry("Account ", n, host);
}

std::vector<std::string> ProxyListEntries(const tmainformsettings& settings)
{
    std::vector<std::string> entries;
    // Position in the list equals the account index, so the dialog's selection can be handed
    // straight to ProxyAccount.
    for (int n = 0; n < tmainformsettings::AccountCount; ++n)
        entries.push_back(ProxyListEntry(n, settings.proxyhost[static_cast<size_t>(n)]));
    return entries;
}

std::vector<std::string> MailListEntries(const tmainformsettings& settings)
{
    std::vector<std::string> entries;
    for (int n = 0; n < tmainformsettings::AccountCount; ++n)
        entries.push_back(MailListEntry(n, settings.mailhost[static_cast<size_t>(n)]));
    return entries;
}

taccountfields ProxyAccount(const tmainformsettings& settings, int n)
{
    if (!ValidAccount(n))
        return taccountfields();
    return ReadAccount(settings.proxyhost, settings.proxyusername, settings.proxypassword, static_cast<size_t>(n));
}

taccountfields MailAccount(const tmainformsettings& settings, int n)
{
    if (!ValidAccount(n))
        return taccountfields();
    const size_t i = static_cast<size_t>(n);
    taccountfields fields = ReadAccount(settings.mailhost, settings.mailusername, settings.mailpassword, i);
    // Only a stored mode of exactly 1 reads as APOP; every other value reads as false.
    fields.apop = settings.mailservermode[i] == 1;
    return fields;
}

std::string StoreProxyAccount(tmainformsettings& settings, int n, const taccountfields& fields)
{
    if (!ValidAccount(n))
        return std::string();
    WriteAccount(settings.proxyhost, settings.proxyusername, settings.proxypassword, static_cast<size_t>(n), fields);
    // Returns the text the account now shows in its list, the placeholder when the host was
    // cleared.
    return ProxyListEntry(n, fields.host);
}

std::string StoreMailAccount(tmainformsettings& settings, int n, const taccountfields& fields)
{
    if (!ValidAccount(n))
        return std::string();
    const size_t i = static_cast<size_t>(n);
    WriteAccount(settings.mailhost, settings.mailusername, settings.mailpassword, i, fields);
    // Any other stored mode is rewritten as 0 or 1 here.
    settings.mailservermode[i] = fields.apop ? 1 : 0;
    return MailListEntry(n, fields.host);
}

tconfigvalues ConfigValuesOf(const tmainformsettings& settings, const tserverswitches& server,
                             bool alwaystrayiconinvisible)
{
    tconfigvalues v;
    v.closemessageinterval = settings.closemessageinterval;
    v.autoclose = settings.autoclose;
    v.activateontalk = settings.activateontalk;
    v.autocheckinnightonly = settings.autocheckinnightonly;
    v.fastheadline = settings.fastheadline;
    v.autochange = settings.autochange;
    // Numbers leave as decimal text for the edit fields; StoreConfigValues parses them back
    // through the Typed functions.
    v.autochangeinterval = std::to_string(settings.autochangeinterval);
    v.fademethod = settings.fademethod;
    v.desktopbottom = std::to_string(settings.desktopbottom);
    v.localsstpenabled = server.localenabled;
    v.remotesstpenabled = server.remoteenabled;
    v.serverloglimit = std::to_string(server.loglimit);
    v.proxyenabled = settings.proxyenabled;
    v.browserfilename = settings.browserfilename;
    v.mailautocheck = settings.mailautocheck;
    v.mailautocheckinterval = std::to_string(settings.mailautocheckinterval);
    v.sntphost = settings.sntphost;
    v.headlinesensor = settings.newssiteautocheck;
    v.headlinecheckinterval = std::to_string(settings.headlineautocheckinterval);
    v.developui = settings.developui;
    v.againstniseshiori = settings.againstniseshiori;
    v.againstmove = settings.againstmove;
    v.alwaystrayiconinvisible = alwaystrayiconinvisible;
    v.leavebackupfile = settings.leavebackupfile;
    // Stored inverted: the dialog shows invisibility, the settings keep visibility.
    v.stateinvisible = !settings.statevisible;
    return v;
}

void StoreConfigValues(const tconfigvalues& v, tmainformsettings& settings, tserverswitches& server,
                       bool& alwaystrayiconinvisible)
{
    // The reader takes no interval of 0 or less; the bar never gives one.
    if (v.closemessageinterval > 0)
        settings.closemessageinterval = v.closemessageinterval;
    settings.autoclose = v.autoclose;
    settings.activateontalk = v.activateontalk;
    settings.autocheckinnightonly = v.autocheckinnightonly;
    settings.fastheadline = v.fastheadline;
    settings.autochange = v.autochange;
    // Text that cannot be parsed does not keep the old value; it becomes -1, passed through
    // LimitNumber.
    settings.autochangeinterval = TypedAutoChangeInterval(v.autochangeinterval);
    // A stored fade style the list does not offer shows no item; it stays as it was.
    if (v.fademethod >= 0 && v.fademethod <= 2)
        settings.fademethod = v.fademethod;
    settings.desktopbottom = TypedDesktopBottom(v.desktopbottom);
    server.localenabled = v.localsstpenabled;
    server.remoteenabled = v.remotesstpenabled;
    // Any parsed integer is kept, negative ones included, since the log limit skips LimitNumber.
    server.loglimit = TypedLogLimit(v.serverloglimit);
    settings.proxyenabled = v.proxyenabled;
    settings.browserfilename = v.browserfilename;
    settings.mailautocheck = v.mailautocheck;
    settings.mailautocheckinterval = TypedMailCheckInterval(v.mailautocheckinterval);
    // An empty host reads as the default time server at the next start.
    settings.sntphost = v.sntphost.empty() ? std::string(tmainformsettings::DefaultSntpHost) : v.sntphost;
    settings.newssiteautocheck = v.headlinesensor;
    settings.headlineautocheckinterval = TypedHeadlineInterval(v.headlinecheckinterval);
    settings.developui = v.developui;
    settings.againstniseshiori = v.againstniseshiori;
    settings.againstmove = v.againstmove;
    // The tray flag is held outside the settings; it is written through the caller's reference on
    // every call.
    alwaystrayiconinvisible = v.alwaystrayiconinvisible;
    settings.leavebackupfile = v.leavebackupfile;
    // Inverted back, matching ConfigValuesOf.
    settings.statevisible = !v.stateinvisible;
}
