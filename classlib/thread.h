// A worker thread object: made suspended, started by its owner, told to terminate and waited
// for. The owner frees it after WaitFor; a thread never frees itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

class TThread {
public:
    TThread() = default;
    virtual ~TThread();  // terminates and waits when still running
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();  // once; later calls do nothing
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    void WaitFor();
    bool Started() const { return started_; }
    bool Finished() const { return finished_.load(); }
    // An exception that escaped Execute, or null.
    std::exception_ptr FatalException() const { return fatal_; }

protected:
    virtual void Execute() = 0;
    // Sleeps ms milliseconds or until Terminate; true when terminated.
    bool SleepOrTerminate(unsigned ms);

    // Subclass destructors call this first, so that Execute never runs on a half-destroyed object.
    void StopAndWait();

private:
    void Body();

    std::thread thread_;
    bool started_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::exception_ptr fatal_;
    std::mutex wakelock_;
    std::condition_variable wake_;
};
