// The frame pipeline: pass-through, the fraction t, the neutral case, the zoom
// stage and how it is read back, the rotation stage, and the defined outcomes for
// settings and sizes the dialog would refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "filters/rireda/pipeline.h"
#include "filters/rireda/rotation.h"
#include "frame_scaler/frame_scaler.h"
#include "frame_scaler/kernels.h"
#include "filters/rireda/working_memory.h"
#include "support/frame_diff.h"
#include "support/guarded_frame.h"

namespace {

using rireda::MotionParameters;

using support::GuardedFrame;

// A frame whose pixels hold a marker until something writes them, between guard rows. The
// filter clears whole pitches, gaps included (CentredCopy), so only the guard rows must stay.
GuardedFrame Unwritten(int32_t w, int32_t h, int32_t padding = 0) { return GuardedFrame(w, h, padding, 0x5A5A5A5Au); }

// Every memory row whole, its gap included.
support::PixelView WholeRows(const GuardedFrame& frame) {
    return support::PixelView::Rows(frame.MemoryRow(0), frame.pitch(), frame.pitch() / 4, frame.height());
}

GuardedFrame RandomImage(int32_t w, int32_t h, uint32_t seed, int32_t padding = 0) {
    GuardedFrame image(w, h, padding);
    std::mt19937 random(seed);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t x = 0; x < w; ++x) image.Memory(x, row) = random();
    return image;
}

MotionParameters Settings(const int32_t (&arguments)[13]) {
    MotionParameters p = rireda::DefaultParameters();
    rireda::ApplyScriptArguments(arguments, p);
    return p;
}

std::vector<uint32_t> Render(const MotionParameters& p, GuardedFrame& source, int32_t frame, int32_t w, int32_t h,
                             int32_t padding = 0) {
    GuardedFrame out = Unwritten(w, h, padding);
    rireda::RenderFrame(p, source.bitmap(), out.bitmap(), frame);
    EXPECT_TRUE(out.GuardRowsIntact());
    return out.TopDown();
}

std::vector<uint32_t> CentredCopyOf(GuardedFrame& source, int32_t w, int32_t h) {
    GuardedFrame out = Unwritten(w, h);
    rireda::CentredCopy(reinterpret_cast<uint8_t*>(source.bitmap().data), source.width(), source.height(),
                        source.pitch(), reinterpret_cast<uint8_t*>(out.bitmap().data), w, h, out.pitch(),
                        source.width() / 2, source.height() / 2);
    return out.TopDown();
}

TEST(RiredaPipeline, FramesOutsideTheRangePassThrough) {
    GuardedFrame source = RandomImage(640, 480, 1, 3);
    const MotionParameters p = Settings({640, 480, 5, -7, 3, 9, 10, 20, 150000, 120000, 0, 10000, 2});
    for (int32_t frame : {9, 21, INT32_MIN, INT32_MAX}) EXPECT_EQ(Render(p, source, frame, 640, 480), source.TopDown());
    EXPECT_NE(Render(p, source, 10, 640, 480), source.TopDown());
    EXPECT_NE(Render(p, source, 20, 640, 480), source.TopDown());

    // The centre of the source, in memory rows.
    GuardedFrame crop = Unwritten(320, 240, 5);
    rireda::RenderFrame(p, source.bitmap(), crop.bitmap(), 9);
    for (int32_t row = 0; row < 240; row += 7)
        for (int32_t x = 0; x < 320; x += 3) ASSERT_EQ(crop.Memory(x, row), source.Memory(x + 160, row + 120));

    // Framed in black: source pixel (320, 240) at output pixel (400, 300).
    GuardedFrame framed = Unwritten(800, 600);
    rireda::RenderFrame(p, source.bitmap(), framed.bitmap(), 21);
    EXPECT_EQ(framed.Memory(400, 300), source.Memory(320, 240));
    EXPECT_EQ(framed.Memory(80, 60), source.Memory(0, 0));
    EXPECT_EQ(framed.Memory(719, 539), source.Memory(639, 479));
    EXPECT_EQ(framed.Memory(79, 300), 0u);
    EXPECT_EQ(framed.Memory(720, 300), 0u);
    EXPECT_EQ(framed.Memory(400, 59), 0u);
    EXPECT_EQ(framed.Memory(400, 540), 0u);
    EXPECT_TRUE(framed.GuardRowsIntact());
}

