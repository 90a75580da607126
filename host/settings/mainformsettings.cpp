/*
 * Loads and saves the main form's settings through a tprofiler, clamping values the program cannot
 * use as they are read and choosing which ghost the file names. For each account password it keeps
 * the on-disk form alongside the plain text. ReadSettings runs first: it fills the stored password
 * slots and the two ghost flags that WriteSettings and WriteCrashMarker consult. The crash marker
 * is written at start. Ordinary saves keep that marker, and only the final save writes the real
 * ghost and clears "lastletter".
 */
#include "host/settings/mainformsettings.h"

#include <algorithm>

#include "foundation/safepath.h"
#include "foundation/tprofiler.h"
#include "host/settings/passwordprotector.h"

const char* const tmainformsettings::DefaultGhostName = "ghost\\tovani";
const char* const tmainformsettings::DefaultSntpHost = "ntp.nict.jp";

namespace {

std::string Numbered(const char* key, int n)
{
    // For example, ("mailhost", 3) gives "mailhost3".
    return key + std::to_string(n);
}

int32_t Bounded(int32_t value, int32_t low, int32_t high)
{
    // Clamps into [low, high]; low is expected not to exceed high.
    return std::min(std::max(value, low), high);
}

// An account index outside the slots reads as the first account.
int32_t AccountIndex(int32_t value)
{
    // For example, 8 or -1 becomes 0, while 7 stays 7.
    return value >= 0 && value < tmainformsettings::AccountCount ? value : 0;
}

}  // namespace

int32_t tmainformsettings::LimitNumber(int32_t value)
{
    // For example, 5000000 becomes 1000000 and -2000000 becomes -1000000.
    return Bounded(value, -NumberLimit, NumberLimit);
}

std::string tmainformsettings::ReadPassword(tprofiler& profile, const std::string& key, tpasswordprotector& protector,
                                            tstoredpassword& slot)
{
    // The slot is reset first so nothing from an earlier read survives when the key is now plain
    // or missing.
    slot = tstoredpassword();
    slot.stored = profile.ReadString(key, "");
    std::string sealed;
    // A missing key reads as "", which lacks the marker and so gives an empty plain password in an
    // unsealed slot.
    if (!ParseSealedPasswordText(slot.stored, sealed)) {
        // A plain value of an older file: used as it is, protected at the next save.
        slot.opened = slot.stored;
        return slot.opened;
    }
    slot.sealed = true;
    // When the protector cannot open the bytes, the field reads as empty. The slot still keeps the
    // sealed text in stored, so WritePassword can write it back.
    if (!protector.Unprotect(sealed, slot.opened))
        slot.opened.clear();
    return slot.opened;
}

void tmainformsettings::WritePassword(tprofiler& profile, const std::string& key, const std::string& plain,
                                      tpasswordprotector& protector, tstoredpassword& slot)
{
    // Unchanged since it was read or last written, so the stored text is reused rather than
    // protected again. A value this user could not open has an empty opened text, so an empty
    // field matches and keeps that value.
    if (slot.sealed && plain == slot.opened) {
        profile.WriteString(key, slot.stored);
        return;
    }
    // Emptying the field drops the stored form too.
    if (plain.empty()) {
        slot = tstoredpassword();
        profile.WriteString(key, "");
        return;
    }
    std::string sealed;
    // If protection fails, a previously sealed slot keeps its old sealed text. A plain slot is
    // emptied, so the key is written as "" instead of in the clear.
    if (protector.Protect(plain, sealed)) {
        slot.stored = SealedPasswordText(sealed);
        slot.opened = plain;
        slot.sealed = true;
    } else if (!slot.sealed) {
        slot.stored.clear();
    }
    profile.WriteString(key, slot.sealed ? slot.stored : std::string());
}

