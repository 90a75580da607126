/*
 * Binds the performance-counter entries of "pdh.dll" through tpdhlibrary. A shared binding made by
 * BindPdhApi and released by FreePdhApi serves the one-shot ProcessWorkingSet; before BindPdhApi
 * it gives 0. Each tpdhthread opens its own query and counter in its constructor, either on a
 * supplied entry set or on a library it owns. Execute then samples on the worker thread and stores
 * values under a mutex for LastValue. The memory thread reads "Working Set" once per round.
 */
#include "pdhthread.h"

namespace {

std::unique_ptr<tpdhlibrary>& SharedLibrary()
{
    static std::unique_ptr<tpdhlibrary> library;
    return library;
}

template <class T>
void Bind(HMODULE module, const char* name, T& entry)
{
    // The cast through void* turns the looked-up address into the entry's pointer type; a missing
    // name leaves it null, which Complete rejects.
    entry = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

tpdhlibrary::tpdhlibrary() : module_(LoadLibraryA("pdh.dll"))
{
    if (!module_)
        return;
    Bind(module_.get(), "PdhOpenQuery", api_.OpenQuery);
    Bind(module_.get(), "PdhCloseQuery", api_.CloseQuery);
    Bind(module_.get(), "PdhVbAddCounter", api_.VbAddCounter);
    Bind(module_.get(), "PdhCollectQueryData", api_.CollectQueryData);
    Bind(module_.get(), "PdhVbGetDoubleCounterValue", api_.VbGetDoubleCounterValue);
}

bool BindPdhApi()
{
    // Only a complete binding is kept, so a failed attempt is tried again on the next call, and
    // later calls keep the first binding.
    if (!SharedLibrary()) {
        auto library = std::make_unique<tpdhlibrary>();
        if (library->Loaded())
            SharedLibrary() = std::move(library);
    }
    return SharedLibrary() != nullptr;
}

void FreePdhApi()
{
    SharedLibrary().reset();
}

double ProcessWorkingSet(const std::string& processname)
{
    if (!SharedLibrary())
        return 0;
    const tpdhapi& api = SharedLibrary()->Api();
    tpdhapi::tquery query = nullptr;
    if (api.OpenQuery(nullptr, 0, &query) != 0)
        return 0;
    double value = 0;
    tpdhapi::tcounter counter = nullptr;
    // Example: "app" gives "\Process(app#0)\Working Set", the first instance with that name.
    const std::string path = "\\Process(" + processname + "#0)\\Working Set";
    if (api.VbAddCounter(query, path.c_str(), &counter) == 0 && api.CollectQueryData(query) == 0) {
        LONG status = 0;
        value = api.VbGetDoubleCounterValue(counter, &status);
    }
    // The query is closed on every path after it opened, so each call leaves nothing open.
    api.CloseQuery(query);
    return value;
}

tpdhthread::tpdhthread(const std::string& processname, unsigned intervalms, const tpdhapi* api)
    : tpdhthread(processname, intervalms, api, "% Processor Time")
{
}

tpdhthread::tpdhthread(const std::string& processname, unsigned intervalms, const tpdhapi* api,
                       const std::string& counter)
    : processname_(processname), interval_(intervalms), path_("\\Process(" + processname + "#0)\\" + counter), api_(api)
{
    if (!api_) {
        // `api_` then points into `library_`, which lives until after the destructor's CloseQuery.
        library_ = std::make_unique<tpdhlibrary>();
        if (library_->Loaded())
            api_ = &library_->Api();
    }
    if (!api_)
        return;
    // A failed open leaves `query_` null, so Ready stays false and Execute only sleeps.
    if (api_->OpenQuery(nullptr, 0, &query_) != 0) {
        query_ = nullptr;
        return;
    }
    if (api_->VbAddCounter(query_, path_.c_str(), &counter_) != 0)
        counter_ = nullptr;
}

tpdhthread::~tpdhthread()
{
    // The thread is stopped first, so Execute no longer uses the query when it is closed.
    StopAndWait();
    if (query_)
        api_->CloseQuery(query_);
}

double tpdhthread::LastValue() const
{
    std::lock_guard<std::mutex> lock(valuelock_);
    return value_;
}

void tpdhthread::Collect()
{
    if (Ready())
        api_->CollectQueryData(query_);
}

void tpdhthread::StoreValue()
{
    if (!Ready())
        return;
    LONG status = 0;
    // Only the store is locked, so LastValue never waits for the counter call.
    const double value = api_->VbGetDoubleCounterValue(counter_, &status);
    std::lock_guard<std::mutex> lock(valuelock_);
    value_ = value;
}

void tpdhthread::Execute()
{
    // A processor-time counter needs two samples an interval apart.
    while (!Terminated()) {
        Collect();
        // A true result ends the loop without storing a value.
        if (SleepOrTerminate(interval_))
            break;
        Collect();
        StoreValue();
    }
}

tpdhmemorythread::tpdhmemorythread(const std::string& processname, unsigned intervalms, const tpdhapi* api)
    : tpdhthread(processname, intervalms, api, "Working Set")
{
}

void tpdhmemorythread::Execute()
{
    while (!Terminated()) {
        Collect();
        if (SleepOrTerminate(interval_))
            break;
        // The stored value comes from the collection made before the sleep.
        StoreValue();
    }
}
