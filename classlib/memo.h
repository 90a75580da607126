// A read-only memo: lines of text in a multi-line edit field that the user can scroll, select
// and copy but not change. Enter and Esc are not the field's: its OnKeyDown sees them first, so
// that the form can end a dialog on them while the memo has the focus.
#pragma once

#include "controls.h"

#include <functional>
#include <string>
#include <vector>

class TMemo : public TControl {
public:
    using TControl::TControl;
    ~TMemo() override;

    // The code page of the lines (see TControl::TextCodePage); set before the window is made.
    unsigned CodePage = 0;

    const std::vector<std::string>& Lines() const { return lines_; }
    void SetLines(const std::vector<std::string>& lines);
    void AddLine(const std::string& line);
    void InsertLine(size_t index, const std::string& line);
    void Clear();
    // The lines as the field holds them, each ended by CR LF but the last.
    std::string Text() const;

    // A key pressed while the memo has the focus; setting the key to 0 keeps it from the field.
    std::function<void(WORD& key)> OnKeyDown;

protected:
    const char* ClassName() const override { return "EDIT"; }
    DWORD Style() const override
    {
        return ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
    }
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
    unsigned TextCodePage() const override { return CodePage; }
    void HandleCreated() override;

private:
    friend LRESULT CALLBACK MemoWindowProc(HWND, UINT, WPARAM, LPARAM);
    void Refresh();
    std::vector<std::string> lines_;
    WNDPROC oldproc_ = nullptr;
};
