// Attaching to a running host: the hosts listed in the shared memory
// "Sakura", and events handed to one through the window message "Sakura" and
// the host's message slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/pavitconsole.h"
#include "engine/vanethinterface.h"

// The running hosts from the shared memory "Sakura": only handles of live
// windows are listed.
void ListSakuraHosts(TSakuraHostList& out);

class TVanethInterfaceSakuraAPI : public TVanethInterface_base {
public:
    // Limits of one slot write: the slots hold 8193 bytes, of which the
    // client clears 8192 and fills at most 8191 before the ending zero.
    static constexpr size_t kSlotClear = 8192;
    static constexpr size_t kMaxText = 8191;
    // How long one message to the host may take before it counts as hung.
    static constexpr unsigned kMessageTimeoutMs = 5000;

    explicit TVanethInterfaceSakuraAPI(uintptr_t window) : window(window) {}

    std::string GetVersion() override { return "UNKNOWN/0.0.0"; }
    // Sends the text as the event "ShioriEcho"; nothing comes back.
    std::string Request(const std::string& text) override;
    // Writes the event and Reference0 into the host's slots and has the host
    // raise the event. False when the host could not be reached or did not
    // answer as a host does (nothing is written then).
    bool SendEvent(const std::string& event, const std::string& reference0);

    uintptr_t window;
};

// The text cut to at most max bytes without splitting a double-byte character.
std::string CutAtCharacter(const std::string& text, size_t max);

class TSakuraApiHosts : public TSakuraHostDirectory {
public:
    void ListSakuraHosts(TSakuraHostList& out) override { ::ListSakuraHosts(out); }
    std::unique_ptr<TVanethInterface_base> Attach(uintptr_t window) override {
        return std::make_unique<TVanethInterfaceSakuraAPI>(window);
    }
};
