/*
 * Builds and runs the host's settings dialog: nine tab pages of labels, check boxes, edits, track
 * bars and lists, each captioned from the language file's "configform.strings" section or else
 * from the built-in captions, and all shown in UTF-8. Layout creates every control and then wires
 * the handlers. FormCreate fills the controls from the settings and the live targets while
 * filling_ is set, so those handlers stay idle. Transparency, layering, message speed, the status
 * windows and the proxy and mail accounts take effect as they change; the remaining fields are
 * gathered by Values and stored only when OK is pressed, which is also the only way the window
 * closes.
 */
#include "host/dialogs/configform.h"

#include "classlib/application.h"
#include "classlib/controls.h"
#include "classlib/opendialog.h"
#include "classlib/pagecontrol.h"
#include "classlib/trackbar.h"
#include "core/codepage.h"
#include "foundation/drawhelpers.h"
#include "foundation/timerex.h"
#include "host/windows/advancedform.h"
#include "language/defaultcaptions.h"
#include "net/sstpgrammar.h"

#include <utility>

// The window caption used when the language file has no "form" entry; Layout passes it to Text as
// the fallback.
const char* const Tconfigform::DefaultCaption = defaultcaptions::configform::form;

namespace {

// The language-file section whose entries replace the built-in captions; Text looks each one up by
// the control's own name, such as "okbutton" or "fademethodcbox.none".
const char* const kSection = "configform.strings";
// The captions of that section, as the Japanese language file says them.
namespace captions = defaultcaptions::configform;

// The dialog keeps its texts in UTF-8: a caption of the language file (in the language's code
// page) and a built-in one the file lacks (in the built-in captions' code page) stand side by
// side, each converted from the code page it is written in, and the dialog's wide windows show
// both whatever the system's code page. (The fonts' names stay in the language's code page.)
constexpr unsigned kTextCodePage = CP_UTF8;

// Decodes `text` from `codepage` to UTF-16 and encodes it again in UTF-8, so captions written in
// any code page end up in the single code page the dialog's windows are told to use.
std::string DialogText(const std::string& text, unsigned codepage)
{
    const std::u16string wide = CodePageToWide(text, codepage);
    return WideToCodePage(wide.data(), wide.size(), kTextCodePage);
}

// A control whose texts are in the dialog's code page, whatever the system's.
template <class T>
class tcoded : public T {
public:
    // The code page comes first and every other argument goes unchanged to T's constructor, so any
    // control type can be wrapped without its own parameter list changing.
    template <class... Args>
    explicit tcoded(unsigned codepage, Args&&... args) : T(std::forward<Args>(args)...), codepage_(codepage)
    {
    }

protected:
    // Every text of the wrapped control is read and written in this code page rather than the
    // system's.
    unsigned TextCodePage() const override { return codepage_; }

private:
    unsigned codepage_;
};

// A label that underlines the character after "&", as the captions of the language file mean it.
class taccellabel : public TLabel {
public:
    taccellabel(std::string name, int left, int top, int width, int height)
        : TLabel(std::move(name), left, top, width, height)
    {
    }

protected:
    // Plain left-aligned static text without SS_NOPREFIX, so the system draws "&x" as an
    // underlined x and the access keys in the language file's captions show.
    DWORD Style() const override { return SS_LEFT; }
};

// The height of one line of label text; the bottom-line title on the GFX page is three lines (42
// pixels) tall.
constexpr int kLineHeight = 14;
// The right edge, in page coordinates, that all check boxes share: AddCheckBox gives each one the
// width kCheckWidth - left, so a box at left 8 is 327 wide.
constexpr int kCheckWidth = 335;
constexpr int kCheckHeight = 18;
constexpr int kEditHeight = 20;
constexpr int kBarWidth = 260;
constexpr int kBarHeight = 30;

}  // namespace

// When targets.settings is null, reads and writes go to scratch_ instead, so the dialog still runs
// but nothing it stores reaches the caller.
Tconfigform::Tconfigform(const tconfigtargets& targets)
    : TForm("configform"), targets_(targets), settings_(targets.settings ? *targets.settings : scratch_)
{
}

Tconfigform::~Tconfigform() = default;

// A caption found in the language file is in targets_.codepage, while the fallback is in the
// built-in captions' code page; either way the result is UTF-8. With no language file, the
// fallback is always used.
std::string Tconfigform::Text(const std::string& component, const char* fallback) const
{
    std::string caption;
    if (targets_.language && targets_.language->FindCaption(kSection, component, caption))
        return DialogText(caption, targets_.codepage);
    return DialogText(fallback, defaultcaptions::kCodePage);
}

