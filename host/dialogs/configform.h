// The settings dialog: the main window's settings and the SSTP server's switches on nine pages.
// Some changes act at once (the message speed, the opacities, the layered style, the status
// window, the accounts); the characters' bottom line acts when its field is left or OK is
// pressed; the rest is stored when OK is pressed, and OK is the only way out (Esc presses it; the
// close box alone does nothing). The window is a wide one: its title, like its controls' texts,
// is in the language file's code page whatever the system's.
#pragma once

#include "classlib/form.h"
#include "host/settings/configmodel.h"
#include "host/settings/languagefile.h"

#include <array>
#include <string>

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TOpenDialog;
class TPageControl;
class TTabSheet;
class TTrackBar;
class tadvancedform;
class tsstpgrammar;
class ttimerex;

// What the dialog shows and changes; the main window fills it (tests give windows of their own).
// Null pointers stand for what does not exist.
struct tconfigtargets {
    tmainformsettings* settings = nullptr;
    tsstpgrammar* server = nullptr;
    ttimerex* messagetimer = nullptr;
    // The first and second character's windows, and the first and second balloon.
    std::array<tadvancedform*, 2> characters{};
    std::array<tadvancedform*, 2> balloons{};
    TForm* statuswindow = nullptr;
    // The load overlay (none without the counter library): shown and hidden with the status window.
    TForm* loadwindow = nullptr;
    bool* alwaystrayiconinvisible = nullptr;
    // The captions' file and code page (0: the system's), and its fonts.
    tlanguagefile* language = nullptr;
    unsigned codepage = 0;
    tlanguagefonts fonts;
    bool layeredavailable = true;
};

class Tconfigform : public TForm {
public:
    explicit Tconfigform(const tconfigtargets& targets);
    ~Tconfigform() override;

    // The caption of the window as the layout gives it ("基礎設定").
    static const char* const DefaultCaption;

    TPageControl* pagecontrol = nullptr;
    TTabSheet *uitab = nullptr, *gfxtab = nullptr, *sstptab = nullptr, *proxytab = nullptr, *browsertab = nullptr,
              *mailtab = nullptr, *sntptab = nullptr, *headlinetab = nullptr, *developtab = nullptr;
    TButton* okbutton = nullptr;
    TOpenDialog* opendialog = nullptr;
    // UI
    TTrackBar *messagespeedbar = nullptr, *closemessageintervalbar = nullptr;
    TCheckBox *autoclosecbox = nullptr, *activateontalkcbox = nullptr, *autocheckinnightonlycbox = nullptr,
              *fastheadlinecbox = nullptr, *autochangecbox = nullptr;
    TEdit* autochangeintervaledit = nullptr;
    TLabel* autochangeintervallabel = nullptr;
    // GFX
    TTrackBar *alphabar0 = nullptr, *alphabar1 = nullptr;
    TLabel *alphabar0label = nullptr, *alphabar1label = nullptr;
    TCheckBox* alwayslayeredcbox = nullptr;
    TComboBox* fademethodcbox = nullptr;
    TEdit* desktopbottomedit = nullptr;
    // SSTP
    TCheckBox *localsstpenabledcbox = nullptr, *remotesstpenabledcbox = nullptr;
    TEdit* serverloglimitedit = nullptr;
    TComboBox* sstpportcbox = nullptr;
    // Proxy
    TCheckBox* proxyenabledcbox = nullptr;
    TComboBox* proxysbox = nullptr;
    TEdit *proxyedit = nullptr, *proxyusernameedit = nullptr, *proxypasswordedit = nullptr;
    // Browser
    TEdit* browseredit = nullptr;
    TButton* browserbrowsebutton = nullptr;
    // Mail
    TComboBox* mailsbox = nullptr;
    TEdit *popserveredit = nullptr, *popserverusernameedit = nullptr, *popserverpasswordedit = nullptr;
    TCheckBox* apopcbox = nullptr;
    TCheckBox* mailautocheckbutton = nullptr;
    TEdit* mailautocheckintervaledit = nullptr;
    // SNTP, headlines
    TEdit* sntphostedit = nullptr;
    TCheckBox* headlinesensorcbox = nullptr;
    TEdit* headlinecheckintervaledit = nullptr;
    // Development
    TCheckBox *developuicbox = nullptr, *againstniseshioricbox = nullptr, *againstmovecbox = nullptr,
              *alwaystrayiconinvisiblecbox = nullptr, *leavebackupfilecbox = nullptr, *statevisiblecbox = nullptr;

    bool OkPressed() const { return okpressed_; }

    // The handlers (the controls call them; tests may too).
    void okbuttonClick();
    void proxysboxChange();
    void proxyeditChange();
    void mailsboxChange();
    void popservereditChange();
    void messagespeedbarChange();
    void alphabar0Change();
    void alphabar1Change();
    void alwayslayeredcboxClick();
    // Typing in the bottom-line field only marks it; leaving the field (or OK) applies it.
    void desktopbottomeditChange();
    void desktopbottomeditExit();
    void autochangecboxClick();
    void statevisiblecboxClick();
    void browserbrowsebuttonClick();

protected:
    const char* WindowClassName() const override { return "Tconfigform"; }
    bool WideWindow() const override { return true; }
    void Layout() override;
    void Loaded() override;
    void FormCreate() override;
    void FormCloseQuery(bool& canclose) override;

private:
    // The caption of a component from the language file, the layout's as the default.
    std::string Text(const std::string& component, const char* fallback) const;
    TLabel& AddLabel(TTabSheet& page, const char* name, const char* caption, int left, int top, int width,
                     int height = 14);
    TCheckBox& AddCheckBox(TTabSheet& page, const char* name, const char* caption, int left, int top);
    TEdit& AddEdit(TTabSheet& page, const char* name, int left, int top, int width);
    TTrackBar& AddTrackBar(TTabSheet& page, const char* name, int left, int top, int min, int max, int frequency);
    TComboBox& AddList(TTabSheet& page, const char* name, int left, int top, int width);
    // The pages of Layout, each on its sheet, and the controls' handlers once all are made.
    void LayoutUiPage();
    void LayoutGfxPage();
    void LayoutSstpPage();
    void LayoutProxyPage();
    void LayoutBrowserPage();
    void LayoutMailPage();
    void LayoutSntpPage();
    void LayoutHeadlinePage();
    void LayoutDevelopPage();
    void ConnectHandlers();
    void FillAccountList(TComboBox& list, const std::vector<std::string>& entries, int current);
    tconfigvalues Values() const;
    // Stores a bottom line typed since it was last applied, and lets the characters settle on it.
    void ApplyDesktopBottom();

    tconfigtargets targets_;
    tmainformsettings scratch_;
    tmainformsettings& settings_;
    bool okpressed_ = false;
    // Set while the dialog fills the account fields: their change handlers then stay quiet.
    bool loading_ = false;
    // Set while the dialog fills itself: nothing acts at once meanwhile.
    bool filling_ = false;
    // The bottom-line field was typed in since its value was last applied.
    bool desktopbottomtyped_ = false;
};
