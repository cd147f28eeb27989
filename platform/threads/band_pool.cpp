#include "platform/threads/band_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace platform {

Band NthBand(int rows, int count, int index) noexcept {
    const int base = rows / count, taller = rows % count;
    const int begin = index * base + std::min(index, taller);
    return {index, begin, begin + base + (index < taller ? 1 : 0)};
}

int UsableProcessors() noexcept {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return __builtin_popcountll(static_cast<unsigned long long>(process));
#else
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? static_cast<int>(reported) : 1;
}

int ParseThreadLimit(const char* text, int processors) noexcept {
    if (text == nullptr || *text == '\0') return 1;
    if (std::strcmp(text, "auto") == 0) return std::clamp(processors, 1, kAutoThreads);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) return 1;  // not a count: the safe default
    if (value == 0) return std::clamp(processors, 1, kAutoThreads);
    return static_cast<int>(std::min<long>(value, kMaxThreads));
}

int FilterThreadLimit() noexcept {
    static const int limit = ParseThreadLimit(std::getenv("FILTERS_THREADS"), UsableProcessors());
    return limit;
}

BandPool::BandPool(int threads, long long minBandWork, std::chrono::milliseconds idle) noexcept
    : threads_(std::clamp(threads, 1, kMaxThreads)), minBandWork_(std::max(minBandWork, 1LL)), idle_(idle) {}

BandPool::~BandPool() { Stop(); }

int BandPool::BandCount(int rows, long long rowWork) const noexcept {
    if (rows <= 0 || threads_ == 1) return 1;
    const long long work = static_cast<long long>(rows) * std::max(rowWork, 1LL);
    return static_cast<int>(std::clamp<long long>(std::min<long long>(work / minBandWork_, rows), 1, threads_));
}

void BandPool::Stop() noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    live_ = 0;
}

int BandPool::LiveThreads() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
}

void BandPool::StartWorkers(int wanted) noexcept {
    while (static_cast<int>(workers_.size()) < wanted) {
        try {
            // A new worker waits for the next job, not for one that ran before it started.
            const int worker = static_cast<int>(workers_.size()) + 1;
            const unsigned seen = generation_;
            workers_.emplace_back([this, worker, seen] { Work(worker, seen); });
            ++live_;
        } catch (const std::exception&) {
            return;  // no thread (or no memory for one): the bands run on fewer threads
        }
    }
}

void BandPool::RunShare(int first, int step) noexcept {
    for (int band = first; band < count_; band += step) function_(context_, NthBand(rows_, count_, band));
}

void BandPool::Work(int worker, unsigned seen) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A frame is posted under the lock together with the count of live workers, so a
        // worker either takes it or had already ended and was not counted.
        if (!wake_.wait_for(lock, idle_, [&] { return stopping_ || generation_ != seen; })) {
            --live_;  // idle: end; the next Run joins this thread and starts the pool again
            return;
        }
        if (stopping_) return;
        seen = generation_;
        const int stride = stride_;
        lock.unlock();
        if (worker < stride) RunShare(worker, stride);
        lock.lock();
        if (--busy_ == 0) done_.notify_one();
    }
}

void BandPool::RunBands(int rows, int count, BandFunction function, void* context) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    if (count > 1 && live_ < static_cast<int>(workers_.size())) {
        lock.unlock();
        Stop();  // some threads ended while idle: join them all and start afresh
        lock.lock();
    }
    if (count > 1) StartWorkers(count - 1);
    const int helpers = std::min(count - 1, static_cast<int>(workers_.size()));
    if (helpers == 0) {
        lock.unlock();
        for (int band = 0; band < count; ++band) function(context, NthBand(rows, count, band));
        return;
    }
    {
        rows_ = rows;
        count_ = count;
        stride_ = helpers + 1;  // each thread takes every stride-th band from its own number
        function_ = function;
        context_ = context;
        busy_ = static_cast<int>(workers_.size());
        ++generation_;
    }
    lock.unlock();
    wake_.notify_all();
    RunShare(0, helpers + 1);
    lock.lock();
    done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace platform