TLabel& Tconfigform::AddLabel(TTabSheet& page, const char* name, const char* caption, int left, int top, int width,
                              int height)
{
    // The label is both coded (UTF-8) and access-key aware; its name is also its key in the
    // language file.
    TLabel& label = Own<tcoded<taccellabel>>(kTextCodePage, name, left, top, width, height);
    label.SetParent(&page);
    label.SetCaption(Text(name, caption));
    return label;
}

TCheckBox& Tconfigform::AddCheckBox(TTabSheet& page, const char* name, const char* caption, int left, int top)
{
    // Check boxes get the fixed height and run to the shared right edge, so a box indented further
    // gets narrower rather than wider.
    TCheckBox& box = Own<tcoded<TCheckBox>>(kTextCodePage, name, left, top, kCheckWidth - left, kCheckHeight);
    box.SetParent(&page);
    box.SetCaption(Text(name, caption));
    return box;
}

TEdit& Tconfigform::AddEdit(TTabSheet& page, const char* name, int left, int top, int width)
{
    // Edits are plain TEdit controls, not tcoded ones, so their text stays in whatever code page
    // TEdit uses by default.
    TEdit& edit = Own<TEdit>(name, left, top, width, kEditHeight);
    edit.SetParent(&page);
    return edit;
}

TTrackBar& Tconfigform::AddTrackBar(TTabSheet& page, const char* name, int left, int top, int min, int max,
                                    int frequency)
{
    // Every bar has the same size; `frequency` is the tick spacing between `min` and `max`.
    TTrackBar& bar = Own<TTrackBar>(name, left, top, kBarWidth, kBarHeight);
    bar.SetParent(&page);
    bar.SetRange(min, max);
    bar.SetFrequency(frequency);
    return bar;
}

TComboBox& Tconfigform::AddList(TTabSheet& page, const char* name, int left, int top, int width)
{
    // Lists share the edits' height; only fademethodcbox is switched to UTF-8 afterwards, because
    // only its items are captions.
    TComboBox& list = Own<TComboBox>(name, left, top, width, kEditHeight);
    list.SetParent(&page);
    return list;
}

// The order matters: the tab sheets must exist before the Layout*Page calls place controls on
// them, and ConnectHandlers runs last because it dereferences controls from every page.
void Tconfigform::Layout()
{
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Over the characters while they stand in the topmost band.
    if (HostWindowsTopmost())
        layout.exstyle |= WS_EX_TOPMOST;
    layout.clientwidth = 361;
    layout.clientheight = 393;
    // A wide window: the caption reads right whatever the system's code page.
    layout.caption = Text("form", DefaultCaption);
    layout.codepage = kTextCodePage;
    // The dialogs' font of the language file; its character set by name.
    layout.font.name = targets_.fonts.systemfontname;
    layout.font.height = targets_.fonts.systemfontheight;
    layout.font.codepage = targets_.codepage;
    FontForCharset(layout.font, targets_.fonts.systemfontcharset);

    TPageControl& pages = Own<TPageControl>("pagecontrol", 4, 4, 353, 352);
    // Tab captions come from Text, so the page control must read them as UTF-8.
    pages.CodePage = kTextCodePage;
    pages.TabOrder = 0;
    pagecontrol = &pages;
    // Each sheet's name is also its language-file key; when the file lacks that key, the sheet
    // uses the built-in caption.
    auto sheet = [&](const char* name, const char* caption) {
        TTabSheet& page = Own<TTabSheet>(name, pages);
        page.SetCaption(Text(std::string(name), caption));
        return &page;
    };
    uitab = sheet("uitab", captions::uitab);
    gfxtab = sheet("gfxtab", captions::gfxtab);
    sstptab = sheet("sstptab", captions::sstptab);
    proxytab = sheet("proxytab", captions::proxytab);
    browsertab = sheet("browsertab", captions::browsertab);
    mailtab = sheet("mailtab", captions::mailtab);
    sntptab = sheet("sntptab", captions::sntptab);
    headlinetab = sheet("headlinetab", captions::headlinetab);
    developtab = sheet("developtab", captions::developtab);

    LayoutUiPage();
    LayoutGfxPage();
    LayoutSstpPage();
    LayoutProxyPage();
    LayoutBrowserPage();
    LayoutMailPage();
    LayoutSntpPage();
    LayoutHeadlinePage();
    LayoutDevelopPage();

    okbutton = &Own<tcoded<TButton>>(kTextCodePage, "okbutton", 280, 362, 75, 25);
    okbutton->SetCaption(Text("okbutton", captions::okbutton));
    // Default and Cancel are both set, so Enter and Esc both press OK; since FormCloseQuery
    // refuses any close until OK is pressed, this button is the only way out.
    okbutton->Default = true;
    okbutton->Cancel = true;
    okbutton->ModalResult = mrOk;
    okbutton->TabOrder = 1;

    ConnectHandlers();
}

