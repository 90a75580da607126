// What the console talks to: the engine inside the program, or a running
// host it is attached to.
#pragma once

#include <memory>
#include <string>

class TNS_VanethANI;
class TVanethEngine;

class TVanethInterface_base {
public:
    TVanethInterface_base() = default;
    TVanethInterface_base(const TVanethInterface_base&) = delete;
    TVanethInterface_base& operator=(const TVanethInterface_base&) = delete;

    virtual std::string GetVersion() = 0;
    virtual std::string Request(const std::string& text) = 0;
    // The clean-up that may still evaluate a script (and so raise a
    // dictionary error); the console calls it before it destroys the
    // interface, so that such an error can be reported. Runs once.
    virtual void Close() {}
    virtual ~TVanethInterface_base() = default;
};

class TVanethInterfacePavit : public TVanethInterface_base {
public:
    // Owns the loader; the engine is the loader's and stays alive as long as
    // the caller keeps it.
    TVanethInterfacePavit(std::unique_ptr<TNS_VanethANI> loader, TVanethEngine* engine);
    ~TVanethInterfacePavit() override;

    std::string GetVersion() override { return "VANETH/7.0.0"; }
    std::string Request(const std::string& text) override;
    // Evaluates "system.OnUnload" through the loader.
    void Close() override;

    TNS_VanethANI& Loader() { return *loader; }

private:
    std::unique_ptr<TNS_VanethANI> loader;
    TVanethEngine* engine;
    bool closed = false;
};
