// The base of the main window: what belongs to the application as a whole — the notification-
// area icon, keeping the host's windows on top, the taskbar button, a first-start hook and the
// application-wide activation and exception handlers.
#pragma once

#include "advancedform.h"

#include <shellapi.h>

#include <memory>
#include <string>

// What the notification-area icon shows of the about-box component.
class tversionsource {
public:
    virtual ~tversionsource() = default;
    virtual std::string ApplicationTitle() const = 0;
    virtual std::string VersionValue() const = 0;
    virtual HICON SmallIcon() const = 0;
};

class tprimaryform : public tadvancedform {
public:
    explicit tprimaryform(std::string name);
    ~tprimaryform() override;

    bool stayontop() const { return stayontop_; }
    void SetStayOnTop(bool value);
    bool taskbarvisible() const { return taskbarvisible_; }
    void SetTaskbarVisible(bool value);
    bool alwaystrayiconvisible() const { return alwaystrayiconvisible_; }
    void SetAlwaysTrayIconVisible(bool value);
    bool minimized() const { return minimized_; }
    // The class of every host's main window: a window handle read from outside (the running-
    // instance file, the shared memory, a message) counts as a host only when it is a live window
    // of this class.
    static const char* const HostWindowClass;
    static bool IsHostWindow(HWND window);
    void SetMinimized(bool value);
    bool alwaystrayiconinvisible = false;
    tversionsource* versiondialogalias = nullptr;
    // The code page of the host's texts (the language file's; 0 = the system's ANSI code page).
    unsigned textcodepage = 0;

    // Virtual operations, in this order, after those of tadvancedform.
    virtual void ApplicationActivate() { ApplyStayOnTop(); }
    virtual void ApplicationDeactivate() { ApplyStayOnTop(); }
    virtual void FirstBoot() = 0;
    virtual void TrayDoubleClick() = 0;

    void BringToFrontQuietly() override;
    void SaveProfile() override;
    void ProfileLoaded() override;

    void ApplyStayOnTop();
    void ApplyTaskbarVisible();
    void ShowTrayIcon();
    void RemoveTrayIcon();
    bool TrayIconShown() const { return iconshown_; }
    // The notification-area icon's record as given to the system (null while not shown).
    const NOTIFYICONDATAA* TrayIconRecord() const { return icon_.get(); }
    HWND TrayIconWindow() const { return iconwindow_; }
    const std::string& Tooltip() const { return tooltip_; }
    // The tip the icon shows when the mouse is over it (at most 63 bytes are shown).
    void SetTooltip(const std::string& text) { tooltip_ = text; }
    // The icon window's messages (callback WM_USER, lParam the mouse message).
    void TrayMessage(LPARAM mousemessage);

protected:
    void Loaded() override;
    void Destroyed() override;
    void DoShow() override;
    void DoHide() override;

private:
    std::string Title() const;

    bool stayontop_ = false;
    bool taskbarvisible_ = false;
    bool alwaystrayiconvisible_ = false;
    bool minimized_ = false;
    bool loaded_ = false;
    bool iconshown_ = false;
    std::unique_ptr<NOTIFYICONDATAA> icon_;
    HWND iconwindow_ = nullptr;
    std::string tooltip_;
};

// The tip of the notification-area icon: at most 63 bytes, never ending in half a double-byte
// character of the text's code page (0 = the system's ANSI code page).
std::string TrayTip(const std::string& text, unsigned codepage = 0);