// The UI page: the balloon's speed and closing, and the timed checks.
void Tconfigform::LayoutUiPage()
{
    AddLabel(*uitab, "messagespeedtitlelabel", captions::messagespeedtitlelabel, 8, 8, 300);
    // Range 10 to 90 with a tick every 2; the position is handed to the message timer's SetDelay
    // unchanged.
    messagespeedbar = &AddTrackBar(*uitab, "messagespeedbar", 8, 24, 10, 90, 2);
    AddLabel(*uitab, "messagespeedfastlabel", captions::messagespeedfastlabel, 14, 56, 60);
    AddLabel(*uitab, "messagespeedslowlabel", captions::messagespeedslowlabel, 230, 56, 40);
    AddLabel(*uitab, "closemessageintervaltitlelabel", captions::closemessageintervaltitlelabel, 8, 80, 320);
    // Range 2000 to 16000 with a tick every 300; ConfigValuesOf and StoreConfigValues carry this
    // value to and from the settings.
    closemessageintervalbar = &AddTrackBar(*uitab, "closemessageintervalbar", 8, 96, 2000, 16000, 300);
    autoclosecbox = &AddCheckBox(*uitab, "autoclosecbox", captions::autoclosecbox, 8, 134);
    activateontalkcbox = &AddCheckBox(*uitab, "activateontalkcbox", captions::activateontalkcbox, 8, 156);
    autocheckinnightonlycbox =
        &AddCheckBox(*uitab, "autocheckinnightonlycbox", captions::autocheckinnightonlycbox, 8, 178);
    fastheadlinecbox = &AddCheckBox(*uitab, "fastheadlinecbox", captions::fastheadlinecbox, 8, 200);
    autochangecbox = &AddCheckBox(*uitab, "autochangecbox", captions::autochangecbox, 8, 222);
    // The interval field and its label are kept as members because autochangecboxClick shows and
    // hides both to follow the check box.
    autochangeintervaledit = &AddEdit(*uitab, "autochangeintervaledit", 26, 244, 60);
    autochangeintervallabel = &AddLabel(*uitab, "autochangeintervallabel", captions::autochangeintervallabel, 92, 247, 80);
}

// The GFX page: transparency, fades and the characters' bottom line.
void Tconfigform::LayoutGfxPage()
{
    // The alpha labels are kept, along with the bars, because FormCreate disables them all when
    // layered windows are unavailable.
    alphabar0label = &AddLabel(*gfxtab, "alphabar0label", captions::alphabar0label, 8, 8, 300);
    // Range 16 to 255; moving the bar sets the alpha of every character window at once.
    alphabar0 = &AddTrackBar(*gfxtab, "alphabar0", 8, 24, 16, 255, 8);
    alphabar1label = &AddLabel(*gfxtab, "alphabar1label", captions::alphabar1label, 8, 62, 300);
    alphabar1 = &AddTrackBar(*gfxtab, "alphabar1", 8, 78, 16, 255, 8);
    alwayslayeredcbox =
        &AddCheckBox(*gfxtab, "alwayslayeredcbox", captions::alwayslayeredcbox, 8, 116);
    AddLabel(*gfxtab, "fademethodlabel", captions::fademethodlabel, 8, 150, 130);
    fademethodcbox = &AddList(*gfxtab, "fademethodcbox", 140, 146, 180);
    fademethodcbox->CodePage = kTextCodePage;
    // The item order is the stored value: Values takes ItemIndex, so 0 means none, 1 background
    // and 2 foreground.
    fademethodcbox->AddItem(Text("fademethodcbox.none", captions::fademethodcbox_none));
    fademethodcbox->AddItem(Text("fademethodcbox.background", captions::fademethodcbox_background));
    fademethodcbox->AddItem(Text("fademethodcbox.foreground", captions::fademethodcbox_foreground));
    // The number is where the characters' bottom edge stands, so the title says how each kind of
    // value reads: "キャラクターの下端 (0: 作業領域の下端、正: 画面の上端からの y 座標、負: 作業領域
    // の下端からその分だけ上)".
    AddLabel(*gfxtab, "desktopbottomtitlelabel",
             captions::desktopbottomtitlelabel,
             8, 180, 325, 3 * kLineHeight);
    // Typing here only sets desktopbottomtyped_; the value reaches the settings and the windows in
    // ApplyDesktopBottom.
    desktopbottomedit = &AddEdit(*gfxtab, "desktopbottomedit", 26, 226, 60);
    AddLabel(*gfxtab, "desktopbottomlabel", captions::desktopbottomlabel, 92, 229, 80);
}

