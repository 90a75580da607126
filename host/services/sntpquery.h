#pragma once
// The host's side of the time-server check: the query through olvar.dll's sntpcom and the check
// with its events (ttimecheck).
#include <cstdint>
#include <string>

#include "host/services/sntptime.h"

// sntpcom's form: server, first time text, second time text, first count, second count, flag
// (0 for the check with events, 1 for the quiet query); 0 on success.
using tsntpcom = int32_t (*)(const char*, char**, char**, int32_t*, int32_t*, uint8_t);

// Replaces the library's entry (tests); null goes back to olvar.dll's.
void SetSntpComForTests(tsntpcom entry);

// 1 without asking when the computer is offline or the library or its entry is missing; else
// the library's result. On success (0) the two time texts, without their line feeds, are read
// into `first` and `second`, and `difference` is the first count minus the second (kept inside
// the signed 32-bit range). On failure the outputs are left as they were.
int32_t SntpQuery(const std::string& server, TSntpTime& first, TSntpTime& second, uint8_t flag,
                  int32_t& difference);

// The quiet query the script can ask for: nothing is reported or kept.
void SntpQuietCheck(const std::string& server);
