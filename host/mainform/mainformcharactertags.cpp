// The script tags of the characters' role that reach other windows: the walks and the talk to
// another ghost.
#include "foundation/systemhelpers.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/characters/characterwindows.h"
#include "host/mainform/mainformsurfaces.h"
#include "host/modules/tai.h"

#include <cstdint>

void tmainformcharacters::WalkUp(int scope)
{
    Walk(scope, true);
}

void tmainformcharacters::StepAway(int scope)
{
    Walk(scope, false);
}

void tmainformcharacters::Walk(int scope, bool walk_up)
{
    const int c = scope == 1 ? 1 : 0;
    std::vector<HWND> balloons;
    if (form_.messageform)
        balloons.push_back(form_.messageform->Handle());
    if (form_.messageformu)
        balloons.push_back(form_.messageformu->Handle());
    WalkCharacterWindow(Window(c), Window(1 - c), walk_up, c == 0, balloons);
}

void tmainformcharacters::TellOtherGhost()
{
    if (form_.shiorihost) {
        ShioriAnswerFields& fields = form_.shiorihost->Fields();
        if (!fields.to.empty()) {
            // The script now ending is the one the answer played: it goes with its "To".
            talk_ = tghosttalk();
            talk_.to = fields.to;
            talk_.sentence = form_.player().pendingscript;
            talk_.age = fields.age;
            for (int n = 0; n < 8; ++n)
                talk_.references[n] = fields.reference[n];
            fields.to.clear();
            fields.sender.clear();
            fields.target_hwnd = 0;
            fields.age = 0;
        }
    }
    if (talk_.to.empty())
        return;
    const int64_t target = FindPeerWindow(form_.peerlist, talk_.to);
    if (target == -1)
        return;  // not running: the end of a later script tries again
    const std::string request = GhostTalkRequest(talk_, form_.sakuraname, CurrentSurface(0), CurrentSurface(1),
                                                 static_cast<int64_t>(reinterpret_cast<intptr_t>(form_.Handle())));
    talk_ = tghosttalk();
    if (target == 0) {
        form_.player().Stage().sstp.CommunicateByTcp(request);
        return;
    }
    // A window that is gone loses the message, as any message to it would be.
    HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(target));
    if (IsWindow(window) && window != form_.Handle())
        SendCopyData(window, request);
}
