/*
 * Runs a caller-given body on a pthread with a chosen stack size; Start refuses while started is
 * set, and Join clears it after waiting.
 */
#include "engine/stackthread.h"

bool TStackThread::Start(std::function<void()> work, size_t stackBytes) {
    if (started) return false;
    body = std::move(work);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // A size below the system's minimum stack makes setstacksize fail, so Start returns false.
    bool ok = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
              pthread_create(&thread, &attributes, &TStackThread::Body, this) == 0;
    pthread_attr_destroy(&attributes);
    started = ok;
    return ok;
}

void TStackThread::Join() {
    if (!started) return;
    pthread_join(thread, nullptr);
    started = false;
}

void* TStackThread::Body(void* self) {
    static_cast<TStackThread*>(self)->body();
    return nullptr;
}
