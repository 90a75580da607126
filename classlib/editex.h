// An edit field that can be drawn transparently over the picture of its form: the picture under
// the field (its background bitmap) shows through the text. It is always one line: line breaks
// typed or pasted into it are taken out at once.
#pragma once

#include "bitmap.h"
#include "controls.h"
#include "form.h"

#include <windows.h>

#include <functional>
#include <string>

class teditex : public TEdit {
public:
    enum class talignment { leftjustify, rightjustify, center };

    teditex(std::string name, int left, int top, int width, int height);
    ~teditex() override;

    talignment AlignText = talignment::leftjustify;
    // Draws over the background bitmap instead of a brush.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    // The picture under the field, the field's size, drawn at the field's top-left corner (its
    // border included).
    TBitmap& Background() { return background_; }
    // A sunken border (the default) or none; set before the window is made.
    bool BorderSingle = true;

    // Keys pressed in the field; setting the key to 0 keeps it (and the character it makes) from
    // the field.
    std::function<void(teditex&, WORD& key, TShiftState shift)> OnKeyDown;

    // Geometry in the form's client coordinates.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    // The field's own font (the form's until set).
    void SetFont(const std::string& name, int height);

    // Paints the field now through an off-screen picture (when transparent).
    void Repaint();
    // The form's answer to the colour notifications of this field (WM_CTLCOLOREDIT and
    // WM_CTLCOLORSTATIC); false when the field is not transparent and the form's default holds.
    bool ColorMessage(HDC dc, LRESULT& result);
    void Notify(WORD code) override;

protected:
    DWORD Style() const override;
    DWORD ExStyle() const override { return BorderSingle ? WS_EX_CLIENTEDGE : 0; }
    void HandleCreated() override;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT CallDefault(UINT message, WPARAM wparam, LPARAM lparam);
    void Unsubclass();
    // The client area's offset inside the window (the border's width).
    POINT BorderOffset() const;
    // Draws the background bitmap at the border offset into a context of the client's size.
    void DrawBackground(HDC dc);
    void PaintTransparent(HDC target);
    void RemoveLineBreaks();

    WNDPROC oldproc_ = nullptr;
    TBitmap background_;
    TBitmap offscreen_;
    tfonthandle font_;
    bool transparent_ = false;
    bool repainting_ = false;
    bool changing_ = false;
    bool swallowchar_ = false;
};
