#include "runner/frame_pipeline.h"

#include <chrono>
#include <cstdint>

#include "runner/signals.h"

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace runner {
namespace {

// One frame per worker and one read ahead, so a worker that finishes finds its next frame
// waiting. Measured at 1080p with two workers, more slack was no faster once results reuse
// their input's memory, and each further slot is another frame of memory.
size_t SlotCount(size_t workers) { return workers + 1; }
constexpr std::chrono::milliseconds kStopCheckInterval(50);

}  // namespace

int FramePipeline::FrameNumber(int firstNumber, long long index) {
    return static_cast<int>(static_cast<uint32_t>(firstNumber) + static_cast<uint32_t>(index));
}

FramePipeline::FramePipeline(const std::vector<FilterChain*>& chains)
    : chains_(chains), inputWidth_(chains.front()->sourceWidth()), inputHeight_(chains.front()->sourceHeight()) {
    if (chains_.size() == 1 || chains_.front()->size() == 0) {
        chains_.resize(1);  // nothing to share out without filters
        slots_.resize(1);
        slots_[0].input = Frame(inputWidth_, inputHeight_);
        return;
    }
    // Slot frames are made on first use (inputs by the reader, outputs by the workers), so
    // their first-touch cost overlaps with the filters' work instead of delaying the start.
    slots_.resize(SlotCount(chains_.size()));
#if !defined(_WIN32)
    // Stop signals go to the calling thread, whose blocking reads and writes they interrupt.
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
#endif
    for (FilterChain* chain : chains_) workers_.emplace_back([this, chain] { Work(*chain); });
#if !defined(_WIN32)
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
}

FramePipeline::~FramePipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void FramePipeline::Work(FilterChain& chain) {
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            index = queue_.front();
            queue_.pop_front();
        }
        Slot& slot = slots_[index];
        try {
            chain.Process(slot.input, slot.number);
            // The input's memory takes the result when it fits: fresh memory is costly here (each
            // first touch of a page), so frames in flight share as few buffers as they can.
            if (!slot.keepInput && chain.SwapOutput(slot.input)) {
                slot.result = &slot.input;
            } else {
                if (!chain.SwapOutput(slot.output)) {
                    slot.output = Frame(chain.outputWidth(), chain.outputHeight(), chain.outputPitch());
                    chain.SwapOutput(slot.output);
                }
                slot.result = &slot.output;
            }
        } catch (...) {
            slot.error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.state = SlotState::kDone;
        }
        workDone_.notify_all();
    }
}

void FramePipeline::WaitUntilDone(Slot& slot) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (slot.state != SlotState::kDone) {
        workDone_.wait_for(lock, kStopCheckInterval);
        ThrowIfStopped();
    }
}

long long FramePipeline::RunHere(const ReadFrame& read, const WriteFrame& write, int firstNumber) {
    Slot& slot = slots_[0];
    long long count = 0;
    for (;;) {
        ThrowIfStopped();
        if (!read(slot.input)) break;
        const Frame& output = chains_[0]->Process(slot.input, FrameNumber(firstNumber, count));
        ThrowIfStopped();
        write(&slot.input, output, count);
        ++count;
    }
    return count;
}

long long FramePipeline::Run(const ReadFrame& read, const WriteFrame& write, int firstNumber, long long keepInput) {
    if (workers_.empty()) return RunHere(read, write, firstNumber);
    const long long capacity = static_cast<long long>(slots_.size());
    long long nextRead = 0, nextWrite = 0;
    bool ended = false;
    for (;;) {
        // Read ahead while a slot is free: the slot of frame i is free once frame i - capacity is written.
        while (!ended && nextRead - nextWrite < capacity) {
            ThrowIfStopped();
            Slot& slot = slots_[static_cast<size_t>(nextRead % capacity)];
            if (slot.input.width() != inputWidth_ || slot.input.height() != inputHeight_)
                slot.input = Frame(inputWidth_, inputHeight_);
            if (!read(slot.input)) {
                ended = true;
                break;
            }
            slot.number = FrameNumber(firstNumber, nextRead);
            slot.keepInput = nextRead == keepInput;
            slot.error = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot.state = SlotState::kQueued;
                queue_.push_back(static_cast<size_t>(nextRead % capacity));
            }
            workReady_.notify_one();
            ++nextRead;
        }
        if (nextWrite == nextRead) break;
        Slot& slot = slots_[static_cast<size_t>(nextWrite % capacity)];
        WaitUntilDone(slot);
        if (slot.error) std::rethrow_exception(slot.error);
        write(slot.keepInput ? &slot.input : nullptr, *slot.result, nextWrite);
        slot.state = SlotState::kFree;  // no worker holds a done slot
        ++nextWrite;
    }
    ThrowIfStopped();
    return nextWrite;
}

}  // namespace runner
