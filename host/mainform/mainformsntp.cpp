#include <cstdlib>

#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/services/sntpquery.h"

void Tmainform::sntpbuttonClick()
{
    // One network flow at a time: a second check would run inside the first one's wait.
    if (player().networkbusy)
        return;
    player().SetNetworkBusy(true);
    const std::string server = sntphost;
    RaiseAndPlay("OnSNTPBegin", {server});
    player().WaitScriptEnd();
    if (Application().Quitting()) {
        // The program is ending: no query, no more events.
        player().SetNetworkBusy(false);
        return;
    }

    TSntpTime first, second;
    int32_t difference = 0;
    if (SntpQuery(server, first, second, 0, difference) != 0) {
        // The last successful check's difference stays.
        RaiseAndPlay("OnSNTPFailure", {server});
    } else {
        sntpdifference = difference;
        const int64_t size = std::llabs(int64_t(difference));
        RaiseAndPlay("OnSNTPCompare", {server, FormatTimeRecord(second), FormatTimeRecord(first), std::to_string(size)});
    }
    player().SetNetworkBusy(false);
}
