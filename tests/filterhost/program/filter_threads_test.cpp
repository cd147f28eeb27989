// The cores left to each filter instance: frames side by side take them first.
#include <gtest/gtest.h>

#include "filterhost/program/filter_threads.h"
#include "platform/threads/band_pool.h"

namespace filterhost {
namespace {

TEST(FilterThreadShare, GivesEachWorkerTheCoresTheOtherWorkersLeave) {
    struct Case {
        int workers, processors, share;
    } const cases[] = {
        {1, 2, 2},   // one picture on two cores: bands on both
        {2, 2, 1},   // two frames at once: each filter on its worker's thread
        {3, 2, 1},   // more workers than cores: never less than one
        {2, 8, 4},   {3, 8, 2},
        {1, 64, platform::kAutoThreads},  // a frame does not pay for more
        {0, 4, 4},   // no worker count yet: as one
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterThreadShare(c.workers, c.processors), c.share) << c.workers << " workers, " << c.processors;
}

}  // namespace
}  // namespace filterhost
