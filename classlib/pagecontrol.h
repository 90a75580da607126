// A page control: a row of tabs, one page (TTabSheet) shown below them at a time. A page is a
// window of its own over the tab control's display area that holds the controls of that page
// (their Parent); it passes their reports on to the form, so their handlers work as anywhere.
#pragma once

#include "controls.h"

#include <functional>
#include <string>
#include <vector>

class TTabSheet;

class TPageControl : public TControl {
public:
    TPageControl(std::string name, int left, int top, int width, int height);
    ~TPageControl() override;

    // The code page of the tab captions (0: the system's ANSI code page); set before the window
    // is made.
    unsigned CodePage = 0;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Page(int index) const;
    // -1 / null: no page yet.
    int ActivePageIndex() const { return active_; }
    TTabSheet* ActivePage() const { return active_ >= 0 ? pages_[static_cast<size_t>(active_)] : nullptr; }
    // Shows the page and hides the others; the tab follows. OnChange does not run.
    void SetActivePage(TTabSheet* page);
    void SetActivePageIndex(int index);
    // The user chose another tab.
    std::function<void(TPageControl&)> OnChange;

    bool ParentMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

protected:
    const char* ClassName() const override;
    DWORD Style() const override { return WS_CLIPSIBLINGS | WS_TABSTOP; }
    unsigned TextCodePage() const override { return CodePage; }
    void HandleCreated() override;

private:
    friend class TTabSheet;
    friend LRESULT CALLBACK TabSheetWindowProc(HWND, UINT, WPARAM, LPARAM);
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void InsertTab(int index);
    void UpdateTab(TTabSheet* page);
    // Places a page's window over the display area and shows it when it is the active one.
    void PlacePage(TTabSheet& page);

    std::vector<TTabSheet*> pages_;
    int active_ = -1;
};

// One page of a page control. Its caption is the tab's text.
class TTabSheet : public TControl {
public:
    TTabSheet(std::string name, TPageControl& pagecontrol);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return pagecontrol_; }
    int PageIndex() const;

protected:
    const char* ClassName() const override;
    DWORD Style() const override { return WS_CLIPCHILDREN; }
    DWORD ExStyle() const override { return WS_EX_CONTROLPARENT; }
    void HandleCreated() override;

private:
    friend class TPageControl;
    friend LRESULT CALLBACK TabSheetWindowProc(HWND, UINT, WPARAM, LPARAM);
    TPageControl* pagecontrol_;
};
