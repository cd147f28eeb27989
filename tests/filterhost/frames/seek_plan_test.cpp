// The seek planner on packet lists as ffprobe gives them: where it settles, which frame
// times it picks, and the streams it refuses.
#include "filterhost/frames/seek_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace filterhost {
namespace {

// What PlanFor reports. `before` and `at` are set only when the plan is exact and are -1
// otherwise; `packetsRead` counts the parsed packets handed to the planner.
struct Plan {
    bool exact;
    std::string refusal;
    long long before, at;
    size_t packetsRead;
};

// Feeds the lines to a planner for frame `first`. Lines that do not parse are skipped and not
// counted. Feeding stops at the first packet on which Add settles, so `read` includes that packet.
Plan PlanFor(long long first, const std::vector<std::string>& lines) {
    SeekPlanner planner(first);
    size_t read = 0;
    bool settled = false;
    for (const std::string& line : lines) {
        VideoPacket packet;
        if (!ParsePacketLine(line, packet)) continue;
        ++read;
        if ((settled = planner.Add(packet))) break;
    }
    // If no packet settled the plan, End lets the planner decide at the end of the stream, where
    // the last frame can still settle or a refusal is given.
    if (!settled) planner.End();
    return {planner.exact(), planner.refusal(), planner.exact() ? planner.ptsBefore() : -1,
            planner.exact() ? planner.ptsAt() : -1, read};
}

// Closed GOPs with B-frames (decode order I P B B | I P B B), times 0..7 in steps of 10.
const std::vector<std::string> kClosed = {
    "pts=0|dts=-20|flags=K_",  "pts=30|dts=-10|flags=__", "pts=10|dts=0|flags=__",  "pts=20|dts=10|flags=__",
    "pts=40|dts=20|flags=K_",  "pts=70|dts=30|flags=__",  "pts=50|dts=40|flags=__", "pts=60|dts=50|flags=__"};

// Frame 2 is the third presentation time, 20, and its neighbour before is 10. Packet 6 (dts 30) is
// the first whose decode time is past 20, so no later packet can show before frame 2.
TEST(SeekPlanner, PicksTheNeighbourTimesAndStopsOnceLaterPacketsCannotComeBefore) {
    const Plan plan = PlanFor(2, kClosed);
    EXPECT_TRUE(plan.exact);
    EXPECT_EQ(plan.before, 10);
    EXPECT_EQ(plan.at, 20);
    EXPECT_EQ(plan.packetsRead, 6u);  // the first decode time past 20 is packet 6's (30)
}

TEST(SeekPlanner, DecodeTimesMissingAtFirstAsInMatroska) {
    std::vector<std::string> lines = kClosed;
    // Replaces everything from "dts=" up to "|flags" with "dts=N/A" in the first four lines.
    for (int i = 0; i < 4; ++i) lines[i].replace(lines[i].find("dts="), lines[i].find("|flags") - lines[i].find("dts="), "dts=N/A");
    const Plan plan = PlanFor(1, lines);
    EXPECT_TRUE(plan.exact);
    EXPECT_EQ(plan.before, 0);
    EXPECT_EQ(plan.at, 10);
    EXPECT_EQ(plan.packetsRead, 5u);  // the first decode time known past 10: packet 5's (20)
}

// Frame 7 (pts 70) is the latest time, so no packet can settle it early; only End settles it.
TEST(SeekPlanner, TheLastFrameSettlesAtTheEnd) {
    const Plan plan = PlanFor(7, kClosed);
    EXPECT_TRUE(plan.exact);
    EXPECT_EQ(plan.before, 60);
    EXPECT_EQ(plan.at, 70);
}

// Only eight frames exist, so frame 8 gives no exact plan, yet it is not a refusal either.
TEST(SeekPlanner, AFrameBeyondTheEndIsNoRefusal) {
    const Plan plan = PlanFor(8, kClosed);
    EXPECT_FALSE(plan.exact);
    EXPECT_EQ(plan.refusal, "");
}

TEST(SeekPlanner, RefusesStreamsWhereASeekMayGiveOtherFrames) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* refusal;
    } cases[] = {
        {"no time", {"pts=0|dts=0|flags=K_", "pts=N/A|dts=1|flags=__", "pts=2|dts=2|flags=__"}, "a frame without a presentation time"},
        {"no key frame first", {"pts=0|dts=0|flags=__", "pts=1|dts=1|flags=K_", "pts=2|dts=2|flags=__"},
         "the video does not start with a key frame"},
        {"open GOP", {"pts=0|dts=-1|flags=K_", "pts=3|dts=0|flags=K_", "pts=1|dts=1|flags=__", "pts=2|dts=2|flags=__"},
         "open GOP: frames after a key frame that need the frames before it"},
        {"same time twice", {"pts=0|dts=0|flags=K_", "pts=2|dts=1|flags=__", "pts=2|dts=2|flags=__", "pts=3|dts=3|flags=__"},
         "two frames with the same presentation time"},
        {"discarded", {"pts=0|dts=0|flags=K_", "pts=1|dts=1|flags=_D", "pts=2|dts=2|flags=__"},
         "frames the file marks as not shown"},
        {"shown before decoded", {"pts=0|dts=0|flags=K_", "pts=1|dts=5|flags=__", "pts=6|dts=6|flags=__"},
         "a frame shown before it is decoded"},
    };
    for (const Case& c : cases) {
        const Plan plan = PlanFor(2, c.lines);
        EXPECT_FALSE(plan.exact) << c.name;
        EXPECT_EQ(plan.refusal, c.refusal) << c.name;
    }
}

// A trailing '|' and a carriage return are accepted, and "N/A" leaves hasDts false. Lines without
// packet fields do not parse.
TEST(SeekPlanner, PacketLines) {
    VideoPacket p;
    ASSERT_TRUE(ParsePacketLine("pts=133200|dts=N/A|flags=K_|\r", p));
    EXPECT_TRUE(p.hasPts && p.key && !p.hasDts && !p.discard);
    EXPECT_EQ(p.pts, 133200);
    EXPECT_FALSE(ParsePacketLine("", p));
    EXPECT_FALSE(ParsePacketLine("program|stream", p));
}

// Returns the midpoint of the two times in seconds, to six decimals. For example, 1024 and 1536 at
// 1/12800 are 0.08 s and 0.12 s, whose midpoint is 0.1. Times with no whole microsecond between
// them, or a zero time base, give "".
TEST(SeekPlanner, SeekSecondsAreTheMidpointOrNothingWhenTooClose) {
    EXPECT_EQ(SeekSeconds(1024, 1536, 1, 12800), "0.100000");  // frames at 80 and 120 ms
    EXPECT_EQ(SeekSeconds(657000, 660600, 1, 90000), "7.320000");
    EXPECT_EQ(SeekSeconds(1, 2, 1, 1000000), "");  // 1 µs apart: no microsecond between
    EXPECT_EQ(SeekSeconds(1, 2, 0, 0), "");
}

}  // namespace
}  // namespace filterhost
