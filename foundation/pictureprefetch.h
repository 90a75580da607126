#pragma once
// Pictures decoded on worker threads before the program asks for them. A picture is queued under
// a kind (which library entry decodes it) and the exact file name the later load hands to that
// entry; the later load takes the decoded block instead of decoding again, waiting for it when
// its decoding is under way. Everything else falls back to the ordinary load: a file never
// queued, a decoding not yet started (taken back from the queue), a decoding that failed, and a
// file whose write time or size changed after it was decoded.
#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/handles.h"

// What a library entry made of a file.
struct tdecodedpicture {
    tglobalblock block;  // null when the decoding failed
    int32_t size = 0;    // the size the entry reported
    int32_t value = 0;   // the entry's extra value
};

class tpictureprefetch {
public:
    using tdecode = std::function<tdecodedpicture(const std::string& file)>;

    struct tlimits {
        unsigned workers = 0;               // 0: nothing is decoded ahead
        size_t maxpictures = 64;            // queued, under way and held together
        size_t maxbytes = size_t(64) << 20; // held blocks together; a larger result is freed
        unsigned idlems = 5000;             // a worker without work this long leaves
        size_t queueperworker = 8;          // another worker only for a longer queue
    };

    // Worker threads for the machine at most: one less than the processors the program may
    // use, at most four; none on a single processor. They start as the queue grows.
    static unsigned WorkersForMachine();

    explicit tpictureprefetch(tlimits limits);
    ~tpictureprefetch();
    tpictureprefetch(const tpictureprefetch&) = delete;
    tpictureprefetch& operator=(const tpictureprefetch&) = delete;

    // Queues the decoding of `file` by `decode` under `kind`, unless that pair is queued or held
    // already. False when refused: no workers, the limits reached, or a drop under way.
    bool Prefetch(int kind, const std::string& file, tdecode decode);
    // Runs `job` on a worker, after what is queued before it; the job may queue pictures (names
    // that cost file reads to find are found there rather than on the caller's thread).
    bool Run(std::function<void()> job);
    // The picture decoded for `file` under `kind`, which leaves the store; waits while its
    // decoding is under way. False, with `picture` untouched, when there is none to take.
    bool Take(int kind, const std::string& file, tdecodedpicture& picture);
    // Waits until nothing is queued or under way.
    void WaitIdle();
    // Cancels what is queued, waits for what is under way and frees every picture not taken.
    // The workers stay for a while, and leave by themselves when nothing comes.
    void Drop();
    // Drop, and ends the workers (before the libraries they call go).
    void Stop();

    size_t HeldPictures() const;  // decoded, not yet taken
    size_t HeldBytes() const;
    size_t Taken() const;  // pictures handed out so far

private:
    struct tstamp {
        uint64_t written = 0;
        uint64_t size = 0;
        bool operator==(const tstamp& o) const { return written == o.written && size == o.size; }
    };
    enum class tstate { queued, running, done };
    struct tentry {
        tstate state = tstate::queued;
        bool cancelled = false;
        std::string file;
        tdecode decode;
        tstamp stamp;
        tdecodedpicture picture;
        size_t bytes = 0;
    };
    struct tjob {
        std::shared_ptr<tentry> entry;  // null for a job of Run
        std::function<void()> run;
    };
    using tkey = std::pair<int, std::string>;

    static tstamp StampOf(const std::string& file);
    struct tworker {
        std::thread thread;
        std::shared_ptr<bool> finished;  // set, under the lock, as the thread leaves its loop
    };

    void Work(std::shared_ptr<bool> finished);
    void StartWorker();  // called with the lock held

    const tlimits limits_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<tkey, std::shared_ptr<tentry>> entries_;
    std::deque<tjob> queue_;
    std::vector<tworker> workers_;
    unsigned idle_ = 0;     // workers waiting for work
    unsigned running_ = 0;  // jobs under way
    size_t heldbytes_ = 0;
    size_t heldpictures_ = 0;
    size_t taken_ = 0;
    bool dropping_ = false;
    bool stopping_ = false;
};
