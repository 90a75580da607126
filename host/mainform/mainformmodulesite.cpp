/*
 * Passes each module-host request straight on to the main window held in form_ or to the system
 * helpers. Status lines go to the form, debug text is appended under the program folder, and
 * screen depth, size, working set and code page are read fresh on every call.
 */
#include "host/mainform/mainformmodulesite.h"

#include "foundation/systemhelpers.h"
#include "host/mainform/_mainform.h"

void tmainformmodulesite::AddStatusLine(const std::string& text)
{
    form_.AddStatusLine(text);
}

void tmainformmodulesite::ReplaceStatusLine(const std::string& text)
{
    form_.ReplaceStatusLine(text);
}

void tmainformmodulesite::DebugLine(const std::string& text)
{
    // The folder is ProgramFolder() with "log\" appended directly, so the program folder text must
    // end in a separator for the path to join.
    AppendDebugLine(form_.ProgramFolder() + "log\\", text);
}

int tmainformmodulesite::BitsPerPixel() const
{
    return ScreenBitsPerPixel();
}

int tmainformmodulesite::ScreenWidth() const
{
    return ::ScreenWidth();
}

int tmainformmodulesite::ScreenHeight() const
{
    return ::ScreenHeight();
}

double tmainformmodulesite::WorkingSetBytes() const
{
    return OwnWorkingSetBytes();
}

unsigned tmainformmodulesite::CodePage() const
{
    return static_cast<unsigned>(form_.codepage());
}

std::string tmainformmodulesite::ProgramFolder() const
{
    return form_.ProgramFolder();
}