TEST(RiredaPipeline, StartAfterEndPassesEveryFrame) {
    GuardedFrame source = RandomImage(64, 48, 2);
    const MotionParameters p = Settings({64, 48, 0, 0, 0, 0, 30, 10, 150000, 50000, 5000, 0, 2});
    for (int32_t frame : {9, 10, 20, 30, 31}) EXPECT_EQ(Render(p, source, frame, 64, 48), source.TopDown()) << frame;
}

TEST(RiredaPipeline, FractionOfTheRange) {
    const struct {
        int32_t start, end, frame;
        bool inside;
        double t;
    } cases[] = {
        {0, 100, 0, true, 0.0}, {0, 100, 100, true, 1.0}, {0, 100, 50, true, 0.5}, {0, 100, 101, false, 0},
        {7, 7, 7, true, 0.0},  // a range of one frame shows the start settings
        {INT32_MIN, INT32_MAX, INT32_MAX, true, 1.0},
        {INT32_MIN, INT32_MAX, 0, true, 2147483648.0 / 4294967295.0},
        {-5, INT32_MAX, INT32_MIN, false, 0},
    };
    for (const auto& c : cases) {
        MotionParameters p = rireda::DefaultParameters();
        p.startFrame = c.start;
        p.endFrame = c.end;
        double t = -1;
        EXPECT_EQ(rireda::FrameFraction(p, c.frame, t), c.inside) << c.start << " " << c.end << " " << c.frame;
        if (c.inside) {
            EXPECT_EQ(t, c.t) << c.start << " " << c.end << " " << c.frame;
        }
    }
}

TEST(RiredaPipeline, NeutralCaseIsAWindowWhateverTheFilterMode) {
    // Default settings: integer offsets, so the window reproduces the source exactly.
    GuardedFrame source = RandomImage(640, 480, 3);
    for (int32_t mode : {0, 2, 7, 99}) {
        MotionParameters p = rireda::DefaultParameters();
        p.filterMode = mode;
        EXPECT_EQ(Render(p, source, 50, 640, 480, 4), source.TopDown()) << mode;
    }
    // Positions shift the window; beyond the source its edge pixels repeat. A
    // positive Y moves the point shown at the centre up.
    GuardedFrame small = RandomImage(40, 30, 4);
    const MotionParameters p = Settings({40, 30, 3, 3, -2, -2, 0, 10, 100000, 100000, 0, 0, 0});
    GuardedFrame out = Unwritten(40, 30);
    rireda::RenderFrame(p, small.bitmap(), out.bitmap(), 5);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(out.At(x, y), small.At(std::min(x + 3, 39), std::min(y + 2, 29)));
}

// Zoom 50: the picture at half size in the middle, its edge pixels repeated
// around it. The zoom stage's image is read back one row shifted (row y of the
// picture is row y + 1 of what the scaler wrote), and its last row, which the
// scaler never wrote, repeats the row above it.
TEST(RiredaPipeline, HalfZoomIsCentredWithEdgeRepeat) {
    GuardedFrame source = RandomImage(64, 48, 5);
    const MotionParameters p = Settings({64, 48, 0, 0, 0, 0, 0, 10, 50000, 50000, 0, 0, 2});
    // Pollute the heap where the scaled image is likely to land.
    for (int i = 0; i < 4; ++i) {
        void* block = rireda::detail::AllocateWorking(144 * 25 + 32);
        std::memset(block, 0xA5, 144 * 25 + 32);
        rireda::detail::FreeWorking(block);
    }
    GuardedFrame out = Unwritten(64, 48);
    rireda::RenderFrame(p, source.bitmap(), out.bitmap(), 3);

    GuardedFrame written = Unwritten(33, 25, 3);  // pitch 144 as the zoom stage's
    frame_scaler::FrameScaler scaler;
    scaler.Setup(2, 2, 32, 24, 64, 48);
    ASSERT_TRUE(scaler.Process(written.bitmap(), source.bitmap(), 0, 0));
    for (int32_t y = 0; y < 48; ++y) {
        const int32_t readRow = std::clamp(y - 12, 0, 23);
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(out.At(x, y), written.At(std::clamp(x - 16, 0, 31), std::min(readRow + 1, 23))) << x << "," << y;
    }
}

