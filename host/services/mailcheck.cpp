#include "host/services/mailcheck.h"

#include <string>

#include "classlib/timer.h"
#include "host/modules/shiorirequest.h"
#include "host/services/servicesite.h"
#include "host/settings/mainformsettings.h"
#include "net/mailcountchecker.h"

tmailcheck::tmailcheck(tservicesite& site, tmainformsettings& settings, tmailcheckwindow& window)
    : site_(site), settings_(settings), window_(window),
      timer_(std::make_unique<TTimer>("mailtimeouttimer", 1000, false))
{
    timer_->OnTimer = [this](TTimer&) { Tick(); };
}

tmailcheck::~tmailcheck() = default;

void tmailcheck::Check()
{
    // One network flow at a time: a second check would run inside the first one's wait. None
    // begins once the program is ending: its goodbye is the last word.
    if (site_.NetworkBusy() || site_.Ending())
        return;
    const int count = int(settings_.mailhost.size());
    int id = settings_.currentmailid;
    if (id < 0 || id >= count)
        id = 0;
    const std::string host = settings_.mailhost[size_t(id)];
    if (host.empty()) {
        site_.RaiseAndPlay("OnBIFFFailure", {"defect"});
        return;
    }
    window_.Repaint();
    site_.TakeBusy();
    if (!mail)
        mail = std::make_shared<tmailcountchecker>();
    mail->host = host;
    mail->username = settings_.mailusername[size_t(id)];
    mail->password = settings_.mailpassword[size_t(id)];
    mail->mode = settings_.mailservermode[size_t(id)];
    site_.RaiseAndPlay(teventrequest("OnBIFFBegin").Reference(2, host));
    site_.WaitScriptEnd();

    const auto ending = [this] { return site_.Ending(); };
    if (!ending()) {
        mail->Start();
        timer_->SetEnabled(true);
        mail->Wait(ending);
        timer_->SetEnabled(false);
        // A check the program's own end cut short is told nothing: the goodbye was the last word.
        if (ending()) {
        } else if (mail->success) {
            window_.BringToFrontQuietly();
            site_.RaiseAndPlay("OnBIFFComplete", {std::to_string(mail->MessageCount()), std::to_string(mail->TotalSize()), host});
        } else {
            site_.RaiseAndPlay(teventrequest("OnBIFFFailure").Reference(0, mail->failed ? "kick" : "timeout").Reference(2, host));
        }
    }
    site_.GiveBackBusy();

    // The next account with a host, wrapping round to the first one that has one.
    for (int step = 1; step <= count; ++step) {
        const int next = (id + step) % count;
        if (!settings_.mailhost[size_t(next)].empty()) {
            settings_.currentmailid = next;
            break;
        }
    }
}

void tmailcheck::Tick()
{
    if (!mail || mail->state == tmailcountchecker::idle)
        return;
    --mail->timeoutcount;
    if (mail->timeoutcount == 8 && !site_.Ending())
        site_.RaiseAndPlay("OnNetworkHeavy", {});
    if (mail->timeoutcount < 1) {
        // Only the goodbye to "QUIT" was late: the check ends with what the mailbox answered.
        if (mail->CountRanOut() || site_.Ending())
            return;
        site_.RaiseAndPlay("OnBIFFFailure", {"timeout"});
    }
}
