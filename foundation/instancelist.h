#pragma once
#include <windows.h>

#include <string>

#include "foundation/tstringlistex.h"

// The running-instance file: TempFolder() + "hwnd", one decimal main-window handle per line, for
// every host that does not hold the global hot keys. Each use first drops the lines whose window
// no longer exists and writes the file back. Hosts of every process take the mutex named after
// the file around each read and rewrite, so a registration made at the same time is not lost.

struct TInstanceMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A listed window that does not handle the message within this time is passed over.
constexpr UINT kInstanceMessageTimeoutMs = 1000;

std::string InstanceListFile();
// Appends the handle (no test for a line already there). Throws EInOutError when the file
// cannot be written.
void RegisterInstanceWindow(HWND window);
// Sends the message to every listed window in file order, each with the time limit; writes the
// pruned list back (an empty file when there was none).
void BroadcastToInstances(const TInstanceMessage& message, UINT timeout_ms = kInstanceMessageTimeoutMs);
// Deletes every line whose number is not an existing window (a line that is not a number reads
// as handle 0, which is never one).
void PruneInstanceList(tstringlistex& list);
// The handle a line names: a decimal number, nothing else; 0 otherwise.
HWND InstanceHandleOf(const std::string& line);
