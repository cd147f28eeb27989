// A filter instance's threads: one frame cut into bands of rows, run side by side.
//
// The hosts call a filter one frame at a time, so a frame is the only work there is to
// share. The plug-ins start no thread of their own accord: an instance runs on its
// caller's thread unless FILTERS_THREADS asks for more (our own host asks for its share
// of the cores). Bands depend only on the row count and the band count, and every filter
// writes the same bytes whatever the split, so the output never depends on the threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

/// Rows [begin, end) of band `index`.
struct Band {
    int index;
    int begin;
    int end;
};

/// Band `index` of `rows` rows cut into `count` bands: contiguous, in order, the first
/// `rows % count` of them one row taller.
Band NthBand(int rows, int count, int index) noexcept;

/// The threads FILTERS_THREADS allows a filter for one frame (its caller's included), read
/// once: unset, empty or 1 means none besides the caller; N means N (at most kMaxThreads);
/// "auto" or 0 the processors this process may run on (at most kAutoThreads).
int FilterThreadLimit() noexcept;

/// The processors this process may run on (its affinity), at least 1.
int UsableProcessors() noexcept;

inline constexpr int kMaxThreads = 64;
/// "auto" takes no more: at two threads the memory-bound filters (Tonvista, Tetrafold's
/// render at 2160p) already gain less than 1.8x, so more than eight would mostly wait for
/// memory while taking cores from the rest of the host.
inline constexpr int kAutoThreads = 8;

/// The least work (pixels, or pixel-sized steps) worth a thread of its own: waking a
/// thread that waits for a frame costs the caller some 20 to 30 µs (measured on a 2-core
/// virtual machine, frames 1 ms apart), about what the faster filters take for this many pixels.
inline constexpr long long kMinBandWork = 64 * 1024;

/// A pool's threads end after this long without a frame (the next frame starts them
/// again): a host that drops an instance without ending it leaves no thread behind for long.
inline constexpr std::chrono::milliseconds kIdleTime{2000};

/// Parses a FILTERS_THREADS value (nullptr: unset) against `processors`.
int ParseThreadLimit(const char* text, int processors) noexcept;

class BandPool {
public:
    /// At most `threads` bands at once, the caller's thread included, each band at least
    /// `minBandWork` units of work (a frame smaller than two such bands stays on the
    /// caller's thread). No thread starts here: the first Run that cuts a frame into several
    /// bands starts them; they wait for the next frame and end with Stop, with the pool, or
    /// after `idle` without a frame.
    explicit BandPool(int threads = FilterThreadLimit(), long long minBandWork = kMinBandWork,
                      std::chrono::milliseconds idle = kIdleTime) noexcept;
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threads() const noexcept { return threads_; }

    /// The pool's threads that are waiting for a frame or running one (not the caller's).
    int LiveThreads() noexcept;
    /// Whether the pool has threads to join (live ones, or ones that ended when idle).
    bool HasThreads() const noexcept { return !workers_.empty(); }

    /// How many bands Run cuts `rows` rows of `rowWork` units each into (1 to threads()).
    int BandCount(int rows, long long rowWork) const noexcept;

    /// Calls body(band) once for each band of BandCount(rows, rowWork) bands and returns when
    /// all have returned. Each thread, the caller's first, claims the next band until none
    /// is left, so a thread that wakes late leaves its bands to the others (the bands, and
    /// so the bytes, do not depend on which thread runs them). `body` must not throw. When a
    /// thread cannot be started its bands run on the threads there are.
    template <typename Body>
    void Run(int rows, long long rowWork, Body&& body) noexcept {
        RunBands(rows, BandCount(rows, rowWork),
                 [](void* context, const Band& band) { (*static_cast<Body*>(context))(band); }, &body);
    }

    /// Ends the threads and waits for them (the next Run starts them again).
    void Stop() noexcept;

private:
    using BandFunction = void (*)(void* context, const Band& band);
    struct Job {
        int rows = 0;
        int count = 0;
        BandFunction function = nullptr;
        void* context = nullptr;
        uint32_t generation = 0;
    };
    void RunBands(int rows, int count, BandFunction function, void* context) noexcept;
    void StartWorkers(int wanted) noexcept;
    void Work(uint32_t seen) noexcept;
    void RunClaimedBands(const Job& job) noexcept;

    int threads_;
    long long minBandWork_;
    std::chrono::milliseconds idle_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // Under mutex_: the current job, its bands not yet finished, and the workers' state.
    Job job_;
    int unfinished_ = 0;
    bool stopping_ = false;
    int live_ = 0;  // workers not yet ended by idleness or Stop
    // The job's generation (high half) and its next unclaimed band (low half): a thread
    // that wakes late for a finished job finds another generation and claims nothing.
    std::atomic<uint64_t> claims_{0};
};

/// A pool that keeps every band on its caller's thread: it never starts a thread, so any
/// number of threads may share it (the plain entry points that take no pool use it).
BandPool& CallerThreadPool() noexcept;

}  // namespace platform
