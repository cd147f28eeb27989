#include "platform/threads/instance_pools.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct PoolTable {
    std::mutex mutex;
    std::map<const void*, std::unique_ptr<BandPool>> pools;
    // Runs while the library unloads or the process ends (on Windows inside the library's
    // entry point, where joining a thread deadlocks). The exit export has ended every pool
    // by then; a pool without threads goes, one a host left with threads is let go, never joined.
    ~PoolTable() {
        for (auto& entry : pools)
            if (entry.second->HasThreads()) static_cast<void>(entry.second.release());
    }
};

PoolTable& Table() noexcept {
    static PoolTable table;
    return table;
}

}  // namespace

BandPool& InstancePool(const void* instance) noexcept {
    PoolTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    try {
        std::unique_ptr<BandPool>& pool = table.pools[instance];
        if (!pool) pool = std::make_unique<BandPool>();
        return *pool;
    } catch (const std::bad_alloc&) {
        table.pools.erase(instance);
        return CallerThreadPool();
    }
}

void EndInstancePool(const void* instance) noexcept {
    PoolTable& table = Table();
    std::unique_ptr<BandPool> ended;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.pools.find(instance);
        if (found == table.pools.end()) return;
        ended = std::move(found->second);
        table.pools.erase(found);
    }
    // Joined outside the lock: other instances go on finding their pools meanwhile.
}

void EndAllInstancePools() noexcept {
    PoolTable& table = Table();
    std::map<const void*, std::unique_ptr<BandPool>> ended;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        ended.swap(table.pools);
    }
}

int InstancePoolCount() noexcept {
    PoolTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return static_cast<int>(table.pools.size());
}

}  // namespace platform
