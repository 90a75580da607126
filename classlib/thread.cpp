/*
 * Runs Execute on a std::thread made by Start and records any exception that escapes it. Terminate
 * wakes a SleepOrTerminate wait through a mutex and condition variable. WaitFor joins, but not
 * from the thread itself.
 */
#include "thread.h"

#include <chrono>

TThread::~TThread()
{
    StopAndWait();
}

void TThread::StopAndWait()
{
    Terminate();
    WaitFor();
}

void TThread::Start()
{
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread(&TThread::Body, this);
}

void TThread::Body()
{
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    finished_.store(true);
}

void TThread::Terminate()
{
    {
        // Setting the flag under the lock keeps a waiter from checking it and then missing the
        // notify.
        std::lock_guard<std::mutex> lock(wakelock_);
        terminated_.store(true);
    }
    wake_.notify_all();
}

void TThread::WaitFor()
{
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool TThread::SleepOrTerminate(unsigned ms)
{
    std::unique_lock<std::mutex> lock(wakelock_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_.load(); });
    return terminated_.load();
}