bool tmainformsettings::ReadSettings(tprofiler& profile, tpasswordprotector& protector, const tfolderexists& ghostexists,
                                     const tfirstghost& firstghost)
{
    languagefilename = profile.ReadString("languagefilename", "");
    // The language file lies in the language folder; a name that leads out of it is no choice.
    if (!IsSafeNameComponent(languagefilename))
        languagefilename.clear();
    closemessageinterval = profile.ReadInteger("closemessageinterval", DefaultCloseMessageInterval);
    // Zero or negative falls back to the default; for example, -5 gives 16000.
    if (closemessageinterval <= 0)
        closemessageinterval = DefaultCloseMessageInterval;
    fademethod = profile.ReadInteger("fademethod", 1);
    statevisible = profile.ReadBool("statevisible", true);
    leavebackupfile = profile.ReadBool("leavebackupfile", false);
    againstmove = profile.ReadBool("againstmove", false);
    againstniseshiori = profile.ReadBool("againstniseshiori", false);
    currentproxyid = AccountIndex(profile.ReadInteger("currentproxyid", 0));
    proxyenabled = profile.ReadBool("proxyenabled", false);
    for (int n = 0; n < AccountCount; ++n) {
        proxyusername[n] = profile.ReadString(Numbered("proxyusername", n), "");
        proxypassword[n] = ReadPassword(profile, Numbered("proxypassword", n), protector, storedproxypassword_[n]);
        proxyhost[n] = profile.ReadString(Numbered("proxyhost", n), "");
    }
    sntphost = profile.ReadString("sntphost", DefaultSntpHost);
    if (sntphost.empty())
        sntphost = DefaultSntpHost;
    currentmailid = AccountIndex(profile.ReadInteger("currentmailid", 0));
    for (int n = 0; n < AccountCount; ++n) {
        mailhost[n] = profile.ReadString(Numbered("mailhost", n), "");
        mailusername[n] = profile.ReadString(Numbered("mailusername", n), "");
        mailpassword[n] = ReadPassword(profile, Numbered("mailpassword", n), protector, storedmailpassword_[n]);
        const int32_t mode = profile.ReadInteger(Numbered("mailservermode", n), 0);
        // Any mode but 1 reads as 0; for example, 2 gives 0.
        mailservermode[n] = mode == 1 ? 1 : 0;
    }
    mailautocheck = profile.ReadBool("mailautocheck", false);

    ghostname = profile.ReadString("ghostname", "");
    // The path check runs before ghostexists, so the existence test never sees a name that leaves
    // the program folder.
    if (!ghostname.empty() && (!IsSafeRelativePath(ghostname) || !ghostexists(ghostname)))
        ghostname.clear();
    // Checked even when a ghost was named, because "lastletter" below and MarkerGhostName depend
    // on it.
    defaultghostmissing_ = !ghostexists(DefaultGhostName);
    bool fallback = false;
    if (ghostname.empty()) {
        ghostname = DefaultGhostName;
        if (defaultghostmissing_) {
            // Reached only when neither the file's ghost nor the default exists. The menu's first
            // ghost gets the same checks, and failing them is the only false return, leaving the
            // later fields as they were.
            const std::string first = firstghost();
            if (first.empty() || !IsSafeRelativePath(first) || !ghostexists(first))
                return false;
            ghostname = first;
            fallback = true;
            fallbackunproven_ = true;
        }
    }
    // Without the default ghost the crash marker names the ghost that ran, so its "lastletter"
    // tells of that ghost's own end.
    lastletter = false;
    // Cases: the default ghost is read, or the file names another ghost while the default is
    // missing (the marker named it), and the key is read. A file ghost while the default exists,
    // or a menu fallback, leaves false.
    if (!fallback && (ghostname == DefaultGhostName || defaultghostmissing_))
        lastletter = profile.ReadBool("lastletter", false);

    // A negative counter becomes 0.
    newssitecounter = std::max<int32_t>(profile.ReadInteger("newssitecounter", 0), 0);
    newssiteautocheck = profile.ReadBool("newssiteautocheck", true);
    autoclose = profile.ReadBool("autoclose", true);
    activateontalk = profile.ReadBool("activateontalk", false);
    messagespeed = profile.ReadInteger("messagespeed", DefaultMessageSpeed);
    if (messagespeed <= 0)
        messagespeed = DefaultMessageSpeed;
    // The result lies in 1..65535; for example, 0 gives 50 and 70000 gives 65535.
    messagespeed = std::min(messagespeed, MaxMessageSpeed);
    browserfilename = profile.ReadString("browserfilename", "");
    developui = profile.ReadBool("developui", false);
    autocheckinnightonly = profile.ReadBool("autocheckinnightonly", false);
    // These intervals and the bottom offset are only clamped to ±1000000. Unlike
    // closemessageinterval, zero or negative values are kept.
    headlineautocheckinterval = LimitNumber(profile.ReadInteger("headlineautocheckinterval", 60));
    mailautocheckinterval = LimitNumber(profile.ReadInteger("mailautocheckinterval", 19));
    desktopbottom = LimitNumber(profile.ReadInteger("desktopbottom", 0));
    fastheadline = profile.ReadBool("fastheadline", false);
    autochange = profile.ReadBool("autochange", false);
    autochangeinterval = LimitNumber(profile.ReadInteger("autochangeinterval", 60));
    return true;
}