// The SSTP page: the servers, their log and port.
void Tconfigform::LayoutSstpPage()
{
    localsstpenabledcbox = &AddCheckBox(*sstptab, "localsstpenabledcbox", captions::localsstpenabledcbox, 8, 8);
    remotesstpenabledcbox = &AddCheckBox(*sstptab, "remotesstpenabledcbox", captions::remotesstpenabledcbox, 8, 30);
    AddLabel(*sstptab, "serverloglimittitlelabel", captions::serverloglimittitlelabel, 8, 66, 110);
    serverloglimitedit = &AddEdit(*sstptab, "serverloglimitedit", 124, 62, 60);
    AddLabel(*sstptab, "serverloglimitlabel", captions::serverloglimitlabel, 190, 66, 60);
    AddLabel(*sstptab, "sstpporttitlelabel", captions::sstpporttitlelabel, 8, 98, 110);
    sstpportcbox = &AddList(*sstptab, "sstpportcbox", 124, 94, 80);
    // The list offers this single item, and FormCreate selects it.
    sstpportcbox->AddItem("9801");
    AddLabel(*sstptab, "sstpportlabel", captions::sstpportlabel, 210, 98, 60);
}

// The proxy page.
void Tconfigform::LayoutProxyPage()
{
    proxyenabledcbox = &AddCheckBox(*proxytab, "proxyenabledcbox", captions::proxyenabledcbox, 8, 8);
    // Holds one entry per proxy account; choosing an entry loads that account into the three edits
    // below.
    proxysbox = &AddList(*proxytab, "proxysbox", 8, 32, 325);
    AddLabel(*proxytab, "proxyeditlabel", captions::proxyeditlabel, 8, 64, 320);
    proxyedit = &AddEdit(*proxytab, "proxyedit", 8, 80, 325);
    AddLabel(*proxytab, "proxyusernamelabel", captions::proxyusernamelabel, 8, 110, 155);
    proxyusernameedit = &AddEdit(*proxytab, "proxyusernameedit", 8, 126, 158);
    AddLabel(*proxytab, "proxypasswordlabel", captions::proxypasswordlabel, 175, 110, 155);
    proxypasswordedit = &AddEdit(*proxytab, "proxypasswordedit", 175, 126, 158);
    proxypasswordedit->PasswordChar = '*';
}

// The browser page.
void Tconfigform::LayoutBrowserPage()
{
    AddLabel(*browsertab, "browserlabel", captions::browserlabel, 8, 8, 320);
    browseredit = &AddEdit(*browsertab, "browseredit", 8, 26, 245);
    // The browse button is coded separately because it is made directly rather than through
    // AddCheckBox or AddLabel.
    browserbrowsebutton = &Own<tcoded<TButton>>(kTextCodePage, "browserbrowsebutton", 258, 24, 75, 24);
    browserbrowsebutton->SetParent(browsertab);
    browserbrowsebutton->SetCaption(Text("browserbrowsebutton", captions::browserbrowsebutton));
    opendialog = &Own<TOpenDialog>("opendialog");
    // "ブラウザさがし", in the built-in captions' code page whatever the system's.
    opendialog->Title = "\x83u\x83\x89\x83" "E\x83U\x82\xb3\x82\xaa\x82\xb5";
    // The title bytes above are in the built-in captions' code page, so the dialog is told to read
    // them that way.
    opendialog->TitleCodePage = defaultcaptions::kCodePage;
    // The file dialog lists only ".exe" files, matching the browser program the field names.
    opendialog->Filter = "EXE (*.exe) | *.exe";
}