TEST(RiredaPipeline, ZoomFollowsTheFraction) {
    GuardedFrame source = RandomImage(48, 36, 6);
    auto render = [&](int32_t z0, int32_t z1, int32_t start, int32_t end, int32_t frame) {
        return Render(Settings({40, 30, 2, 2, 1, 1, start, end, z0, z1, 0, 0, 4}), source, frame, 40, 30);
    };
    EXPECT_EQ(render(100000, 200000, 0, 100, 50), render(150000, 150000, 0, 100, 0));  // k = 1.5
    EXPECT_EQ(render(100000, 200000, 0, 100, 100), render(200000, 200000, 0, 100, 0));
    // A range of one frame shows the start settings (t = 0), through the zoom stage.
    EXPECT_EQ(render(100000, 200000, 7, 7, 7), render(100000, 300000, 0, 100, 0));
    EXPECT_NE(render(100000, 200000, 7, 7, 7), render(200000, 200000, 0, 100, 0));
    // A filter mode outside the list resamples like Bicubic.
    const auto bicubic = Render(Settings({40, 30, 0, 0, 0, 0, 0, 9, 130000, 130000, 0, 0, 2}), source, 1, 40, 30);
    for (int32_t mode : {-1, 8, 1000})
        EXPECT_EQ(Render(Settings({40, 30, 0, 0, 0, 0, 0, 9, 130000, 130000, 0, 0, mode}), source, 1, 40, 30), bicubic);
    EXPECT_NE(Render(Settings({40, 30, 0, 0, 0, 0, 0, 9, 130000, 130000, 0, 0, 0}), source, 1, 40, 30), bicubic);
}

// The rotation stage renders only the middle of the rotated square, straight into
// the destination, from only the part of the window it samples; it must give what
// the square rendered whole and then cropped gives.
struct RotationCase {
    int32_t w, h, padding, zoom, rotation, x, y;
};

void ExpectRotationStageMatchesTheLiteralSteps(GuardedFrame& source, const RotationCase& c) {
    const MotionParameters p = Settings({c.w, c.h, c.x, c.x, c.y, c.y, 0, 10, c.zoom, c.zoom, c.rotation,
                                         c.rotation, 2});
    // Leave garbage where the working blocks are likely to land.
    for (uint64_t bytes : {uint64_t{4096}, uint64_t{65536}, uint64_t{1} << 20}) {
        void* block = rireda::detail::AllocateWorking(bytes);
        std::memset(block, 0xA7, static_cast<size_t>(bytes));
        rireda::detail::FreeWorking(block);
    }
    GuardedFrame out = Unwritten(c.w, c.h, c.padding);
    rireda::RenderFrame(p, source.bitmap(), out.bitmap(), 4);
    EXPECT_TRUE(out.GuardRowsIntact());

    // The same steps, literally: zoom, read back, window, whole square, centred copy.
    const int32_t sw = source.width(), sh = source.height();
    const double k = static_cast<double>(p.startZoom) * 0.01;
    const double ws = k * sw, hs = k * sh;
    const double cx = k * (c.x + 0.5 * sw), cy = k * (0.5 * sh - c.y);
    const int32_t pitch = static_cast<int32_t>(4 * ws + 19) & ~15;
    GuardedFrame written =
        Unwritten(static_cast<int32_t>(ws + 1), static_cast<int32_t>(hs + 1), pitch / 4 - static_cast<int32_t>(ws + 1));
    frame_scaler::FrameScaler scaler;
    scaler.Setup(2, 2, ws, hs, sw, sh);
    ASSERT_TRUE(scaler.Process(written.bitmap(), source.bitmap(), 0, 0));
    const int32_t unwritten = written.height() - scaler.VerticalPlan().count;
    for (int32_t row = 0; row < unwritten; ++row)
        for (int32_t x = 0; x < written.width(); ++x) written.Memory(x, row) = written.Memory(x, unwritten);
    const rireda::SquareSize square = rireda::RotationSquare(c.w, c.h);
    const int32_t d = static_cast<int32_t>(square.side);
    const int32_t squareGap = static_cast<int32_t>(square.pitch / 4) - d;
    GuardedFrame window = Unwritten(d, d, squareGap), rotated = Unwritten(d, d, squareGap);
    ASSERT_TRUE(rireda::RenderWindow(reinterpret_cast<uint8_t*>(written.bitmap().data), static_cast<int32_t>(ws),
                                     static_cast<int32_t>(hs), pitch, reinterpret_cast<uint8_t*>(window.bitmap().data),
                                     d, d, window.pitch(), cx, cy, out.bitmap()));
    rireda::RotationState state{};
    state.angleCode = rireda::AngleCode(p.startRotation);
    ASSERT_EQ(rireda::PlanRotation(state, d, d), 0);
    rireda::RenderRotation(state, rotated.bitmap(), window.bitmap());
    rireda::ReleaseRotation(state);
    GuardedFrame expected = Unwritten(c.w, c.h, c.padding);
    rireda::CentredCopy(reinterpret_cast<uint8_t*>(rotated.bitmap().data), d, d, rotated.pitch(),
                        reinterpret_cast<uint8_t*>(expected.bitmap().data), c.w, c.h, expected.pitch(), d / 2, d / 2);
    EXPECT_TRUE(expected.GuardRowsIntact());
    EXPECT_TRUE(support::SamePixels(WholeRows(out), WholeRows(expected)))
        << "source " << sw << "x" << sh << " output " << c.w << "x" << c.h << " zoom " << c.zoom << " rotation "
        << c.rotation << " position " << c.x << "," << c.y;
}

