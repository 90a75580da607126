// The main window as the source of the script variables: a thin view of the window's own state.
#pragma once

#include "balloonscript/variableexpander.h"

class Tmainform;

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
