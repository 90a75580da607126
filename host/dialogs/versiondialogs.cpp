/*
 * Fills and shows the about box from the version texts and keeps its own copy of the small icon
 * for the box's caption.
 */
#include "host/dialogs/versiondialogs.h"

#include "classlib/application.h"
#include "classlib/memo.h"
#include "core/scopeexit.h"
#include "foundation/filehelpers.h"
#include "host/dialogs/_versionforms.h"

tversiondialogs::tversiondialogs() = default;

tversiondialogs::~tversiondialogs() = default;

void tversiondialogs::SetSmallIcon(HICON icon)
{
    // The copy is made before the old icon goes: `icon` may be the one held.
    icon_ = ticonhandle(icon ? CopyIcon(icon) : nullptr);
}

std::string tversiondialogs::Text() const
{
    std::string text;
    for (const std::string& line : VersionMemoLines(*this, extralines))
        text += line + "\r\n";
    return text;
}

int tversiondialogs::Execute()
{
    // An empty programfolder means the program's own folder.
    Tversionforms& form = Application().CreateForm<Tversionforms>(programfolder.empty() ? AppFolder() : programfolder);
    form_ = &form;
    // Runs on every exit, a throw from ShowModal included, so form_ never points at a freed
    // window.
    const tscopeexit release([this, &form] {
        form_ = nullptr;
        Application().FreeForm(&form);
    });
    form.SetCaption("About " + applicationtitlee);
    form.memo->SetLines(VersionMemoLines(*this, extralines));
    form.DrawTitle(applicationtitle);
    if (icon_)
        SendMessageA(form.Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.get()));
    return form.ShowModal();
}