// The mail page: the accounts and the timed check.
void Tconfigform::LayoutMailPage()
{
    // Holds one entry per mail account; mailsboxChange loads the chosen one into the fields below.
    mailsbox = &AddList(*mailtab, "mailsbox", 8, 8, 325);
    AddLabel(*mailtab, "popserverlabel", captions::popserverlabel, 8, 40, 320);
    popserveredit = &AddEdit(*mailtab, "popserveredit", 8, 56, 325);
    AddLabel(*mailtab, "popserverusernamelabel", captions::popserverusernamelabel, 8, 86, 155);
    popserverusernameedit = &AddEdit(*mailtab, "popserverusernameedit", 8, 102, 158);
    AddLabel(*mailtab, "popserverpasswordlabel", captions::popserverpasswordlabel, 175, 86, 155);
    popserverpasswordedit = &AddEdit(*mailtab, "popserverpasswordedit", 175, 102, 158);
    popserverpasswordedit->PasswordChar = '*';
    // APOP is part of the account: ConnectHandlers routes its clicks through popservereditChange,
    // so it is saved together with the host and the user.
    apopcbox = &AddCheckBox(*mailtab, "apopcbox", captions::apopcbox, 8, 130);
    mailautocheckbutton =
        &AddCheckBox(*mailtab, "mailautocheckbutton", captions::mailautocheckbutton, 8, 166);
    mailautocheckintervaledit = &AddEdit(*mailtab, "mailautocheckintervaledit", 26, 188, 60);
    AddLabel(*mailtab, "mailautocheckintervallabel", captions::mailautocheckintervallabel, 92, 191, 80);
}

// The time-server page.
void Tconfigform::LayoutSntpPage()
{
    AddLabel(*sntptab, "sntphostlabel", captions::sntphostlabel, 8, 8, 320);
    sntphostedit = &AddEdit(*sntptab, "sntphostedit", 8, 24, 325);
}

// The headline page.
void Tconfigform::LayoutHeadlinePage()
{
    headlinesensorcbox =
        &AddCheckBox(*headlinetab, "headlinesensorcbox", captions::headlinesensorcbox, 8, 8);
    headlinecheckintervaledit = &AddEdit(*headlinetab, "headlinecheckintervaledit", 26, 30, 60);
    AddLabel(*headlinetab, "headlinecheckintervallabel", captions::headlinecheckintervallabel, 92, 33, 80);
}

// The developer page.
void Tconfigform::LayoutDevelopPage()
{
    developuicbox = &AddCheckBox(*developtab, "developuicbox", captions::developuicbox, 8, 8);
    againstniseshioricbox =
        &AddCheckBox(*developtab, "againstniseshioricbox", captions::againstniseshioricbox, 8, 30);
    againstmovecbox = &AddCheckBox(*developtab, "againstmovecbox", captions::againstmovecbox, 8, 52);
    alwaystrayiconinvisiblecbox = &AddCheckBox(*developtab, "alwaystrayiconinvisiblecbox",
                                               captions::alwaystrayiconinvisiblecbox, 8, 74);
    leavebackupfilecbox =
        &AddCheckBox(*developtab, "leavebackupfilecbox", captions::leavebackupfilecbox, 8, 96);
    statevisiblecbox = &AddCheckBox(*developtab, "statevisiblecbox", captions::statevisiblecbox, 8, 118);
}

// The handlers of the controls.
void Tconfigform::ConnectHandlers()
{
    okbutton->OnClick = [this](TButton&) { okbuttonClick(); };
    proxysbox->OnChange = [this](TComboBox&) { proxysboxChange(); };
    for (TEdit* edit : {proxyedit, proxyusernameedit, proxypasswordedit})
        edit->OnChange = [this](TEdit&) { proxyeditChange(); };
    mailsbox->OnChange = [this](TComboBox&) { mailsboxChange(); };
    for (TEdit* edit : {popserveredit, popserverusernameedit, popserverpasswordedit})
        edit->OnChange = [this](TEdit&) { popservereditChange(); };
    // A click on the APOP box stores the mail account, just as a change to the server, user or
    // password edits does.
    apopcbox->OnClick = [this](TCheckBox&) { popservereditChange(); };
    messagespeedbar->OnChange = [this](TTrackBar&) { messagespeedbarChange(); };
    alphabar0->OnChange = [this](TTrackBar&) { alphabar0Change(); };
    alphabar1->OnChange = [this](TTrackBar&) { alphabar1Change(); };
    alwayslayeredcbox->OnClick = [this](TCheckBox&) { alwayslayeredcboxClick(); };
    desktopbottomedit->OnChange = [this](TEdit&) { desktopbottomeditChange(); };
    // Changes only mark the field as typed; leaving the field applies it, so the characters do not
    // jump on every keystroke.
    desktopbottomedit->OnExit = [this](TEdit&) { desktopbottomeditExit(); };
    autochangecbox->OnClick = [this](TCheckBox&) { autochangecboxClick(); };
    statevisiblecbox->OnClick = [this](TCheckBox&) { statevisiblecboxClick(); };
    browserbrowsebutton->OnClick = [this](TButton&) { browserbrowsebuttonClick(); };
}

