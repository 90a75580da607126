// The main window's roles on the stage of the script player: the window with its clock and
// timers and the modules. A thin view of the window's own state.
#pragma once

#include "balloonscript/scriptstage.h"

class Tmainform;

// The main window's roles on the stage: the window, its clock and timers and the modules.
class tmainformstage : public tstageloop, public tstagemodules {
public:
    explicit tmainformstage(Tmainform& form) : form_(form) {}

    uint32_t ClockMs() override;
    int RandomBelow(int n) override;
    bool CtrlKeyDown() override;
    void PumpOnce() override;
    bool Quitting() override;

    void StartStepTimer() override;
    void StopStepTimer() override;
    // Called on the multimedia timer's thread: posting is all it does.
    void PostStepMessage() override;
    void PostAnimationMessage() override;
    void SetCloseTimer(bool enabled, uint32_t interval_ms) override;
    void SetRestoreFaceTimer(bool enabled) override;

    uint32_t CloseMessageInterval() override;
    bool AutoClose() override;
    bool ActivateOnTalk() override;
    bool TalkLogEnabled() override;
    void AppendTalkLog(const std::string& script) override;
    bool HostWindowInForeground() override;
    int LineHeight() override;
    void BringToFrontQuietly() override;

    std::string Translate(const std::string& script) override;
    std::string ExpandVariables(const std::string& script) override;
    std::string RaiseEvent(const std::string& event, const std::vector<std::string>& references) override;
    std::string CommunicateSentence(const std::string& sentence, const std::string& surface) override;
    std::string RandomSentence() override;

private:
    Tmainform& form_;
};
