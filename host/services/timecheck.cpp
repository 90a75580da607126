#include "host/services/timecheck.h"

#include <cstdlib>
#include <string>

#include "classlib/application.h"
#include "host/services/servicesite.h"
#include "host/services/sntpquery.h"
#include "host/settings/mainformsettings.h"

void ttimecheck::Check()
{
    // One network flow at a time: a second check would run inside the first one's wait.
    if (site_.NetworkBusy())
        return;
    site_.TakeBusy();
    const std::string server = settings_.sntphost;
    site_.RaiseAndPlay("OnSNTPBegin", {server});
    site_.WaitScriptEnd();
    if (Application().Quitting()) {
        // The program is ending: no query, no more events.
        site_.GiveBackBusy();
        return;
    }

    TSntpTime first, second;
    int32_t found = 0;
    if (SntpQuery(server, first, second, 0, found) != 0) {
        // The last successful check's difference stays.
        site_.RaiseAndPlay("OnSNTPFailure", {server});
    } else {
        difference = found;
        const int64_t size = std::llabs(int64_t(found));
        site_.RaiseAndPlay("OnSNTPCompare", {server, FormatTimeRecord(second), FormatTimeRecord(first), std::to_string(size)});
    }
    site_.GiveBackBusy();
}
