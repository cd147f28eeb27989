#include "filterhost/program/filter_threads.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/threads/band_pool.h"

namespace filterhost {

int FilterThreadShare(int frameWorkers, int processors) noexcept {
    return std::clamp(processors / std::max(frameWorkers, 1), 1, platform::kAutoThreads);
}

void ShareCoresWithFilters(int frameWorkers) {
    // The user's own setting, as FILTERS_CPU's, wins: a test or a benchmark may ask for any count.
    static const bool userSet = std::getenv("FILTERS_THREADS") != nullptr;
    if (userSet) return;
    const std::string share = std::to_string(FilterThreadShare(frameWorkers, platform::UsableProcessors()));
#if defined(_WIN32)
    _putenv_s("FILTERS_THREADS", share.c_str());
#else
    setenv("FILTERS_THREADS", share.c_str(), 1);
#endif
}

}  // namespace filterhost
