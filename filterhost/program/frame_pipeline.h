// Frames run on several workers at once, each with its own filter chain, and
// handed back in input order. Each worker reads its next frame (one reader at a
// time, so frames are read in order), runs its chain, and writes the result when
// every earlier frame is written. A result done before its turn may wait in one
// spare frame while its worker goes on (a worker that was slower on one frame
// then holds up no other). A worker holds one frame and its chain's output, so
// memory stays flat however long the input is.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "plugin_host/frame.h"
#include "plugin_host/filter_chain.h"

namespace filterhost {

class FramePipeline {
public:
    /// Fills `frame` (already of the input size) with the next input; false at the end.
    /// Called by one thread at a time, in frame order.
    using ReadFrame = std::function<bool(plugin_host::Frame& frame)>;
    /// Receives frame `index` (0 = first read), in order, one call at a time: the chain's
    /// output, and its input where that was asked to be kept (else null: its memory was reused).
    using WriteFrame = std::function<void(const plugin_host::Frame* input, const plugin_host::Frame& output, long long index)>;
    /// Fills `frame` with frame `index` (0 = first read); false past the end. May run on
    /// several threads at once for different frames: workers then read side by side.
    using ReadFrameAt = std::function<bool(long long index, plugin_host::Frame& frame)>;

    /// One worker per chain (started chains, all built from the same filters). With one
    /// chain everything runs on the calling thread.
    explicit FramePipeline(const std::vector<plugin_host::FilterChain*>& chains);
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    /// Runs every frame `read` gives; frame i gets the number `firstNumber + i`. Returns the
    /// frame count. Every frame before a failure is written; then the failure (a filter,
    /// read or write) is rethrown, or Interrupted thrown when SIGINT or SIGTERM arrives.
    /// `keepInput` is the index of a frame whose input `write` needs too (-1: none). Workers
    /// use `readAt` instead of `read` when it is given.
    long long Run(const ReadFrame& read, const WriteFrame& write, int firstNumber, long long keepInput = -1,
                  const ReadFrameAt& readAt = nullptr);

    /// The frame number filters see for frame `index` (wrapping like the host's 32-bit counter).
    static int FrameNumber(int firstNumber, long long index);

private:
    struct Job {
        const ReadFrame& read;
        const WriteFrame& write;
        int firstNumber;
        long long keepInput;
        const ReadFrameAt& readAt;
    };

    long long RunHere(const Job& job);
    long long RunOnWorkers(const Job& job);
    void Work(plugin_host::FilterChain& chain, const Job& job);
    void WorkOn(plugin_host::FilterChain& chain, const Job& job);
    /// Reads the next frame into `frame` and gives its index; -1 at the end or once stopping.
    long long ReadNext(const Job& job, plugin_host::Frame& frame, std::exception_ptr& error);
    /// The same through readAt: only taking the index waits for the other workers.
    long long ReadNextAt(const Job& job, plugin_host::Frame& frame, std::exception_ptr& error);
    /// Waits until frame `index` is next to be written; false once the run is stopping.
    bool AwaitTurn(long long index);
    /// Leaves the result in `frame` to be written in its turn and gives the worker a spare
    /// frame instead; false (nothing changed) when it is its turn already or no spare is free.
    bool Park(long long index, plugin_host::Frame& frame);
    /// The frame whose turn it was is written (or failed with `error`): writes the parked
    /// results that follow it, then lets the next one go. False once the run is stopping.
    bool FinishTurn(const Job& job, std::exception_ptr error);
    bool Stopping();

    std::vector<plugin_host::FilterChain*> chains_;
    int inputWidth_, inputHeight_;

    std::mutex readMutex_;  // one reader at a time
    long long nextRead_ = 0;
    bool inputEnded_ = false;

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;      // a turn or the stop flag changed: for the workers
    std::condition_variable workerEnded_;  // for the thread waiting in RunOnWorkers
    long long nextWrite_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    size_t running_ = 0;
    std::map<long long, plugin_host::Frame> parked_;  // results waiting for their turn, by index
    std::vector<plugin_host::Frame> spares_;          // free frames of the input's size
    size_t sparesMade_ = 0;
};

}  // namespace filterhost
