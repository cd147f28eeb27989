// The bands of rows and the pool that runs them: every row in exactly one band, in order,
// whatever the thread count, and a pool that survives many frames, stops and starts again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/threads/band_pool.h"
#include "platform/threads/instance_pools.h"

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

void ExpectEveryRowOnce(BandPool& pool, int rows) {
    std::vector<std::atomic<int>> seen(rows);
    pool.Run(rows, 1, [&](const Band& band) {
        for (int y = band.begin; y < band.end; ++y) seen[y].fetch_add(1);
    });
    for (int y = 0; y < rows; ++y) ASSERT_EQ(seen[y].load(), 1) << "row " << y;
}

// Idle threads end by themselves and the next frame starts them again, also when frames
// come about as far apart as the idle time, so that some threads end and others take a frame.
TEST(BandPool, ConcurrentRunsSurviveThreadsEndingWhenIdle) {
    using std::chrono::milliseconds;
    BandPool pool(3, 1, milliseconds(20));
    ExpectEveryRowOnce(pool, 9);
    EXPECT_EQ(pool.LiveThreads(), 2);
    for (int wait = 0; wait < 100 && pool.LiveThreads() > 0; ++wait) std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(pool.LiveThreads(), 0);
    for (int frame = 0; frame < 40; ++frame) {
        std::this_thread::sleep_for(milliseconds(15 + frame % 10));
        ExpectEveryRowOnce(pool, 9);
    }
}

TEST(InstancePools, ConcurrentInstancesKeepTheirOwnPoolUntilEnded) {
    int first = 0, second = 0;
    BandPool& a = InstancePool(&first);
    EXPECT_EQ(&InstancePool(&first), &a);
    EXPECT_NE(&InstancePool(&second), &a);
    EXPECT_EQ(InstancePoolCount(), 2);
    // Two instances run side by side on two host threads, each on its own pool.
    std::thread other([&] {
        for (int frame = 0; frame < 50; ++frame) ExpectEveryRowOnce(InstancePool(&second), 100);
    });
    for (int frame = 0; frame < 50; ++frame) ExpectEveryRowOnce(InstancePool(&first), 100);
    other.join();
    EndInstancePool(&first);
    EndInstancePool(&first);  // ending twice (End after End) is harmless
    EXPECT_EQ(InstancePoolCount(), 1);
    ExpectEveryRowOnce(InstancePool(&first), 10);  // a new run makes a new pool
    EndAllInstancePools();
    EXPECT_EQ(InstancePoolCount(), 0);
}

}  // namespace
}  // namespace platform
