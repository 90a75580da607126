#include "host/services/timecheck.h"

#include <cstdlib>
#include <string>

#include "host/services/servicesite.h"
#include "host/services/sntpquery.h"
#include "host/settings/mainformsettings.h"

void ttimecheck::Check()
{
    // One network flow at a time: a second check would run inside the first one's wait. None
    // begins once the program is ending.
    if (site_.NetworkBusy() || site_.Ending())
        return;
    site_.TakeBusy();
    const std::string server = settings_.sntphost;
    site_.RaiseAndPlay("OnSNTPBegin", {server});
    // The user's Quit during the begin talk ends the wait: its goodbye plays now.
    site_.WaitScriptEnd();
    if (site_.Ending()) {
        // The program is ending: no query, no more events.
        site_.GiveBackBusy();
        return;
    }

    TSntpTime first, second;
    int32_t found = 0;
    const int32_t queried = SntpQuery(server, first, second, 0, found);
    if (site_.Ending()) {
        // A check the program's end overtook is told nothing: the goodbye was the last word.
    } else if (queried != 0) {
        // The last successful check's difference stays.
        site_.RaiseAndPlay("OnSNTPFailure", {server});
    } else {
        difference = found;
        const int64_t size = std::llabs(int64_t(found));
        site_.RaiseAndPlay("OnSNTPCompare", {server, FormatTimeRecord(second), FormatTimeRecord(first), std::to_string(size)});
    }
    site_.GiveBackBusy();
}
