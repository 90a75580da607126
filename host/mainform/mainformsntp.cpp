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
    auto ask = [this](const std::string& event, std::initializer_list<std::string> references) {
        return shiorihost ? shiorihost->SendRequest(EventRequest(event, references)) : std::string();
    };
    const std::string begin = ask("OnSNTPBegin", {server});
    if (!begin.empty())
        PlayScript(begin);
    player().WaitScriptEnd();
    if (Application().Terminated() || Application().ExitRequested()) {
        // The program is ending: no query, no more events.
        player().SetNetworkBusy(false);
        return;
    }

    TSntpTime first, second;
    int32_t difference = 0;
    std::string answer;
    if (SntpQuery(server, first, second, 0, difference) != 0) {
        // The last successful check's difference stays.
        answer = ask("OnSNTPFailure", {server});
    } else {
        sntpdifference = difference;
        const int64_t size = std::llabs(int64_t(difference));
        answer = ask("OnSNTPCompare",
                     {server, FormatTimeRecord(second), FormatTimeRecord(first), std::to_string(size)});
    }
    if (!answer.empty())
        PlayScript(answer);
    player().SetNetworkBusy(false);
}
