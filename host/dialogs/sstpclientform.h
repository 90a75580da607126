// The input box: one line typed to the ghost on a skin from the balloon folder. In SEND mode the
// text plays as a script, in COMMUNICATE mode it goes to the conversation module as the user's
// sentence, in TEACH mode it teaches the module a word and its references. There is at most one
// box (`sstpclientform`).
#pragma once

#include "host/dialogs/inputbox.h"
#include "host/windows/advancedform.h"

#include <cstdint>
#include <memory>
#include <string>

class TListBox;
class TTimer;
class teditex;
class tsurface;

// What the box needs of the host.
class tinputboxsite {
public:
    virtual ~tinputboxsite() = default;
    // The current balloon's folder and the default balloon's, each with its trailing "\".
    virtual std::string BalloonDir() = 0;
    virtual std::string DefaultBalloonDir() = 0;
    // A line for the trace "log\debug.txt".
    virtual void DebugLine(const std::string& text) = 0;
    // SEND: the script plays as a SEND without sender marker, typed by the user.
    virtual void SendScript(const std::string& script) = 0;
    // COMMUNICATE: the user's sentence to the ghost.
    virtual void Communicate(const std::string& sentence) = 0;
    // TEACH: sends the request and plays the answer; the status of the module's last answer.
    virtual std::string Teach(const std::string& request) = 0;
};

class Tsstpclientform : public tadvancedform {
public:
    // The box keeps the site for its life.
    explicit Tsstpclientform(std::unique_ptr<tinputboxsite> site);
    ~Tsstpclientform() override;

    teditex* edit = nullptr;
    TListBox* lb = nullptr;
    TTimer* closetimer = nullptr;
    // Set by the opener before the box is shown (see tinputmode).
    uint8_t mode = inputsend;
    // The skin (a surface of kind 3) and the file it came from.
    std::unique_ptr<tsurface> skin;
    std::string skinfile;
    tteachsequence teach;

    // The showing's work before the window is on the screen: the mode's skin, the window's shape
    // and size, the field's place, font and background. Once per box; the showing does it when
    // the opener has not. Without a skin in either folder the program ends (ProgramEnd), its
    // cause in the trace.
    void Prepare();
    bool Prepared() const { return prepared_; }

    void editKeyDown(teditex& sender, WORD& key, TShiftState shift);
    // Enter in the field: the text goes out by the box's mode.
    void SendText();
    void closetimerTimer();

protected:
    void Layout() override;
    void CreateParams(TCreateParams& params) override;
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    void FormMouseMove(TShiftState shift, int x, int y) override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // Loads the mode's skin from the balloon folder, else the default one; false when neither
    // holds a picture that can be read.
    bool LoadSkin();
    void PlaceField();

    std::unique_ptr<tinputboxsite> site_;
    bool prepared_ = false;
};

// The input box while one exists; cleared when it closes or is destroyed.
extern Tsstpclientform* sstpclientform;
