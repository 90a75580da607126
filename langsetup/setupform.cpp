#include "langsetup/setupform.h"

#include "classlib/controls.h"
#include "core/codepage.h"
#include "core/messagebox.h"
#include "langsetup/languagechoices.h"

namespace {

// The form's font is Shift-JIS. The display names come each in its file's code page (Korean in
// 949, Japanese in 932): the list gets them all as UTF-8, through a wide control.
const unsigned FontCodePage = 932;
const unsigned ListCodePage = 65001;
// "ＭＳ Ｐゴシック"
const char* const FormFontName = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

// A label as wide as its caption needs in the font the system found for the form's (the given
// width fits the intended face; a substitute may be wider).
void FitToCaption(TLabel& label, HFONT font)
{
    HWND h = label.Handle();
    if (!h || !font)
        return;
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, label.Caption().c_str(), static_cast<int>(label.Caption().size()), &size);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    RECT r;
    GetWindowRect(h, &r);
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    if (size.cx > width || size.cy > height)
        SetWindowPos(h, nullptr, 0, 0, size.cx > width ? size.cx : width, size.cy > height ? size.cy : height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

Tsetupform::Tsetupform(std::string appfolder, tsetupoutcome& outcome)
    : TForm("setupform"), appfolder_(std::move(appfolder)), outcome_(outcome)
{
}

std::string Tsetupform::ProfilePath() const
{
    return appfolder_ + "profile\\mainform.txt";
}

void Tsetupform::Layout()
{
    // A single fixed border and no system menu, so the title bar shows no buttons.
    layout.style = WS_CAPTION | WS_CLIPCHILDREN;
    layout.left = 233;
    layout.top = 106;
    layout.clientwidth = 427;
    layout.clientheight = 85;
    layout.font.name = FormFontName;
    layout.font.codepage = FontCodePage;
    layout.font.charset = SHIFTJIS_CHARSET;
    layout.font.height = -12;

    language = &Own<TLabel>("language", 13, 16, 45, 12);
    language->SetCaption("language");
    languagecbox = &Own<TComboBox>("languagecbox", 72, 14, 337, 20);
    languagecbox->CodePage = ListCodePage;
    languagecbox->TabOrder = 0;
    okbutton = &Own<TButton>("okbutton", 336, 48, 75, 25);
    okbutton->SetCaption("OK");
    okbutton->Default = true;
    okbutton->Cancel = true;
    okbutton->TabOrder = 1;
    okbutton->OnClick = [this](TButton&) { okbuttonClick(); };
}

void Tsetupform::FormCreate()
{
    const std::string current = ReadCurrentLanguage(ProfilePath());
    SetCaption("");
    FitToCaption(*language, ControlFont());
    const tlanguagelist list = ReadLanguageFolder(appfolder_ + "language");
    filenames_ = list.filenames;
    for (int32_t i = 0; i < list.displaynames.Count(); ++i) {
        const std::u16string shown = CodePageToWide(list.displaynames[i], list.codepages[static_cast<size_t>(i)]);
        languagecbox->AddItem(WideToCodePage(shown.data(), shown.size(), ListCodePage));
    }
    languagecbox->SetItemIndex(FindLanguageSelection(filenames_, current));
}

void Tsetupform::FormDestroy()
{
    filenames_.Clear();
}

void Tsetupform::okbuttonClick()
{
    Close();
}

// Every way of closing comes here (OK, Enter, Esc, WM_CLOSE from Alt+F4 or the taskbar), so the
// selection is written whichever the user took.
void Tsetupform::FormClose()
{
    if (closing_)
        return;
    closing_ = true;
    // Nothing selected (or no language files) writes the empty text.
    const std::string choice = filenames_.Get(languagecbox->ItemIndex());
    std::string error;
    if (WriteLanguageChoice(ProfilePath(), choice, error)) {
        outcome_.written = true;
        return;
    }
    outcome_.failed = true;
    ShowMessageBox("The language setting could not be saved; the settings file was left as it was.\r\n\r\n" + error,
                   "langsetup", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
