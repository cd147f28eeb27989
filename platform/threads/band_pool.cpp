/*
 * Cuts a frame's rows into bands and runs them on lazily started worker threads together with the
 * caller. RunBands publishes a Job under mutex_, bumps its generation, resets claims_ and wakes
 * the workers. Every thread, the caller included, then claims band indices from claims_ by
 * compare-exchange, and whichever finishes the last band wakes the caller waiting on done_.
 * Workers sleep in Work until a newer generation or Stop, and end on their own after idle_ without
 * a job; the next RunBands sees live_ below the worker count, joins them all through Stop and
 * starts afresh.
 */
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
    // Example: rows 10, count 3 gives base 3 and taller 1, so the bands are [0,4), [4,7) and
    // [7,10).
    const int base = rows / count, taller = rows % count;
    const int begin = index * base + std::min(index, taller);
    return {index, begin, begin + base + (index < taller ? 1 : 0)};
}

int UsableProcessors() noexcept {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    // A failed query or an empty affinity mask falls through to the hardware count below.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return __builtin_popcountll(static_cast<unsigned long long>(process));
#else
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    const unsigned reported = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0 when unknown, hence the floor of 1.
    return reported > 0 ? static_cast<int>(reported) : 1;
}

int ParseThreadLimit(const char* text, int processors) noexcept {
    if (text == nullptr || *text == '\0') return 1;
    // "auto" on 12 processors gives 8 (kAutoThreads).
    if (std::strcmp(text, "auto") == 0) return std::clamp(processors, 1, kAutoThreads);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) return 1;  // not a count: the safe default
    if (value == 0) return std::clamp(processors, 1, kAutoThreads);
    // Counts above kMaxThreads clamp: "100" gives 64.
    return static_cast<int>(std::min<long>(value, kMaxThreads));
}

int FilterThreadLimit() noexcept {
    // Read once per process; later changes to the environment have no effect.
    static const int limit = ParseThreadLimit(std::getenv("FILTERS_THREADS"), UsableProcessors());
    return limit;
}

BandPool::BandPool(int threads, long long minBandWork, std::chrono::milliseconds idle) noexcept
    : threads_(std::clamp(threads, 1, kMaxThreads)), minBandWork_(std::max(minBandWork, 1LL)), idle_(idle) {}

BandPool::~BandPool() { Stop(); }

int BandPool::BandCount(int rows, long long rowWork) const noexcept {
    if (rows <= 0 || threads_ == 1) return 1;
    const long long work = static_cast<long long>(rows) * std::max(rowWork, 1LL);
    // Example: 1080 rows of 1920 with minBandWork 65536 and 8 threads: 2073600 / 65536 = 31,
    // clamped to 8 bands; 100 rows of 100 give 0, clamped to 1.
    return static_cast<int>(std::clamp<long long>(std::min<long long>(work / minBandWork_, rows), 1, threads_));
}

void BandPool::Stop() noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so a worker between its predicate check and its wait cannot miss it.
        stopping_ = true;
    }
    wake_.notify_all();
    // Also joins threads that already ended through idleness.
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    // Every thread has been joined, so the next RunBands starts from an empty pool.
    live_ = 0;
}

BandPool& CallerThreadPool() noexcept {
    // With one thread BandCount always returns 1, so RunBands calls the body directly and never
    // touches shared state.
    static BandPool pool(1);
    return pool;
}

int BandPool::LiveThreads() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
}

void BandPool::StartWorkers(int wanted) noexcept {
    // Runs with mutex_ held by RunBands; new workers block on it until the job is published. The
    // caller runs bands too, hence count - 1 workers.
    while (static_cast<int>(workers_.size()) < wanted) {
        try {
            // A new worker waits for the next job, not for one that ran before it started.
            const uint32_t seen = job_.generation;
            workers_.emplace_back([this, seen] { Work(seen); });
            ++live_;
        } catch (const std::exception&) {
            return;  // no thread (or no memory for one): the bands run on fewer threads
        }
    }
}

void BandPool::RunClaimedBands(const Job& job) noexcept {
    for (;;) {
        uint64_t claims = claims_.load(std::memory_order_acquire);
        do {
            // The high half must be this job's generation and the low half a band not yet claimed.
            if (static_cast<uint32_t>(claims >> 32) != job.generation ||
                static_cast<int>(claims & 0xFFFFFFFFu) >= job.count)
                return;
        } while (!claims_.compare_exchange_weak(claims, claims + 1, std::memory_order_acq_rel));
        // The claimed index is the low half before the increment; the band runs outside the lock.
        job.function(job.context, NthBand(job.rows, job.count, static_cast<int>(claims & 0xFFFFFFFFu)));
        std::lock_guard<std::mutex> lock(mutex_);
        // Only RunBands waits on done_, so one wake-up suffices.
        if (--unfinished_ == 0) done_.notify_one();
    }
}

void BandPool::Work(uint32_t seen) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // wait_for returns false only when idle_ passes with no newer job and no stop.
        if (!wake_.wait_for(lock, idle_, [&] { return stopping_ || job_.generation != seen; })) {
            --live_;  // idle: end; the next Run joins this thread and starts the pool again
            return;
        }
        if (stopping_) return;
        // A copy under the lock, so a later RunBands can replace job_ while this thread works.
        const Job job = job_;
        seen = job.generation;
        lock.unlock();
        RunClaimedBands(job);
        lock.lock();
    }
}

void BandPool::RunBands(int rows, int count, BandFunction function, void* context) noexcept {
    if (count <= 1) return function(context, NthBand(rows, 1, 0));  // the pool's state is not touched
    std::unique_lock<std::mutex> lock(mutex_);
    // Threads that ended when idle still sit in workers_ and must be joined before new ones can be
    // counted.
    if (live_ < static_cast<int>(workers_.size())) {
        lock.unlock();
        Stop();  // some threads ended while idle: join them all and start afresh
        lock.lock();
    }
    StartWorkers(count - 1);
    // No worker could start, so the caller runs every band itself.
    if (workers_.empty()) {
        lock.unlock();
        for (int band = 0; band < count; ++band) function(context, NthBand(rows, count, band));
        return;
    }
    job_ = Job{rows, count, function, context, job_.generation + 1};
    // Published before the wake-up: the generation in the high half, band 0 unclaimed.
    claims_.store(static_cast<uint64_t>(job_.generation) << 32, std::memory_order_release);
    unfinished_ = count;
    const Job job = job_;
    lock.unlock();
    wake_.notify_all();
    RunClaimedBands(job);
    lock.lock();
    // Waits for bands that workers claimed and are still running.
    done_.wait(lock, [&] { return unfinished_ == 0; });
}

}  // namespace platform
