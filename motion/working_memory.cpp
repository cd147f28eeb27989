#include "motion/working_memory.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace motion::detail {

namespace {

std::atomic<int> g_failCountdown{0};

// Every block starts with this header; the caller's bytes follow 64 bytes in.
struct BlockHeader {
    void* base;
    size_t mappedLength;  ///< 0 for a heap block
};
constexpr size_t kHeaderBytes = 64;

// Blocks of a frame's size are mapped directly, with huge pages where the system
// offers them: fresh heap blocks of this size are page-faulted 4 KiB at a time on
// every frame, which costs more than the filtering.
constexpr uint64_t kMappedFrom = uint64_t{4} << 20;

}  // namespace

void FailWorkingAllocationAfter(int countdown) { g_failCountdown.store(countdown); }

void* AllocateWorking(uint64_t bytes) {
    const int countdown = g_failCountdown.load();
    if (countdown > 0) {
        g_failCountdown.store(countdown - 1);
        if (countdown == 1) return nullptr;
    }
    if (bytes == 0 || bytes > kMaxWorkingBuffer) return nullptr;
    const size_t total = static_cast<size_t>(bytes) + kHeaderBytes;
    BlockHeader header{nullptr, 0};
#if defined(__linux__)
    if (bytes >= kMappedFrom) {
        void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return nullptr;
        madvise(base, total, MADV_HUGEPAGE);  // advice only; ignored where unsupported
        header = {base, total};
    }
#endif
    if (header.base == nullptr) {
        // Room to round any malloc alignment (8 bytes on 32-bit Windows) up to 64.
        header.base = std::malloc(total + 63);
        if (header.base == nullptr) return nullptr;
    }
    uintptr_t start = (reinterpret_cast<uintptr_t>(header.base) + kHeaderBytes + 63) & ~uintptr_t{63};
    if (header.mappedLength != 0) start = reinterpret_cast<uintptr_t>(header.base) + kHeaderBytes;
    *reinterpret_cast<BlockHeader*>(start - sizeof(BlockHeader)) = header;
    return reinterpret_cast<void*>(start);
}

void FreeWorking(void* block) {
    if (block == nullptr) return;
    const BlockHeader header =
        *reinterpret_cast<const BlockHeader*>(static_cast<uint8_t*>(block) - sizeof(BlockHeader));
#if defined(__linux__)
    if (header.mappedLength != 0) {
        munmap(header.base, header.mappedLength);
        return;
    }
#endif
    std::free(header.base);
}

}  // namespace motion::detail
