#pragma once
// Stand-ins for the windows and services of the script stage that the host does not have yet.
// Each class plays one role of host/scriptstage.h the way the host behaves without that window or
// service: nothing is shown, nothing is asked, nothing is opened. The main window builds its stage
// from them; the change that brings the real window or service replaces its class here and in
// Tmainform's stage, and deletes the placeholder.
#include "host/scriptstage.h"

// Stands in for the two balloon windows (the main balloon and the second balloon) and their text
// layer: text, choices, pictures, markers and the transcript go nowhere.
class tballoonsplaceholder final : public tstageballoons {
public:
    void SelectFirstBalloonSide() override {}
    void ResetChoices() override {}
    void ResetChoiceHighlight() override {}
    void ClearBalloons() override {}
    void SetBalloonMarker(const std::string&) override {}
    void SetClickMarker(bool) override {}
    void HideBalloon(int) override {}
    void HideBothBalloons() override {}
    void SelectBalloonImage(int, int) override {}
    void RepaintBalloons() override {}
    bool FirstBalloonInTestDisplay() override { return false; }
    void DrawBalloonText(int, const std::string&, bool) override {}
    void DrawUtf16(int, uint16_t) override {}
    void NewLine(int, bool) override {}
    void ClearBalloon(int) override {}
    void MovePen(int, const std::string&) override {}
    // Without a balloon no picture file is found.
    bool BalloonPicture(int, const std::string&) override { return false; }
    void TranscriptLine(int) override {}
    void CopyTranscript(const std::string&) override {}
    void Choice(int, int, const std::string&, const std::string&, tscriptorigin) override {}
};

// Stands in for opening links in the browser and files from the ghost's folder (the choices'
// and "\j"'s targets).
class tlinksplaceholder final : public tstagelinks {
public:
    void OpenLink(const std::string&) override {}
    void OpenFile(const std::string&) override {}
};

// Stands in for the menu commands and dialogs a script starts (test talk, TEACH and COMMUNICATE
// boxes, headlines, the time check), the ghost change and the close path.
class tcommandsplaceholder final : public tstagecommands {
public:
    void TestButton() override {}
    void TeachBox() override {}
    void CommunicateBox() override {}
    void ShowHeadline(const std::string&, bool) override {}
    void TimeCheck(bool) override {}
    bool CanChangeGhost() override { return false; }
    void ChangeGhost(bool) override {}
    void QueryEndSession() override {}
};
