// Memory of one Run call: the pipeline's image buffers and the rotation tables.
#pragma once

#include <cstdint>

namespace rireda {

/// Largest working block the pipeline asks for, in bytes; a frame that would need
/// more is treated like one whose allocation failed. The same in both builds.
constexpr uint64_t kMaxWorkingBuffer = uint64_t{1} << 30;

namespace detail {

/// Test hook: the `countdown`-th working allocation from now fails (1 = the next
/// one); 0 turns failures off.
void FailWorkingAllocationAfter(int countdown);

/// A block of `bytes` bytes, 64-byte aligned; null when it cannot be had or is
/// larger than kMaxWorkingBuffer.
void* AllocateWorking(uint64_t bytes);
void FreeWorking(void* block);

}  // namespace detail

/// A 64-byte aligned working block, freed with the object.
class WorkingBuffer {
public:
    explicit WorkingBuffer(uint64_t bytes) : data_(static_cast<uint8_t*>(detail::AllocateWorking(bytes))) {}
    ~WorkingBuffer() { detail::FreeWorking(data_); }
    WorkingBuffer(const WorkingBuffer&) = delete;
    WorkingBuffer& operator=(const WorkingBuffer&) = delete;

    uint8_t* data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    uint8_t* data_;
};

}  // namespace rireda
