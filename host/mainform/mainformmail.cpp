#include "classlib/application.h"
#include "classlib/timer.h"
#include "host/mainform/_mainform.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "net/mailcountchecker.h"

void Tmainform::CheckMail()
{
    // One network flow at a time: a second check would run inside the first one's wait.
    if (player().networkbusy)
        return;
    const int count = int(mailhost.size());
    int id = currentmailid;
    if (id < 0 || id >= count)
        id = 0;
    const std::string host = mailhost[size_t(id)];
    if (host.empty()) {
        RaiseAndPlay("OnBIFFFailure", {"defect"});
        return;
    }
    InvalidateRect(Handle(), nullptr, FALSE);
    player().SetNetworkBusy(true);
    if (!mail)
        mail = std::make_shared<tmailcountchecker>();
    mail->host = host;
    mail->username = mailusername[size_t(id)];
    mail->password = mailpassword[size_t(id)];
    mail->mode = mailservermode[size_t(id)];
    RaiseAndPlay(teventrequest("OnBIFFBegin").Reference(2, host));
    player().WaitScriptEnd();

    const auto ending = [this] { return ProgramEnding(); };
    if (!ending()) {
        mail->Start();
        mailtimeouttimer->OnTimer = [this](TTimer&) { mailtimeouttimerTimer(); };
        mailtimeouttimer->SetEnabled(true);
        mail->Wait(ending);
        mailtimeouttimer->SetEnabled(false);
        // A check the program's own end cut short is told nothing: the goodbye was the last word.
        if (ending()) {
        } else if (mail->success) {
            BringToFrontQuietly();
            RaiseAndPlay("OnBIFFComplete", {std::to_string(mail->MessageCount()), std::to_string(mail->TotalSize()), host});
        } else {
            RaiseAndPlay(teventrequest("OnBIFFFailure").Reference(0, mail->failed ? "kick" : "timeout").Reference(2, host));
        }
    }
    player().SetNetworkBusy(false);

    // The next account with a host, wrapping round to the first one that has one.
    for (int step = 1; step <= count; ++step) {
        const int next = (id + step) % count;
        if (!mailhost[size_t(next)].empty()) {
            currentmailid = next;
            break;
        }
    }
}

void Tmainform::mailtimeouttimerTimer()
{
    if (!mail || mail->state == tmailcountchecker::idle)
        return;
    --mail->timeoutcount;
    if (mail->timeoutcount == 8 && !ProgramEnding())
        RaiseAndPlay("OnNetworkHeavy");
    if (mail->timeoutcount < 1) {
        // Only the goodbye to "QUIT" was late: the check ends with what the mailbox answered.
        if (mail->CountRanOut() || ProgramEnding())
            return;
        RaiseAndPlay("OnBIFFFailure", {"timeout"});
    }
}
