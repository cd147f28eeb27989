// Memory for frames: 64-byte aligned, and on Linux in huge pages from a size on
// (posix/frame_memory.cpp, win/frame_memory.cpp).
#pragma once

#include <cstddef>

namespace plugin_host {

/// At least `bytes` bytes, 64-byte aligned (not cleared); nullptr when there is no memory.
void* AllocateFrameMemory(size_t bytes);
/// Frees what AllocateFrameMemory returned (nullptr too).
void FreeFrameMemory(void* memory) noexcept;

}  // namespace plugin_host
