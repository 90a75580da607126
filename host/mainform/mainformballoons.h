// The main window as the balloons see it: its folders, its language, its characters' windows
// and names, and the talk animations of its surfaces.
#pragma once

#include "host/balloons/balloontext.h"

class Tmainform;

class tmainformballoonhost final : public tballoonhost {
public:
    explicit tmainformballoonhost(Tmainform& form) : form_(form) {}

    std::string ProgramFolder() override;
    std::string MasterDir() override;
    tlanguagefonts LanguageFonts() override;
    std::string LanguageName() override;
    HWND CharacterWindow(int scope) override;
    std::string CharacterName(int scope) override;
    void StartTalk(int scope, int32_t talkcount) override;
    void BalloonShadowFadeOut(int scope) override;

private:
    Tmainform& form_;
};
