/*
 * Gives the script variable expander its values from the main window, the clock and the screen.
 * Each method reads one value at call time and keeps no state of its own. Where a part such as the
 * installer, the time check or the conversation module is missing, the answer is empty text or 0.
 */
#include "host/mainform/mainformvariables.h"

#include "core/clock.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "host/mainform/_mainform.h"
#include "host/ghosts/packageinstall.h"
#include "host/modules/tai.h"
#include "host/services/timecheck.h"

std::string tmainformvariables::FindSstpEntry(const std::string& key)
{
    return form_.FindSstpEntry(key);
}

std::string tmainformvariables::LastGhostName()
{
    return form_.ghost().oldsakuraname;
}

std::string tmainformvariables::LastObjectName()
{
    return form_.installer_ ? form_.installer_->lastobjectname : std::string();
}

int tmainformvariables::NtpDiffSecond()
{
    return form_.timecheck_ ? form_.timecheck_->difference : 0;
}

int tmainformvariables::ScreenWidth()
{
    return ::ScreenWidth();
}

int tmainformvariables::ScreenHeight()
{
    return ::ScreenHeight();
}

std::string tmainformvariables::SakuraName()
{
    return form_.ghost().sakuraname;
}

std::string tmainformvariables::KeroName()
{
    return form_.ghost().keroname;
}

std::string tmainformvariables::UserName()
{
    return form_.username();
}

LocalTime tmainformvariables::Now()
{
    return Clock().Now();
}

uint32_t tmainformvariables::TickCount()
{
    return Clock().TickCount();
}

int tmainformvariables::RandomBelow(int n)
{
    // A zero or negative n gives 0.
    return n > 0 ? ::RandomBelow(n) : 0;
}

std::string tmainformvariables::Word(const std::string& type)
{
    if (!form_.shiorihost())
        return std::string();
    // "dms" has its own call; any other type is asked for with a backslash before it, e.g. "ms" as
    // "\ms".
    if (type == "dms")
        return form_.shiorihost()->DmsWord();
    return form_.shiorihost()->WordByType("\\" + type);
}
