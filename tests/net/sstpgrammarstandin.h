#pragma once
// The grammar without sockets or a main window, for tests and fuzz targets: replies go nowhere,
// the main window always shows and the choice wait does not pump.
#include "net/sstpgrammar.h"

#include <cstdint>
#include <string>

namespace testing_support {

class tsstpgrammarstandin : public tsstpgrammar {
public:
    using tsstpgrammar::tsstpgrammar;

protected:
    void SendReply(intptr_t, const std::string&) override {}
    void CloseClient(intptr_t) override {}
    bool MainWindowVisible() const override { return true; }
    void WaitStep() override {}
};

}  // namespace testing_support
