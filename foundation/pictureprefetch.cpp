#include "foundation/pictureprefetch.h"

#include <objbase.h>

#include <chrono>

unsigned tpictureprefetch::WorkersForMachine()
{
    DWORD_PTR process = 0, system = 0;
    unsigned processors = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        for (; process; process &= process - 1)
            ++processors;
    }
    if (processors == 0) {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        processors = info.dwNumberOfProcessors;
    }
    if (processors <= 1)
        return 0;
    return processors - 1 < 4 ? processors - 1 : 4;
}

tpictureprefetch::tpictureprefetch(tlimits limits) : limits_(limits) {}

tpictureprefetch::~tpictureprefetch()
{
    Stop();
}

tpictureprefetch::tstamp tpictureprefetch::StampOf(const std::string& file)
{
    tstamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) {
        stamp.written = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        stamp.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return stamp;
}

void tpictureprefetch::StartWorker()
{
    // Workers that have left are joined here (they are gone by then), so the list stays short.
    for (size_t i = 0; i < workers_.size();) {
        if (*workers_[i].finished) {
            workers_[i].thread.join();
            workers_.erase(workers_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    // A waiting worker takes the job. A thread and its apartment cost about as much as decoding a
    // few small pictures, and their making competes with the caller's own work: another worker
    // starts only for a long queue.
    if (idle_ >= queue_.size() || workers_.size() >= limits_.workers ||
        (!workers_.empty() && queue_.size() <= limits_.queueperworker * workers_.size()))
        return;
    tworker worker;
    worker.finished = std::make_shared<bool>(false);
    try {
        worker.thread = std::thread(&tpictureprefetch::Work, this, worker.finished);
    } catch (...) {
        // No thread: what is queued is decoded by the loads themselves (taken back from the
        // queue), or by a worker started later.
        return;
    }
    workers_.push_back(std::move(worker));
}

bool tpictureprefetch::Prefetch(int kind, const std::string& file, tdecode decode)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (limits_.workers == 0 || dropping_ || file.empty() || !decode || entries_.size() >= limits_.maxpictures)
        return false;
    tkey key(kind, file);
    if (entries_.count(key))
        return true;
    auto entry = std::make_shared<tentry>();
    entry->file = file;
    entry->decode = std::move(decode);
    entries_.emplace(std::move(key), entry);
    queue_.push_back(tjob{entry, nullptr});
    StartWorker();
    changed_.notify_all();
    return true;
}

bool tpictureprefetch::Run(std::function<void()> job)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (limits_.workers == 0 || dropping_ || !job)
        return false;
    queue_.push_back(tjob{nullptr, std::move(job)});
    StartWorker();
    changed_.notify_all();
    return true;
}

void tpictureprefetch::Work(std::shared_ptr<bool> finished)
{
    // COM for all the decodings of this thread, so that the library's own set-up per call costs
    // nothing; the multithreaded apartment, as the thread runs no message loop. A worker stays a
    // while after its work, so that the pictures asked for next do not pay for a new thread and
    // apartment; ending it is the thread's own cost, not its caller's.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        ++idle_;
        changed_.wait_for(hold, std::chrono::milliseconds(limits_.idlems),
                          [&] { return !queue_.empty() || stopping_; });
        --idle_;
        if (queue_.empty())
            break;
        tjob job = std::move(queue_.front());
        queue_.pop_front();
        if (job.entry && job.entry->cancelled)
            continue;
        if (job.entry)
            job.entry->state = tstate::running;
        ++running_;
        hold.unlock();
        if (job.entry) {
            tentry& e = *job.entry;
            tdecodedpicture made;
            try {
                // The stamp before the decoding: a file changed while it is read differs from it.
                e.stamp = StampOf(e.file);
                made = e.decode(e.file);
            } catch (...) {
                made = tdecodedpicture();
            }
            hold.lock();
            const size_t bytes = made.block ? GlobalSize(made.block.get()) : 0;
            if (!e.cancelled && made.block && heldbytes_ + bytes <= limits_.maxbytes) {
                e.picture = std::move(made);
                e.bytes = bytes;
                heldbytes_ += bytes;
                ++heldpictures_;
            }
            // Otherwise the entry is done without a picture and the load decodes the file itself.
            e.state = tstate::done;
            hold.unlock();
            made = tdecodedpicture();  // a result not kept is freed outside the lock
        } else {
            try {
                job.run();
            } catch (...) {
            }
            job.run = nullptr;
        }
        hold.lock();
        --running_;
        changed_.notify_all();
    }
    *finished = true;
    hold.unlock();
    if (SUCCEEDED(com))
        CoUninitialize();
}

bool tpictureprefetch::Take(int kind, const std::string& file, tdecodedpicture& picture)
{
    std::unique_lock<std::mutex> hold(lock_);
    const tkey key(kind, file);
    auto found = entries_.find(key);
    if (found == entries_.end())
        return false;
    std::shared_ptr<tentry> entry = found->second;
    if (entry->state == tstate::queued) {
        // Not started: the caller decodes it now rather than waiting behind the queue.
        entry->cancelled = true;
        entries_.erase(found);
        return false;
    }
    changed_.wait(hold, [&] { return entry->state == tstate::done; });
    found = entries_.find(key);
    if (found == entries_.end() || found->second != entry)
        return false;  // dropped meanwhile
    entries_.erase(found);
    if (!entry->picture.block)
        return false;
    heldbytes_ -= entry->bytes;
    --heldpictures_;
    tdecodedpicture made = std::move(entry->picture);
    const tstamp stamp = entry->stamp;
    hold.unlock();
    // A file written since its decoding began is read again.
    if (!(StampOf(file) == stamp))
        return false;
    picture = std::move(made);
    hold.lock();
    ++taken_;
    return true;
}

void tpictureprefetch::WaitIdle()
{
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return queue_.empty() && running_ == 0; });
}

void tpictureprefetch::Drop()
{
    std::map<tkey, std::shared_ptr<tentry>> freed;
    {
        std::unique_lock<std::mutex> hold(lock_);
        dropping_ = true;
        for (tjob& job : queue_)
            if (job.entry)
                job.entry->cancelled = true;
        queue_.clear();
        // A job of Run under way may still try to queue pictures: refused while dropping.
        changed_.wait(hold, [&] { return running_ == 0; });
        freed.swap(entries_);
        heldbytes_ = 0;
        heldpictures_ = 0;
        dropping_ = false;
    }
    // The blocks are freed outside the lock.
    freed.clear();
}

void tpictureprefetch::Stop()
{
    Drop();
    std::vector<tworker> leaving;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        leaving.swap(workers_);
        changed_.notify_all();
    }
    for (tworker& worker : leaving)
        worker.thread.join();
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = false;
}

size_t tpictureprefetch::HeldPictures() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return heldpictures_;
}

size_t tpictureprefetch::HeldBytes() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return heldbytes_;
}

size_t tpictureprefetch::Taken() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return taken_;
}
