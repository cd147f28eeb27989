#include "filterhost/program/frame_pipeline.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "filterhost/system/signals.h"

namespace filterhost {
namespace {

constexpr std::chrono::milliseconds kStopCheckInterval(50);
// One is enough to even out frames that take one worker longer than the other; each is
// another frame of memory.
constexpr size_t kSpareFrames = 1;

}  // namespace

int FramePipeline::FrameNumber(int firstNumber, long long index) {
    return static_cast<int>(static_cast<uint32_t>(firstNumber) + static_cast<uint32_t>(index));
}

FramePipeline::FramePipeline(const std::vector<plugin_host::FilterChain*>& chains)
    : chains_(chains), inputWidth_(chains.front()->sourceWidth()), inputHeight_(chains.front()->sourceHeight()) {
    if (chains_.front()->size() == 0) chains_.resize(1);  // nothing to share out without filters
}

long long FramePipeline::Run(const ReadFrame& read, const WriteFrame& write, int firstNumber, long long keepInput,
                             const ReadFrameAt& readAt) {
    const Job job{read, write, firstNumber, keepInput, readAt};
    return chains_.size() == 1 ? RunHere(job) : RunOnWorkers(job);
}

long long FramePipeline::RunHere(const Job& job) {
    plugin_host::Frame input(inputWidth_, inputHeight_);
    long long count = 0;
    for (;;) {
        ThrowIfStopped();
        if (!job.read(input)) break;
        const plugin_host::Frame& output = chains_[0]->Process(input, FrameNumber(job.firstNumber, count));
        ThrowIfStopped();
        job.write(&input, output, count);
        ++count;
    }
    return count;
}

// The workers do all the reading, filtering and writing: a frame stays on the core that
// read it, and no third thread competes with them for the cores. This thread only waits,
// and passes a stop signal on to workers blocked in a read or write.
long long FramePipeline::RunOnWorkers(const Job& job) {
    std::vector<std::thread> workers;
    running_ = chains_.size();
    try {
        for (plugin_host::FilterChain* chain : chains_) workers.emplace_back([this, chain, &job] { Work(*chain, job); });
    } catch (...) {  // no thread to be had: stop those started, then report it
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        for (std::thread& worker : workers) worker.join();
        throw;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (running_ > 0) {
            workerEnded_.wait_for(lock, kStopCheckInterval);
            if (StopSignal() == 0) continue;
            stopping_ = true;
            changed_.notify_all();
            // Handlers have no SA_RESTART: the signal makes a blocked read or write return.
            // Sent again each interval, in case it came just before a worker's call.
            for (std::thread& worker : workers) PassStopTo(worker);
        }
    }
    for (std::thread& worker : workers) worker.join();
    ThrowIfStopped();
    if (failure_) std::rethrow_exception(failure_);
    return nextWrite_;
}

// A failure outside a frame's own work (its first frame's memory, say) stops the run and is
// reported like a frame's; nothing may escape a thread.
void FramePipeline::Work(plugin_host::FilterChain& chain, const Job& job) {
    try {
        WorkOn(chain, job);
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        stopping_ = true;
        changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    workerEnded_.notify_all();
}

void FramePipeline::WorkOn(plugin_host::FilterChain& chain, const Job& job) {
    plugin_host::Frame input(inputWidth_, inputHeight_);
    for (;;) {
        std::exception_ptr error;
        const long long index = ReadNext(job, input, error);
        if (index < 0) break;
        const plugin_host::Frame* result = nullptr;
        bool inInput = false;
        if (!error) {
            try {
                const plugin_host::Frame& output = chain.Process(input, FrameNumber(job.firstNumber, index));
                // The input's memory takes the result when it fits: fresh memory is costly (each
                // first touch of a page), so a worker cycles through the same two frames.
                inInput = index != job.keepInput && chain.SwapOutput(input);
                result = inInput ? &input : &output;
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (inInput && Park(index, input)) continue;
        if (!AwaitTurn(index)) break;
        if (!error) {
            try {
                job.write(index == job.keepInput ? &input : nullptr, *result, index);
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (!FinishTurn(job, error)) break;
    }
}

long long FramePipeline::ReadNextAt(const Job& job, plugin_host::Frame& frame, std::exception_ptr& error) {
    long long index;
    {
        std::lock_guard<std::mutex> lock(readMutex_);
        if (inputEnded_ || Stopping()) return -1;
        index = nextRead_++;
    }
    try {
        if (job.readAt(index, frame)) return index;
    } catch (...) {
        error = std::current_exception();  // reported in this frame's turn, after every earlier frame
    }
    std::lock_guard<std::mutex> lock(readMutex_);
    inputEnded_ = true;
    return error ? index : -1;
}

long long FramePipeline::ReadNext(const Job& job, plugin_host::Frame& frame, std::exception_ptr& error) {
    if (job.readAt) return ReadNextAt(job, frame, error);
    std::lock_guard<std::mutex> lock(readMutex_);
    if (inputEnded_ || Stopping()) return -1;
    try {
        if (!job.read(frame)) {
            inputEnded_ = true;
            return -1;
        }
    } catch (...) {
        error = std::current_exception();  // reported in this frame's turn, after every earlier frame
        inputEnded_ = true;
    }
    return nextRead_++;
}

bool FramePipeline::AwaitTurn(long long index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || nextWrite_ == index; });
    return !stopping_;
}

bool FramePipeline::Park(long long index, plugin_host::Frame& frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_ || nextWrite_ == index) return false;
    plugin_host::Frame spare;
    if (!spares_.empty()) {
        spare = std::move(spares_.back());
        spares_.pop_back();
    } else if (sparesMade_ < kSpareFrames) {
        ++sparesMade_;
        lock.unlock();
        try {
            spare = plugin_host::Frame(inputWidth_, inputHeight_);
        } catch (const plugin_host::FrameTooLarge&) {  // the run goes on without one
            return false;
        }
        lock.lock();
        if (stopping_ || nextWrite_ == index) {  // its turn came meanwhile: it writes now
            spares_.push_back(std::move(spare));
            return false;
        }
    } else {
        return false;
    }
    parked_.emplace(index, std::move(frame));
    frame = std::move(spare);
    return true;
}

bool FramePipeline::FinishTurn(const Job& job, std::exception_ptr error) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!error) {
        const long long index = ++nextWrite_;
        const auto next = parked_.find(index);
        if (next == parked_.end() || stopping_) break;
        plugin_host::Frame frame = std::move(next->second);
        parked_.erase(next);
        lock.unlock();  // still this thread's turn: nobody else writes meanwhile
        try {
            job.write(nullptr, frame, index);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        spares_.push_back(std::move(frame));
    }
    if (error) {
        if (!failure_) failure_ = error;  // the first failure is the one reported, as in the workers
        stopping_ = true;
    }
    changed_.notify_all();
    return !stopping_;
}

bool FramePipeline::Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_ || StopSignal() != 0;
}

}  // namespace filterhost
