// Each filter instance's BandPool, kept for the module beside the instance rather than in it.
//
// A filter's instance data has the size and layout its saved settings and hosts know, so
// its threads live here, found by the address of the instance data: made on the first
// frame that wants them, ended by the filter's Start/End, by idleness (kIdleTime), and at
// the latest by the module's exit export. Nothing starts or joins a thread while the
// library loads or unloads: the table's destructor lets go of any pool a host left running.
#pragma once

#include "platform/threads/band_pool.h"

namespace platform {

/// The pool of the instance whose data is at `instance`, made on first use with
/// FilterThreadLimit() threads. Without memory for one, a pool that keeps every band on
/// the caller's thread. Only the thread that runs the instance's callbacks uses it.
BandPool& InstancePool(const void* instance) noexcept;

/// Ends the threads of `instance`'s pool, waits for them and forgets the pool.
void EndInstancePool(const void* instance) noexcept;

/// Ends every instance's pool of this module: its exit export calls it before the host
/// unloads it, so that no thread of the module outlives its code.
void EndAllInstancePools() noexcept;

/// How many instances have a pool (for tests).
int InstancePoolCount() noexcept;

}  // namespace platform
