// The inspector: a small developer window that shows the mouse position over the characters and
// lists the mouse events sent to the conversation module.
#pragma once

#include "host/windows/advancedform.h"

#include <functional>
#include <string>

class TLabel;
class TEdit;
class TListBox;

class Tinspectorform : public tadvancedform {
public:
    Tinspectorform();
    ~Tinspectorform() override;

    TEdit& posedit() { return *posedit_; }
    TListBox& lb() { return *lb_; }
    // "x,y" into `posedit`.
    void ShowPosition(int x, int y);
    // Appends an event's name to `lb` and selects it.
    void AddEvent(const std::string& event);
    // Called when the window is destroyed (the main window forgets it).
    std::function<void()> OnGone;

protected:
    void Layout() override;
    void CreateParams(TCreateParams& params) override;
    void FormCreate() override;
    void FormClose() override;
    void FormDestroy() override;
    void FormKeyDown(WORD& key, TShiftState shift) override;
    void FormMouseMove(TShiftState shift, int x, int y) override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    TLabel* mousepos_ = nullptr;
    TEdit* posedit_ = nullptr;
    TListBox* lb_ = nullptr;
};
