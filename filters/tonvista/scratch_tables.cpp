#include "filters/tonvista/scratch_tables.h"

#include <atomic>
#include <new>

namespace tonvista {
namespace {

// One spare block kept between frames, without a lock: a frame takes it (or makes a block
// when another frame has it) and puts its block back where the place is free, else frees it.
// Frames run one at a time in most hosts, so a frame allocates nothing after the first.
struct SpareBlock {
    std::atomic<void*> block{nullptr};
    ~SpareBlock() { Free(block.exchange(nullptr)); }  // when the module is unloaded
    static void Free(void* memory) { ::operator delete(memory, std::align_val_t(64), std::nothrow); }
};

SpareBlock g_spare;

}  // namespace

ScratchTables::ScratchTables() noexcept : block_(g_spare.block.exchange(nullptr)) {
    if (block_ == nullptr) block_ = ::operator new(kScratchBytes, std::align_val_t(64), std::nothrow);
}

ScratchTables::~ScratchTables() {
    void* empty = nullptr;
    if (block_ != nullptr && !g_spare.block.compare_exchange_strong(empty, block_)) SpareBlock::Free(block_);
}

}  // namespace tonvista
