// Performance-counter threads over "pdh.dll": each samples one counter of one process at a fixed
// interval and keeps the last value for the load overlay on the GUI thread.
#pragma once

#include "classlib/thread.h"
#include "core/handles.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

// The five entry points of "pdh.dll" the threads use; tests give a fake set.
struct tpdhapi {
    using tquery = void*;
    using tcounter = void*;
    LONG(WINAPI* OpenQuery)(const wchar_t* source, DWORD_PTR user, tquery* query) = nullptr;
    LONG(WINAPI* CloseQuery)(tquery query) = nullptr;
    LONG(WINAPI* VbAddCounter)(tquery query, const char* path, tcounter* counter) = nullptr;
    LONG(WINAPI* CollectQueryData)(tquery query) = nullptr;
    double(WINAPI* VbGetDoubleCounterValue)(tcounter counter, LONG* status) = nullptr;

    bool Complete() const
    {
        return OpenQuery && CloseQuery && VbAddCounter && CollectQueryData && VbGetDoubleCounterValue;
    }
};

// A library binding: "pdh.dll" loaded by name with its entries bound, freed with the object.
class tpdhlibrary {
public:
    tpdhlibrary();
    tpdhlibrary(const tpdhlibrary&) = delete;
    tpdhlibrary& operator=(const tpdhlibrary&) = delete;
    bool Loaded() const { return module_ && api_.Complete(); }
    const tpdhapi& Api() const { return api_; }

private:
    tmodulehandle module_;
    tpdhapi api_;
};

// The module start's binding for ProcessWorkingSet; false when "pdh.dll" is not there.
bool BindPdhApi();
void FreePdhApi();
// One sample of a process's working set in bytes; 0 without "pdh.dll".
double ProcessWorkingSet(const std::string& processname);

class tpdhthread : public TThread {
public:
    // Made not started; api null binds the system's "pdh.dll" for this thread.
    tpdhthread(const std::string& processname, unsigned intervalms, const tpdhapi* api = nullptr);
    ~tpdhthread() override;

    // The last sample, whole (written on the thread, read on the GUI thread).
    double LastValue() const;
    unsigned Interval() const { return interval_; }
    const std::string& ProcessName() const { return processname_; }

    // "\Process(" + name + "#0)\" + the counter's name.
    const std::string& CounterPath() const { return path_; }

protected:
    tpdhthread(const std::string& processname, unsigned intervalms, const tpdhapi* api, const std::string& counter);
    void Execute() override;
    void Collect();
    void StoreValue();
    bool Ready() const { return api_ && query_ && counter_; }

    std::string processname_;
    unsigned interval_;

private:
    std::string path_;
    std::unique_ptr<tpdhlibrary> library_;
    const tpdhapi* api_ = nullptr;
    tpdhapi::tquery query_ = nullptr;
    tpdhapi::tcounter counter_ = nullptr;
    mutable std::mutex valuelock_;
    double value_ = 0;
};

class tpdhmemorythread : public tpdhthread {
public:
    tpdhmemorythread(const std::string& processname, unsigned intervalms, const tpdhapi* api = nullptr);
    ~tpdhmemorythread() override { StopAndWait(); }

protected:
    void Execute() override;
};