// Centres the outer window on the primary screen: a 1024-pixel-wide screen and a 370-pixel-wide
// window give a left edge of 327.
void Tconfigform::Loaded()
{
    // Centred on the screen.
    SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2, (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2, Width(),
              Height());
}

// Replaces every item and then selects `current`; when the index is unchanged, the selection stays
// on the same entry even though its text may have changed.
void Tconfigform::FillAccountList(TComboBox& list, const std::vector<std::string>& entries, int current)
{
    list.Clear();
    for (const std::string& entry : entries)
        list.AddItem(entry);
    list.SetItemIndex(current);
}

void Tconfigform::FormCreate()
{
    // While filling_ is set, the handlers that act on live windows, the timer or the status
    // windows return at once, so setting a control's value here does not push it back to them.
    filling_ = true;
    pagecontrol->SetActivePage(gfxtab);
    // Whichever page was active before, the dialog opens on the UI page.
    pagecontrol->SetActivePage(uitab);
    sstpportcbox->SetItemIndex(0);
    // FormCloseQuery refuses to close until OK is pressed again.
    okpressed_ = false;

    // The status check box works only if a status window exists, and the transparency controls
    // only if layered windows are available.
    statevisiblecbox->SetEnabled(targets_.statuswindow != nullptr);
    for (TControl* control : std::initializer_list<TControl*>{alphabar0, alphabar1, alphabar0label, alphabar1label,
                                                               alwayslayeredcbox})
        control->SetEnabled(targets_.layeredavailable);
    // The first character and the first balloon supply the starting alpha; moving a bar later sets
    // every window of that kind.
    if (targets_.characters[0])
        alphabar0->SetPosition(targets_.characters[0]->masteralpha());
    if (targets_.balloons[0])
        alphabar1->SetPosition(targets_.balloons[0]->masteralpha());
    alwayslayeredcbox->SetChecked(targets_.characters[0] && targets_.characters[0]->alwayslayered());
    // The live timer's delay is preferred; the stored message speed is used only when no timer is
    // given.
    if (targets_.messagetimer)
        messagespeedbar->SetPosition(static_cast<int>(targets_.messagetimer->Delay()));
    else
        messagespeedbar->SetPosition(settings_.messagespeed);

    // With no server, default switches stand in, so ConfigValuesOf always has a value to read.
    tserverswitches server;
    if (targets_.server) {
        server.localenabled = targets_.server->localenabled;
        server.remoteenabled = targets_.server->remoteenabled;
        server.loglimit = targets_.server->loglimit;
    }
    // A null tray pointer counts as "not invisible".
    const bool trayinvisible = targets_.alwaystrayiconinvisible && *targets_.alwaystrayiconinvisible;
    const tconfigvalues v = ConfigValuesOf(settings_, server, trayinvisible);
    closemessageintervalbar->SetPosition(v.closemessageinterval);
    autoclosecbox->SetChecked(v.autoclose);
    activateontalkcbox->SetChecked(v.activateontalk);
    autocheckinnightonlycbox->SetChecked(v.autocheckinnightonly);
    fastheadlinecbox->SetChecked(v.fastheadline);
    autochangecbox->SetChecked(v.autochange);
    autochangeintervaledit->SetText(v.autochangeinterval);
    // autochangecboxClick has no filling_ guard, so calling it here makes the interval field's
    // visibility match the box that was just set.
    autochangecboxClick();
    fademethodcbox->SetItemIndex(v.fademethod);
    desktopbottomedit->SetText(v.desktopbottom);
    localsstpenabledcbox->SetChecked(v.localsstpenabled);
    remotesstpenabledcbox->SetChecked(v.remotesstpenabled);
    serverloglimitedit->SetText(v.serverloglimit);
    proxyenabledcbox->SetChecked(v.proxyenabled);
    browseredit->SetText(v.browserfilename);
    mailautocheckbutton->SetChecked(v.mailautocheck);
    mailautocheckintervaledit->SetText(v.mailautocheckinterval);
    sntphostedit->SetText(v.sntphost);
    headlinesensorcbox->SetChecked(v.headlinesensor);
    headlinecheckintervaledit->SetText(v.headlinecheckinterval);
    developuicbox->SetChecked(v.developui);
    againstniseshioricbox->SetChecked(v.againstniseshiori);
    againstmovecbox->SetChecked(v.againstmove);
    alwaystrayiconinvisiblecbox->SetChecked(v.alwaystrayiconinvisible);
    leavebackupfilecbox->SetChecked(v.leavebackupfile);
    statevisiblecbox->SetChecked(v.stateinvisible);

    FillAccountList(*proxysbox, ProxyListEntries(settings_), settings_.currentproxyid);
    // Loads the selected account into the edits; loading_ keeps the edits' own handlers from
    // storing it back half-filled.
    proxysboxChange();
    FillAccountList(*mailsbox, MailListEntries(settings_), settings_.currentmailid);
    mailsboxChange();
    filling_ = false;
}

