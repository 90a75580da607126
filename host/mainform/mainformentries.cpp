// The entry points the design names on the main window, each one line into the role or service
// that owns the work.
#include "host/mainform/_mainform.h"

#include <windows.h>

#include "classlib/timer.h"

#include "host/mainform/ghostsite.h"
#include "host/mainform/mainformfades.h"
#include "host/mainform/mainformheadlinesite.h"
#include "host/mainform/mainformmenu.h"
#include "host/mainform/mainformpeers.h"
#include "host/mainform/mainformsounds.h"
#include "host/modules/tai.h"
#include "host/services/headlinesensing.h"
#include "host/services/httpfetch.h"
#include "host/services/mailcheck.h"

// Each tick of the fetch service's timer is handed to the service. httpdisconnect only disables
// that same timer, so no further Tick reaches the service until something enables it again.
void Tmainform::timeouttimerTimer() { httpfetch_->Tick(); }
void Tmainform::httpdisconnect() { httpfetch_->timer().SetEnabled(false); }
void Tmainform::mailtimeouttimerTimer() { mailcheck_->Tick(); }

void Tmainform::SenseHeadline(int site) { headlines_->Sense(site); }
void Tmainform::SenseNextHeadline() { headlines_->SenseNext(); }
// GetKeyState is negative while Shift is held, so holding Shift at the moment the site is chosen
// sets the second argument.
void Tmainform::HeadlineSiteClick(const tghostmenuitem& item) { headlines_->SenseSite(item.index, GetKeyState(VK_SHIFT) < 0); }
void Tmainform::HeadlinePage(const std::string& id, const std::string& name, const std::string& url,
                             const tstringlistex& lines, bool flag, int first)
{
    headlines_->ShowPage(id, name, url, lines, flag, first);
}
bool Tmainform::AnalyseHeadline(int site, tstringlistex& lines) { return headlines_->Analyse(site, lines); }
// The module host pointer, which may be empty, goes along with the headline lines; the collected
// words land in the window's recentwords.
void Tmainform::CollectWords(const tstringlistex& lines) { CollectRecentWords(shiorihost_.get(), lines, recentwords); }

// The fade object owns the fades, so the main window's two fade timers below only forward their
// ticks to it.
void Tmainform::ShowWithFade(tadvancedform& window) { fades_->ShowWithFade(window); }
void Tmainform::ShadowFadeOut(int selector, int surface) { fades_->ShadowFadeOut(selector, surface); }
void Tmainform::HideSakura() { fades_->HideSakura(); }
void Tmainform::HideAll() { fades_->HideAll(); }
void Tmainform::WaitAllHidden() { fades_->WaitAllHidden(); }
void Tmainform::fadeintimerTimer() { fades_->fadeintimerTimer(); }
void Tmainform::fadeouttimerTimer() { fades_->fadeouttimerTimer(); }

// Peer listing and lookup belong to the peers role, which holds the peer list that FindPeerHwnd
// searches by name.
void Tmainform::ListPeers(tstringlistex& list) { peers_->ListPeers(list); }
intptr_t Tmainform::FindPeerHwnd(const std::string& name) { return peers_->FindPeerHwnd(name); }
void Tmainform::NotifyOtherGhosts() { peers_->NotifyOtherGhosts(); }

void Tmainform::PlayScriptSound(const std::string& file) { sounds_->PlayScriptSound(file); }
