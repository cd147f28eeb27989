#include "plugin_host/system/frame_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace plugin_host {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Frames from this size on take whole huge pages: a first touch of fresh memory is paid
// per page (measured on a virtual machine: 2.8 ms per MB on 4 KB pages, a 480x270 run of
// 20 frames 20% faster on huge pages), and a frame's memory is reused for the whole run.
constexpr size_t kHugeFrameBytes = kHugePage / 8;

}  // namespace

void* AllocateFrameMemory(size_t bytes) {
    const bool huge = bytes >= kHugeFrameBytes;
    const size_t alignment = huge ? kHugePage : 64;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, rounded);
#if defined(MADV_HUGEPAGE)
    if (memory && huge) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void FreeFrameMemory(void* memory) noexcept { std::free(memory); }

}  // namespace plugin_host