// The saving order differs from the reading order: autoclose and activateontalk come before
// ghostname and "lastletter" here.
void tmainformsettings::WriteSettings(tprofiler& profile, tpasswordprotector& protector, bool final)
{
    profile.WriteString("languagefilename", languagefilename);
    profile.WriteInteger("closemessageinterval", closemessageinterval);
    profile.WriteInteger("fademethod", fademethod);
    profile.WriteBool("statevisible", statevisible);
    profile.WriteBool("leavebackupfile", leavebackupfile);
    profile.WriteBool("againstmove", againstmove);
    profile.WriteBool("againstniseshiori", againstniseshiori);
    profile.WriteInteger("currentproxyid", currentproxyid);
    profile.WriteBool("proxyenabled", proxyenabled);
    for (int n = 0; n < AccountCount; ++n) {
        profile.WriteString(Numbered("proxyusername", n), proxyusername[n]);
        WritePassword(profile, Numbered("proxypassword", n), proxypassword[n], protector, storedproxypassword_[n]);
        profile.WriteString(Numbered("proxyhost", n), proxyhost[n]);
    }
    profile.WriteString("sntphost", sntphost);
    profile.WriteInteger("currentmailid", currentmailid);
    for (int n = 0; n < AccountCount; ++n) {
        profile.WriteString(Numbered("mailhost", n), mailhost[n]);
        profile.WriteString(Numbered("mailusername", n), mailusername[n]);
        WritePassword(profile, Numbered("mailpassword", n), mailpassword[n], protector, storedmailpassword_[n]);
        profile.WriteInteger(Numbered("mailservermode", n), mailservermode[n]);
    }
    profile.WriteBool("mailautocheck", mailautocheck);
    profile.WriteBool("autoclose", autoclose);
    profile.WriteBool("activateontalk", activateontalk);
    // A non-final save writes the marker's ghost. While a menu fallback is unproven, even the
    // final save writes the marker's ghost, which is then the default ghost's name.
    profile.WriteString("ghostname", final && !fallbackunproven_ ? ghostname : MarkerGhostName());
    // Every save but the final writes 1, so an end after any intermediate save still reads as
    // unclean.
    profile.WriteBool("lastletter", !final);
    profile.WriteInteger("newssitecounter", newssitecounter);
    profile.WriteBool("newssiteautocheck", newssiteautocheck);
    profile.WriteInteger("messagespeed", messagespeed);
    profile.WriteString("browserfilename", browserfilename);
    profile.WriteBool("developui", developui);
    profile.WriteBool("autocheckinnightonly", autocheckinnightonly);
    profile.WriteInteger("headlineautocheckinterval", headlineautocheckinterval);
    profile.WriteInteger("mailautocheckinterval", mailautocheckinterval);
    profile.WriteInteger("desktopbottom", desktopbottom);
    profile.WriteBool("fastheadline", fastheadline);
    profile.WriteBool("autochange", autochange);
    profile.WriteInteger("autochangeinterval", autochangeinterval);
}

std::string tmainformsettings::MarkerGhostName() const
{
    // Cases: default ghost present gives the default name. Default missing with a ghost from the
    // file, or a fallback that has started, gives ghostname. Default missing with an unproven
    // fallback gives the default name.
    return defaultghostmissing_ && !fallbackunproven_ ? ghostname : std::string(DefaultGhostName);
}

void tmainformsettings::WriteCrashMarker(tprofiler& profile) const
{
    profile.WriteString("ghostname", MarkerGhostName());
    profile.WriteBool("lastletter", true);
    // Flushed at once rather than left for the next save.
    profile.Flush();
}
