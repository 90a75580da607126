// The few controls the dialogs need: labels, push buttons, check boxes, edit fields and drop-down
// lists, each a child window of the form that owns it. A control made before its form's window
// exists gets its own window when the form's does.
#pragma once

#include "component.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TForm;

class TControl : public TComponent {
public:
    TControl(std::string name, int left, int top, int width, int height);
    ~TControl() override;

    HWND Handle() const { return handle_; }
    TForm* Form() const;
    void CreateHandle();

    const std::string& Caption() const;
    void SetCaption(const std::string& caption);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    int TabOrder = 0;

    // A notification the control sent its form (the code of WM_COMMAND).
    virtual void Notify(WORD code) { (void)code; }
    // Another message the control's window sent its parent (WM_NOTIFY, WM_HSCROLL, WM_VSCROLL);
    // true when the control handled it, with the result in `result`.
    virtual bool ParentMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result)
    {
        (void)message; (void)wparam; (void)lparam; (void)result;
        return false;
    }

    // The control whose window holds this one (a tab page), or null for the form itself. A window
    // that exists already moves into the new holder; one made later is made in it (a control is
    // made after the control that holds it).
    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);

protected:
    void Adopted() override;
    virtual const char* ClassName() const = 0;
    virtual DWORD Style() const = 0;
    virtual DWORD ExStyle() const { return 0; }
    virtual void HandleCreated() {}
    // The code page of the control's texts. 0: an ANSI window taking them as they are; any other
    // makes a wide window that gets them converted from that code page, so they read right
    // whatever the system's code page.
    virtual unsigned TextCodePage() const { return 0; }
    // Sends a text to the window in the form it takes (see TextCodePage).
    LRESULT SendText(UINT message, WPARAM wparam, const std::string& text) const;

    std::string caption_;

private:
    HWND handle_ = nullptr;
    TControl* parent_ = nullptr;
    int left_, top_, width_, height_;
    bool enabled_ = true;
    bool visible_ = true;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    // The code page of the caption (see TextCodePage); set before the window is made.
    unsigned CodePage = 0;

protected:
    const char* ClassName() const override { return "STATIC"; }
    unsigned TextCodePage() const override { return CodePage; }
    DWORD Style() const override { return SS_LEFT | SS_NOPREFIX; }
};

class TButton : public TControl {
public:
    using TControl::TControl;
    // Enter presses the default button, Esc the cancel button (one button may be both).
    bool Default = false;
    bool Cancel = false;
    // Clicking it in a modal form ends the form with this result (0: it does not end it).
    int ModalResult = 0;
    std::function<void(TButton&)> OnClick;
    virtual void Click();
    void Notify(WORD code) override;

protected:
    const char* ClassName() const override { return "BUTTON"; }
    DWORD Style() const override { return (Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP; }
};

class TCheckBox : public TControl {
public:
    using TControl::TControl;
    bool Checked() const;
    void SetChecked(bool checked);
    std::function<void(TCheckBox&)> OnClick;
    void Notify(WORD code) override;

protected:
    const char* ClassName() const override { return "BUTTON"; }
    DWORD Style() const override { return BS_AUTOCHECKBOX | WS_TABSTOP; }
    void HandleCreated() override;

private:
    bool checked_ = false;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
    std::string Text() const;
    void SetText(const std::string& text);
    // Masked entry (passwords): the field shows this byte for every character.
    char PasswordChar = 0;
    std::function<void(TEdit&)> OnChange;
    // The field loses the keyboard focus (the user leaves it).
    std::function<void(TEdit&)> OnExit;
    void Notify(WORD code) override;

protected:
    const char* ClassName() const override { return "EDIT"; }
    DWORD Style() const override { return ES_AUTOHSCROLL | WS_TABSTOP | (PasswordChar ? ES_PASSWORD : 0); }
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
    void HandleCreated() override;
};

// A drop-down list without typing.
class TComboBox : public TControl {
public:
    using TControl::TControl;
    // The code page of the items (see TextCodePage); set before the window is made.
    unsigned CodePage = 0;
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Item(int i) const { return items_[static_cast<size_t>(i)]; }
    void AddItem(const std::string& text);
    void Clear();
    // -1: nothing selected.
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::function<void(TComboBox&)> OnChange;
    void Notify(WORD code) override;

protected:
    const char* ClassName() const override { return "COMBOBOX"; }
    DWORD Style() const override { return CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP; }
    void HandleCreated() override;
    unsigned TextCodePage() const override { return CodePage; }

private:
    std::vector<std::string> items_;
    int index_ = -1;
};
