// Scratch memory for a frame's large tables (the byte-pair counts and maps, up to 516 KiB),
// so that Run needs little stack: hosts run filters on worker threads whose stacks may be
// as small as 128 KiB. A block is kept between frames (see scratch_tables.cpp), so a frame
// allocates nothing in a host that runs one frame at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tonvista {

/// Bytes of every scratch block: the two byte-pair count tables with their offset.
constexpr size_t kScratchBytes = (2 * 65536 + 1024) * sizeof(uint32_t);

class ScratchTables {
public:
    /// Takes a block of kScratchBytes, 64-byte aligned; data() is null when there is no memory.
    ScratchTables() noexcept;
    ~ScratchTables();
    ScratchTables(const ScratchTables&) = delete;
    ScratchTables& operator=(const ScratchTables&) = delete;

    void* data() const noexcept { return block_; }

private:
    void* block_;
};

}  // namespace tonvista
