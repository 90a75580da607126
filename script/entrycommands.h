// Commands that read, change and run dictionary entries.
#pragma once

#include "script/vxsengine.h"

class VXS_echo : public TVxsFunction_base {
public:
    using TVxsFunction_base::TVxsFunction_base;
    bool Describe() override;
    std::string Call(const std::vector<std::string>& words) override;
};

class VXS_set : public TVxsFunction_base {
public:
    using TVxsFunction_base::TVxsFunction_base;
    bool Describe() override;
    std::string Call(const std::vector<std::string>& words) override;
};
