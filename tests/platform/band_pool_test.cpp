// The bands of rows and the pool that runs them: every row in exactly one band, in order,
// whatever the thread count, and a pool that survives many frames, stops and starts again.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/threads/band_pool.h"

namespace platform {
namespace {

TEST(NthBand, CutsRowsIntoOrderedBandsOfNearlyEqualHeight) {
    for (int rows : {1, 2, 7, 100, 1081}) {
        for (int count : {1, 2, 3, 7}) {
            if (count > rows) continue;
            int next = 0;
            for (int index = 0; index < count; ++index) {
                const Band band = NthBand(rows, count, index);
                EXPECT_EQ(band.begin, next) << rows << " rows, " << count << " bands";
                const int height = band.end - band.begin;
                EXPECT_TRUE(height == rows / count || height == rows / count + 1);
                next = band.end;
            }
            EXPECT_EQ(next, rows);
        }
    }
}

TEST(ParseThreadLimit, ReadsCountsAndFallsBackToOneThread) {
    struct Case {
        const char* text;
        int processors;
        int expected;
    } const cases[] = {
        {nullptr, 4, 1}, {"", 4, 1},    {"1", 4, 1},   {"3", 2, 3},     {"1000", 2, kMaxThreads},
        {"0", 4, 4},     {"auto", 2, 2}, {"auto", 64, kAutoThreads},     {"x", 4, 1},
        {"2x", 4, 1},    {"-2", 4, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseThreadLimit(c.text, c.processors), c.expected) << (c.text ? c.text : "(unset)");
}

TEST(BandPool, BandCountKeepsEachBandWorthAThreadAndAtMostOnePerThread) {
    BandPool pool(7, 100);
    EXPECT_EQ(pool.BandCount(0, 1000), 1);
    EXPECT_EQ(pool.BandCount(3, 1000), 3);   // more threads than rows: a band per row
    EXPECT_EQ(pool.BandCount(100, 1000), 7);
    EXPECT_EQ(pool.BandCount(100, 2), 2);
    EXPECT_EQ(pool.BandCount(10, 5), 1);  // too little work to pay for a thread
    EXPECT_EQ(BandPool(1, 1).BandCount(1000, 1000), 1);
    EXPECT_EQ(BandPool(4).BandCount(1080, 1920), 4);  // a 1080p frame pays for every thread
}

// Runs many frames through pools of several sizes: each band exactly once, every row covered.
TEST(BandPool, ConcurrentRunsCoverEveryRowOnce) {
    for (int threads : {1, 2, 3, 7}) {
        BandPool pool(threads, 1);
        for (int frame = 0; frame < 200; ++frame) {
            const int rows = 1 + frame % 23;
            std::vector<std::atomic<int>> seen(rows);
            pool.Run(rows, 1, [&](const Band& band) {
                for (int y = band.begin; y < band.end; ++y) seen[y].fetch_add(1);
            });
            for (int y = 0; y < rows; ++y) ASSERT_EQ(seen[y].load(), 1) << threads << " threads, row " << y;
            if (frame == 100) pool.Stop();  // the next Run starts the threads again
        }
    }
}

}  // namespace
}  // namespace platform
