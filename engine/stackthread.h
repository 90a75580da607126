// A thread with a stack of a size the caller chooses: the default differs
// from system to system and with the program that loads the engine, and the
// work given to these threads needs a known amount.
#pragma once

#include <cstddef>
#include <functional>

#include <pthread.h>

class TStackThread {
public:
    TStackThread() = default;
    TStackThread(const TStackThread&) = delete;
    TStackThread& operator=(const TStackThread&) = delete;
    // A thread still running is waited for.
    ~TStackThread() { Join(); }

    // Runs the body on a new thread with a stack of at least stackBytes;
    // false when no thread could be started. The body must not throw.
    bool Start(std::function<void()> body, size_t stackBytes);
    bool Running() const { return started; }
    void Join();

private:
    static void* Body(void* self);
    std::function<void()> body;
    pthread_t thread{};
    bool started = false;
};
