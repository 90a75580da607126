// The time-server check's entry on the main window.
#include "host/mainform/_mainform.h"

#include "host/services/timecheck.h"

void Tmainform::sntpbuttonClick()
{
    timecheck_->Check();
}
