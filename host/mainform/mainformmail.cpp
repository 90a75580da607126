// The mail check's side of the main window: its entry and the window it repaints and raises.
#include "host/mainform/mainformmail.h"

#include "host/mainform/_mainform.h"

void tmainformmailwindow::Repaint()
{
    InvalidateRect(form_.Handle(), nullptr, FALSE);
}

void tmainformmailwindow::BringToFrontQuietly()
{
    form_.BringToFrontQuietly();
}

void Tmainform::CheckMail()
{
    mailcheck_->Check();
}