TEST(RiredaPipeline, RotationStageEqualsTheWholeSquareCropped) {
    GuardedFrame source = RandomImage(57, 43, 7, 1);
    const RotationCase cases[] = {{40, 30, 0, 100000, 10000, 0, 0}, {41, 29, 3, 150000, -33500, 4, -3},
                                  {16, 60, 1, 70000, 90000, -20, 11}, {1, 1, 0, 100000, 45000, 0, 0},
                                  {57, 43, 0, 100000, 1, 0, 0}, {90, 20, 2, 250000, 179999, 30, -25}};
    for (const auto& c : cases) ExpectRotationStageMatchesTheLiteralSteps(source, c);

    const uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
#if defined(_WIN32)
    const int trials = 12;
#else
    const int trials = 80;
#endif
    for (int trial = 0; trial < trials; ++trial) {
        GuardedFrame other = RandomImage(4 + static_cast<int32_t>(random() % 90),
                                         4 + static_cast<int32_t>(random() % 70), random(),
                                         static_cast<int32_t>(random() % 3));
        auto between = [&](int32_t low, int32_t high) {
            return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
        };
        const RotationCase c{between(1, 80), between(1, 80), between(0, 3), between(30000, 300000),
                             between(-400000, 400000), between(-60, 60), between(-60, 60)};
        ExpectRotationStageMatchesTheLiteralSteps(other, c);
    }
}

TEST(RiredaPipeline, ZoomsBelowOnePixelGiveBlack) {
    GuardedFrame source = RandomImage(64, 48, 8);
    for (int32_t zoom : {0, 1, 1500, -100000, INT32_MIN}) {
        for (int32_t rotation : {0, 30000}) {
            const auto out = Render(Settings({30, 20, 0, 0, 0, 0, 0, 9, zoom, zoom, rotation, rotation, 2}), source, 3,
                                    30, 20, 2);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint32_t v) { return v == 0; })) << zoom;
        }
    }
}

TEST(RiredaPipeline, ZoomsBeyondAnyBufferPassThrough) {
    GuardedFrame source = RandomImage(64, 48, 9);
    for (int32_t zoom : {INT32_MAX, 2000000000, 600000000}) {
        EXPECT_EQ(Render(Settings({64, 48, 0, 0, 0, 0, 0, 9, zoom, zoom, 0, 0, 2}), source, 3, 64, 48),
                  source.TopDown());
        EXPECT_EQ(Render(Settings({30, 20, 0, 0, 0, 0, 0, 9, 100000, zoom, 5000, 0, 7}), source, 9, 30, 20),
                  CentredCopyOf(source, 30, 20));
    }
}

