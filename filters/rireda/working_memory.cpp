#include "filters/rireda/working_memory.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace rireda::detail {

namespace {

std::atomic<int> g_failCountdown{0};

// The caller's bytes start at the first multiple of 64 at least one pointer past
// the heap block's start; the block's start is kept just before them. Plain heap
// blocks are reused from frame to frame by the C library, where fresh mappings of a
// frame's size would be page-faulted anew on every frame (measured: half as much
// processor time again for a zooming and rotating 1080p clip).
constexpr size_t kLead = 64;

}  // namespace

void FailWorkingAllocationAfter(int countdown) { g_failCountdown.store(countdown); }

void* AllocateWorking(uint64_t bytes) {
    // One atomic step, so two threads cannot both take the same count.
    int countdown = g_failCountdown.load();
    while (countdown > 0 && !g_failCountdown.compare_exchange_weak(countdown, countdown - 1)) {
    }
    if (countdown == 1) return nullptr;
    if (bytes == 0 || bytes > kMaxWorkingBuffer) return nullptr;
    // Room to round any malloc alignment (8 bytes on 32-bit Windows) up to 64.
    void* base = std::malloc(static_cast<size_t>(bytes) + kLead + 63);
    if (base == nullptr) return nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(base) + kLead + 63) & ~uintptr_t{63};
    reinterpret_cast<void**>(start)[-1] = base;
    return reinterpret_cast<void*>(start);
}

void FreeWorking(void* block) {
    if (block == nullptr) return;
    std::free(static_cast<void**>(block)[-1]);
}

}  // namespace rireda::detail