// Every close, including the caption's close button, is refused until okbuttonClick has set
// okpressed_.
void Tconfigform::FormCloseQuery(bool& canclose)
{
    canclose = okpressed_;
}

// Reads each page's fields back, exactly as shown, into one tconfigvalues; alpha, layering,
// message speed and the accounts are absent because their handlers apply them as they change.
tconfigvalues Tconfigform::Values() const
{
    tconfigvalues v;
    v.closemessageinterval = closemessageintervalbar->Position();
    v.autoclose = autoclosecbox->Checked();
    v.activateontalk = activateontalkcbox->Checked();
    v.autocheckinnightonly = autocheckinnightonlycbox->Checked();
    v.fastheadline = fastheadlinecbox->Checked();
    v.autochange = autochangecbox->Checked();
    v.autochangeinterval = autochangeintervaledit->Text();
    v.fademethod = fademethodcbox->ItemIndex();
    v.desktopbottom = desktopbottomedit->Text();
    v.localsstpenabled = localsstpenabledcbox->Checked();
    v.remotesstpenabled = remotesstpenabledcbox->Checked();
    v.serverloglimit = serverloglimitedit->Text();
    v.proxyenabled = proxyenabledcbox->Checked();
    v.browserfilename = browseredit->Text();
    v.mailautocheck = mailautocheckbutton->Checked();
    v.mailautocheckinterval = mailautocheckintervaledit->Text();
    v.sntphost = sntphostedit->Text();
    v.headlinesensor = headlinesensorcbox->Checked();
    v.headlinecheckinterval = headlinecheckintervaledit->Text();
    v.developui = developuicbox->Checked();
    v.againstniseshiori = againstniseshioricbox->Checked();
    v.againstmove = againstmovecbox->Checked();
    v.alwaystrayiconinvisible = alwaystrayiconinvisiblecbox->Checked();
    v.leavebackupfile = leavebackupfilecbox->Checked();
    v.stateinvisible = statevisiblecbox->Checked();
    return v;
}

void Tconfigform::okbuttonClick()
{
    okpressed_ = true;
    // Enter presses OK without leaving the field: a bottom line typed last takes effect here.
    ApplyDesktopBottom();
    tserverswitches server;
    if (targets_.server) {
        server.localenabled = targets_.server->localenabled;
        server.remoteenabled = targets_.server->remoteenabled;
        server.loglimit = targets_.server->loglimit;
    }
    bool trayinvisible = targets_.alwaystrayiconinvisible && *targets_.alwaystrayiconinvisible;
    // Writes the values into settings_ and into the local server and tray copies; the copies are
    // then written back, each only to a target that exists.
    StoreConfigValues(Values(), settings_, server, trayinvisible);
    if (targets_.server) {
        targets_.server->localenabled = server.localenabled;
        targets_.server->remoteenabled = server.remoteenabled;
        targets_.server->loglimit = server.loglimit;
    }
    if (targets_.alwaystrayiconinvisible)
        *targets_.alwaystrayiconinvisible = trayinvisible;
}

void Tconfigform::proxysboxChange()
{
    // Set while the edits are filled, so proxyeditChange does not store the account midway, after
    // only the host has changed.
    loading_ = true;
    const int chosen = proxysbox->ItemIndex();
    // With no entry chosen (index -1), the current account id stays as it was.
    if (chosen >= 0)
        settings_.currentproxyid = chosen;
    const taccountfields account = ProxyAccount(settings_, settings_.currentproxyid);
    proxyedit->SetText(account.host);
    proxyusernameedit->SetText(account.username);
    proxypasswordedit->SetText(account.password);
    loading_ = false;
}

void Tconfigform::proxyeditChange()
{
    if (loading_)
        return;
    taccountfields account;
    account.host = proxyedit->Text();
    account.username = proxyusernameedit->Text();
    account.password = proxypasswordedit->Text();
    const int n = settings_.currentproxyid;
    // Stores the account under the current id and then refills the list so that entry's text shows
    // the edit, selecting the same index again.
    StoreProxyAccount(settings_, n, account);
    FillAccountList(*proxysbox, ProxyListEntries(settings_), n);
}