// Working blocks are 64-byte aligned and every requested byte is usable, whatever
// alignment the system allocator gives (8 bytes on 32-bit Windows).
TEST(RiredaPipeline, WorkingBlocksAreAlignedAndWhole) {
    std::vector<void*> blocks;
    for (uint64_t bytes = 1; bytes < 400; bytes += 7) {
        void* block = rireda::detail::AllocateWorking(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
        std::memset(block, 0xC3, static_cast<size_t>(bytes));
        blocks.push_back(block);
    }
    for (void* block : blocks) rireda::detail::FreeWorking(block);
    EXPECT_EQ(rireda::detail::AllocateWorking(rireda::kMaxWorkingBuffer + 1), nullptr);
}

// Every allocation of a frame, one at a time, fails: the frame passes through.
TEST(RiredaPipeline, FailedAllocationPassesTheFrameThrough) {
    GuardedFrame source = RandomImage(48, 40, 10);
    const MotionParameters p = Settings({40, 32, 1, 2, 3, 4, 0, 9, 120000, 110000, 5000, 7000, 7});
    const auto normal = Render(p, source, 4, 40, 32);
    const auto passed = CentredCopyOf(source, 40, 32);
    ASSERT_NE(normal, passed);
    for (int hook = 0; hook < 2; ++hook) {
        int failures = 0;
        for (int n = 1; n < 100; ++n) {
            if (hook == 0) rireda::detail::FailWorkingAllocationAfter(n);
            else frame_scaler::detail::FailAllocationAfter(n);
            const auto out = Render(p, source, 4, 40, 32);
            rireda::detail::FailWorkingAllocationAfter(0);
            frame_scaler::detail::FailAllocationAfter(0);
            if (out == normal) break;  // n is past the frame's last allocation
            EXPECT_EQ(out, passed) << "hook " << hook << " allocation " << n;
            ++failures;
        }
        EXPECT_GE(failures, hook == 0 ? 4 : 2);  // image, window, spans, weights; the scalers' own
    }
}

// A host that renders after a size change without asking Param gets the picture
// for the destination it handed in.
TEST(RiredaPipeline, DestinationOfAnotherSizeIsRenderedForItsOwnSize) {
    GuardedFrame source = RandomImage(64, 48, 11);
    for (int32_t rotation : {0, 20000}) {
        const MotionParameters big = Settings({640, 480, 3, 3, 0, 0, 0, 9, 110000, 130000, rotation, 0, 2});
        const MotionParameters fitting = Settings({50, 40, 3, 3, 0, 0, 0, 9, 110000, 130000, rotation, 0, 2});
        for (int32_t frame : {-1, 0, 5})
            EXPECT_EQ(Render(big, source, frame, 50, 40, 1), Render(fitting, source, frame, 50, 40, 1)) << frame;
    }
}

// A centre far beyond the source shows its edge pixels repeated; one so far that
// the resampler declines it (2^29 pixels and more) passes the frame through.
TEST(RiredaPipeline, FarPositionsRepeatTheEdgeOrPassThrough) {
    GuardedFrame source = RandomImage(40, 30, 13);
    GuardedFrame out = Unwritten(20, 10);
    rireda::RenderFrame(Settings({20, 10, 100000000, 100000000, 0, 0, 0, 9, 100000, 100000, 0, 0, 2}), source.bitmap(),
                        out.bitmap(), 3);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(out.At(x, y), source.At(39, y + 10)) << x << "," << y;
    for (int32_t rotation : {0, 20000}) {
        const MotionParameters p = Settings({20, 10, INT32_MAX, INT32_MAX, 0, 0, 0, 9, 100000, 120000, rotation, 0, 2});
        EXPECT_EQ(Render(p, source, 3, 20, 10), CentredCopyOf(source, 20, 10)) << rotation;
    }
}

TEST(RiredaPipeline, ExtremeSettingsStayInsideTheBitmaps) {
    GuardedFrame source = RandomImage(37, 29, 12, 2);
    const int32_t lines[][13] = {
        {0, 0, 0, 0, 0, 0, 0, 100, 100000, 100000, 0, 0, 2},
        {-5, -7, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 100000, 100000, 0, 0, 2},
        {33, 17, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 1000, 512000, INT32_MAX, INT32_MIN, 8},
        {33, 17, 0, 0, 0, 0, INT32_MIN, INT32_MAX, 10000, 10000, 1, -1, -3},
        {33, 17, 5, -5, 5, -5, 0, 0, 512000, 512000, 2147483, -2147483, 6},
        {4096, 4096, 0, 0, 0, 0, 0, 1, 100000, 200000, 45000, 45000, 3},
        {33, 17, 100, 100, 100, 100, 0, 10, 20000, 10000, 90000, 180000, 5},
    };
    for (const auto& line : lines) {
        const MotionParameters p = Settings(line);
        for (int32_t frame : {INT32_MIN, 0, 1, 5, INT32_MAX}) {
            for (auto size : {std::pair{33, 17}, std::pair{1, 1}, std::pair{2, 40}}) {
                GuardedFrame out = Unwritten(size.first, size.second, 1);
                rireda::RenderFrame(p, source.bitmap(), out.bitmap(), frame);
                EXPECT_TRUE(out.GuardRowsIntact());
            }
        }
    }
}

}  // namespace
