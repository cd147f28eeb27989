// Frames run on several workers at once, each with its own filter chain, and
// handed back in input order. At most a fixed number of frames are in flight,
// so memory stays flat however long the input is.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "runner/filter_chain.h"
#include "runner/frame.h"

namespace runner {

class FramePipeline {
public:
    /// Fills `frame` (already of the input size) with the next input; false at the end.
    using ReadFrame = std::function<bool(Frame& frame)>;
    /// Receives frame `index` (0 = first read), in order: the chain's output, and its input
    /// where that was asked to be kept (else null: its memory was reused).
    using WriteFrame = std::function<void(const Frame* input, const Frame& output, long long index)>;

    /// One worker per chain (started chains, all built from the same filters). With one
    /// chain everything runs on the calling thread.
    explicit FramePipeline(const std::vector<FilterChain*>& chains);
    ~FramePipeline();  ///< stops the workers after the frames they are running
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    /// Runs every frame `read` gives; frame i gets the number `firstNumber + i`. Returns the
    /// frame count. Rethrows the first failure in frame order (a filter, read or write),
    /// and throws Interrupted when SIGINT or SIGTERM arrives.
    /// `keepInput` is the index of a frame whose input `write` needs too (-1: none).
    long long Run(const ReadFrame& read, const WriteFrame& write, int firstNumber, long long keepInput = -1);

    /// The frame number filters see for frame `index` (wrapping like the host's 32-bit counter).
    static int FrameNumber(int firstNumber, long long index);

    size_t framesInFlight() const { return slots_.size(); }

private:
    enum class SlotState { kFree, kQueued, kDone };
    struct Slot {
        Frame input, output;
        int number = 0;
        bool keepInput = false;
        const Frame* result = nullptr;  // the output, in `output` or (input not kept) in `input`
        SlotState state = SlotState::kFree;
        std::exception_ptr error;
    };

    long long RunHere(const ReadFrame& read, const WriteFrame& write, int firstNumber);
    void Work(FilterChain& chain);
    void WaitUntilDone(Slot& slot);

    std::vector<FilterChain*> chains_;
    int inputWidth_, inputHeight_;
    std::vector<Slot> slots_;
    std::deque<size_t> queue_;  // slots waiting for a worker, in input order
    std::mutex mutex_;
    std::condition_variable workReady_, workDone_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace runner
