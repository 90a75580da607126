// What the main window offers the parts that run inside it: its roles on the stage of the script
// player, the source of the script variables and the site of the module hosts. Each is a thin
// view of the window's own state.
#pragma once

#include "host/modules/modulesite.h"
#include "balloonscript/scriptstage.h"
#include "balloonscript/variableexpander.h"

class Tmainform;

// The main window's roles on the stage: the window, its clock and timers, the modules and the
// script's sounds.
class tmainformstage : public tstageloop, public tstagemodules, public tstagesounds {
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

    bool SoundPlaying() override;
    void PlayScriptSound(const std::string& file) override;
    void PlaySoundFiles(const std::string& files) override;

private:
    Tmainform& form_;
};

class tmainformvariables : public tvariablesource {
public:
    explicit tmainformvariables(Tmainform& form) : form_(form) {}

    // "%j[name]": the entry of the SSTP request being handled.
    std::string FindSstpEntry(const std::string& key) override;
    // The first character's name before the last ghost change.
    std::string LastGhostName() override;
    // The name the package install kept for the package it installed last.
    std::string LastObjectName() override;
    int NtpDiffSecond() override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    std::string SakuraName() override;
    std::string KeroName() override;
    std::string UserName() override;
    // The program's clock.
    LocalTime Now() override;
    uint32_t TickCount() override;
    int RandomBelow(int n) override;
    std::string Word(const std::string& type) override;

private:
    Tmainform& form_;
};

class tmainformmodulesite : public ModuleHostSite {
public:
    explicit tmainformmodulesite(Tmainform& form) : form_(form) {}

    void AddStatusLine(const std::string& text) override;
    void ReplaceStatusLine(const std::string& text) override;
    // "debug.txt" in the program folder's "log\".
    void DebugLine(const std::string& text) override;
    unsigned CodePage() const override;
    int BitsPerPixel() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    std::string ProgramFolder() const override;
    double WorkingSetBytes() const override;

private:
    Tmainform& form_;
};
