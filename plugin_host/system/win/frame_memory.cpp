/*
 * Frame memory comes from the CRT's aligned heap at 64-byte alignment and is released through its
 * matching free call.
 */
#include "plugin_host/system/frame_memory.h"

#include <malloc.h>

namespace plugin_host {

void* AllocateFrameMemory(size_t bytes) { return _aligned_malloc(bytes, 64); }

void FreeFrameMemory(void* memory) noexcept { _aligned_free(memory); }

}  // namespace plugin_host