void Tconfigform::mailsboxChange()
{
    // As in proxysboxChange, loading_ keeps the field and APOP handlers from storing the account
    // while it is being loaded.
    loading_ = true;
    const int chosen = mailsbox->ItemIndex();
    if (chosen >= 0)
        settings_.currentmailid = chosen;
    const taccountfields account = MailAccount(settings_, settings_.currentmailid);
    popserveredit->SetText(account.host);
    popserverusernameedit->SetText(account.username);
    popserverpasswordedit->SetText(account.password);
    apopcbox->SetChecked(account.apop);
    loading_ = false;
}

void Tconfigform::popservereditChange()
{
    if (loading_)
        return;
    taccountfields account;
    account.host = popserveredit->Text();
    account.username = popserverusernameedit->Text();
    account.password = popserverpasswordedit->Text();
    account.apop = apopcbox->Checked();
    const int n = settings_.currentmailid;
    // Saves the mail account under the current id, then rebuilds the list so its entry text
    // follows, keeping the selection on that id.
    StoreMailAccount(settings_, n, account);
    FillAccountList(*mailsbox, MailListEntries(settings_), n);
}

void Tconfigform::messagespeedbarChange()
{
    if (filling_ || !targets_.messagetimer)
        return;
    ttimerex& timer = *targets_.messagetimer;
    // The timer is stopped, given the new delay and started again, so the new speed applies from
    // the next tick.
    timer.Stop();
    timer.SetDelay(static_cast<uint32_t>(messagespeedbar->Position()));
    timer.Start();
}

void Tconfigform::alphabar0Change()
{
    if (filling_)
        return;
    // Empty slots in the character list are skipped.
    for (tadvancedform* window : targets_.characters)
        if (window)
            window->SetMasterAlpha(alphabar0->Position());
}

void Tconfigform::alphabar1Change()
{
    if (filling_)
        return;
    for (tadvancedform* window : targets_.balloons)
        if (window)
            window->SetMasterAlpha(alphabar1->Position());
}

void Tconfigform::alwayslayeredcboxClick()
{
    if (filling_)
        return;
    // The same layering flag goes to every character window and every balloon window.
    const bool layered = alwayslayeredcbox->Checked();
    for (tadvancedform* window : targets_.characters)
        if (window)
            window->SetAlwaysLayered(layered);
    for (tadvancedform* window : targets_.balloons)
        if (window)
            window->SetAlwaysLayered(layered);
}

void Tconfigform::desktopbottomeditChange()
{
    // Every keystroke would move the characters to a bottom line on the way to the one meant
    // ("7" and "70" on the way to "700"): the number takes effect once the field is left.
    if (!filling_)
        desktopbottomtyped_ = true;
}

void Tconfigform::desktopbottomeditExit()
{
    ApplyDesktopBottom();
}

void Tconfigform::ApplyDesktopBottom()
{
    // Does nothing unless the field was typed in since the last apply; since it runs both on
    // leaving the field and on OK, a single edit is applied once.
    if (!desktopbottomtyped_)
        return;
    desktopbottomtyped_ = false;
    // TypedDesktopBottom turns the field's text into the stored value, whose sign and zero
    // meanings the title label above the field explains.
    settings_.desktopbottom = TypedDesktopBottom(desktopbottomedit->Text());
    // At the top of the screen the windows settle on the (new) bottom again.
    for (tadvancedform* window : targets_.characters)
        if (window)
            window->SetTop(0);
}

void Tconfigform::autochangecboxClick()
{
    // This handler has no filling_ guard: it only shows or hides the interval controls and touches
    // nothing live.
    const bool shown = autochangecbox->Checked();
    autochangeintervaledit->SetVisible(shown);
    autochangeintervallabel->SetVisible(shown);
}

void Tconfigform::statevisiblecboxClick()
{
    // With no status window, nothing happens, even if a load window exists.
    if (filling_ || !targets_.statuswindow)
        return;
    for (TForm* window : {targets_.statuswindow, targets_.loadwindow}) {
        if (!window)
            continue;
        // A tick hides both the status and the load window; clearing it shows them again.
        if (statevisiblecbox->Checked())
            window->Hide();
        else
            window->Show();
    }
}

void Tconfigform::browserbrowsebuttonClick()
{
    // The file dialog starts from the path in the field; if it is cancelled, the field keeps its
    // old text.
    opendialog->FileName = browseredit->Text();
    if (opendialog->Execute(Handle()))
        browseredit->SetText(opendialog->FileName);
}
