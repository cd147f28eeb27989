#include "filters/rireda/pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "filters/rireda/rotation.h"
#include "frame_scaler/frame_scaler.h"
#include "frame_scaler/kernels.h"

namespace rireda {

namespace {

// Temporary records are copies of the host's record with the picture replaced,
// so fields such as the depth match the host's.
plugin_api::FrameBitmap MakeRecord(const plugin_api::FrameBitmap& templateRecord, void* data, int32_t width, int32_t height,
                             int32_t pitch) {
    plugin_api::FrameBitmap record = templateRecord;
    record.data = static_cast<uint32_t*>(data);
    record.width = width;
    record.height = height;
    record.pitch = pitch;
    record.modulo = pitch - 4 * width;
    return record;
}

// Seconds of the calling thread's processor time where the system keeps them (a
// shared machine then does not count its other work), else wall-clock seconds.
double StageClock() {
#if defined(__linux__)
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
#else
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

class Stopwatch {
public:
    explicit Stopwatch(double* sink) : sink_(sink), start_(sink != nullptr ? StageClock() : 0.0) {}
    ~Stopwatch() {
        if (sink_ != nullptr) *sink_ += StageClock() - start_;
    }

private:
    double* sink_;
    double start_;
};

double* Field(StageTimes* times, double StageTimes::*field) { return times ? &(times->*field) : nullptr; }

uint8_t* Bytes(const plugin_api::FrameBitmap& bitmap) { return reinterpret_cast<uint8_t*>(bitmap.data); }

void PassThrough(const plugin_api::FrameBitmap& source, const plugin_api::FrameBitmap& destination) {
    if (destination.width == source.width && destination.height == source.height && source.data != nullptr) {
        const uint8_t* from = Bytes(source);
        uint8_t* to = Bytes(destination);
        for (int32_t row = 0; row < destination.height; ++row, from += source.pitch, to += destination.pitch)
            std::memcpy(to, from, 4 * static_cast<size_t>(source.width));
        return;
    }
    CentredCopy(Bytes(source), source.data ? source.width : 0, source.data ? source.height : 0, source.pitch,
                Bytes(destination), destination.width, destination.height, destination.pitch, source.width / 2,
                source.height / 2);
}

void Clear(const plugin_api::FrameBitmap& destination) {
    CentredCopy(nullptr, 0, 0, 0, Bytes(destination), destination.width, destination.height, destination.pitch, 0, 0);
}

// The columns and rows a scaler's plans cover.
struct Covered {
    int32_t columns = 0;
    int32_t rows = 0;
};

// Setup and Process of a frame scaler. With a pool the destination rows are cut into
// bands, each rendered by a scaler of its own (a scaler serves one thread); every band
// gets the bytes the whole picture's Process gives its rows. False when a scaler could
// not be set up or render.
bool Scale(platform::BandPool* pool, int32_t horizontalMode, int32_t verticalMode, double destinationWidth,
           double destinationHeight, double sourceWidth, double sourceHeight, const plugin_api::FrameBitmap& destination,
           const plugin_api::FrameBitmap& source, double offsetX, double offsetY, Covered* covered = nullptr) {
    auto render = [&](int32_t firstRow, int32_t endRow, Covered* plans) noexcept {
        try {
            frame_scaler::FrameScaler scaler;
            scaler.Setup(horizontalMode, verticalMode, destinationWidth, destinationHeight, sourceWidth, sourceHeight);
            if (!scaler.IsReady() ||
                !scaler.ProcessRows(destination, source, offsetX, offsetY, firstRow, endRow))
                return false;
            if (plans != nullptr) *plans = {scaler.HorizontalPlan().count, scaler.VerticalPlan().count};
            return true;
        } catch (...) {
            return false;
        }
    };
    if (pool == nullptr) return render(0, destination.height, covered);
    std::atomic<bool> failed{false};
    pool->Run(destination.height, destination.width, [&](const platform::Band& band) {
        // The plan is the same in every band; the first band (the caller's) reports it.
        if (!render(band.begin, band.end, band.index == 0 ? covered : nullptr)) failed.store(true);
    });
    return !failed.load();
}

// Lanczos3 at scale 1 with the window's offsets, into the part of a w × h window
// made of columns [left, right) and picture rows [top, bottom) (rows from the top of
// the picture, the last row in memory). Every pixel of the part gets the bytes the
// whole window would give it: the scaler clips the right and bottom edges by the
// bitmap's size alone, and the left and top edges are moved only when the shifted
// offset puts the first pixel exactly a whole number of pixels further on in 32.32
// (otherwise the part starts at the window's own edge).
bool RenderWindowPart(const plugin_api::FrameBitmap& source, uint8_t* window, int32_t w, int32_t h, int32_t pitch,
                      double centreX, double centreY, const plugin_api::FrameBitmap& templateRecord, int32_t left,
                      int32_t right, int32_t top, int32_t bottom, platform::BandPool* pool) {
    const double offsetX = centreX - 0.5 * w;
    const double offsetY = centreY - 0.5 * h;
    constexpr double kLanczosBias = 1.0 / 512;
    // True when the first pixel of the part from `shift` on lies exactly `shift` whole
    // pixels after the first pixel of the whole extent.
    auto exactShift = [](double offset, int32_t shift, int32_t extent, int32_t sourcePixels) {
        frame_scaler::AxisPlan whole{}, part{};
        if (!PlanAxis(extent, extent, extent, sourcePixels, 6, false, offset + kLanczosBias, whole) ||
            !PlanAxis(extent, extent, extent - shift, sourcePixels, 6, false, (offset + shift) + kLanczosBias, part))
            return false;
        const int64_t wholeStart = whole.position - whole.outsideBefore * whole.step;
        const int64_t partStart = part.position - part.outsideBefore * part.step;
        return whole.step == part.step && partStart == wholeStart + (static_cast<int64_t>(shift) << 32);
    };
    if (left > 0 && !exactShift(offsetX, left, w, source.width)) left = 0;
    if (top > 0 && !exactShift(offsetY, top, h, source.height)) top = 0;
    uint8_t* first = window + static_cast<ptrdiff_t>(h - bottom) * pitch + 4 * static_cast<ptrdiff_t>(left);
    const plugin_api::FrameBitmap to = MakeRecord(templateRecord, first, right - left, bottom - top, pitch);
    return Scale(pool, frame_scaler::kLanczos3, frame_scaler::kLanczos3, w, h, w, h, to, source, offsetX + left,
                 offsetY + top);
}

// The window with a pool or on the calling thread (pool null).
bool RenderWindowOn(platform::BandPool* pool, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                    int32_t sourcePitch, uint8_t* destination, int32_t width, int32_t height, int32_t destinationPitch,
                    double centreX, double centreY, const plugin_api::FrameBitmap& templateRecord) {
    if (source == nullptr || destination == nullptr || width < 1 || height < 1 || sourceWidth < 1 ||
        sourceHeight < 1)
        return false;
    const double offsetX = centreX - 0.5 * width;
    const double offsetY = centreY - 0.5 * height;
    const plugin_api::FrameBitmap to = MakeRecord(templateRecord, destination, width, height, destinationPitch);
    const plugin_api::FrameBitmap from =
        MakeRecord(templateRecord, const_cast<uint8_t*>(source), sourceWidth, sourceHeight, sourcePitch);
    return Scale(pool, frame_scaler::kLanczos3, frame_scaler::kLanczos3, width, height, width, height, to, from,
                 offsetX, offsetY);
}

// The rotated rows of `destination`, in bands of its memory rows with a pool; then the
// bytes past each row's pixels up to the pitch are cleared.
void RenderRotatedRows(platform::BandPool* pool, const RotationState& state, const plugin_api::FrameBitmap& destination,
                       const plugin_api::FrameBitmap& window, int32_t left, int32_t bottom) {
    const size_t rowBytes = 4 * static_cast<size_t>(destination.width);
    auto render = [&](int32_t firstRow, int32_t endRow) {
        const plugin_api::FrameBitmap rows =
            MakeRecord(destination, Bytes(destination) + static_cast<ptrdiff_t>(firstRow) * destination.pitch,
                       destination.width, endRow - firstRow, destination.pitch);
        RenderRotationRegion(state, rows, window, left, bottom + firstRow);
        if (destination.pitch > static_cast<int32_t>(rowBytes)) {
            for (int32_t row = firstRow; row < endRow; ++row)
                std::memset(Bytes(destination) + static_cast<ptrdiff_t>(row) * destination.pitch + rowBytes, 0,
                            destination.pitch - rowBytes);
        }
    };
    if (pool == nullptr) {
        render(0, destination.height);
        return;
    }
    pool->Run(destination.height, destination.width,
              [&](const platform::Band& band) { render(band.begin, band.end); });
}

// The box of window pixels (columns, memory rows, inclusive) that the rotated rows
// [firstRow, firstRow + rows) read between columns [left, right): the four-by-four
// taps around every edge and interior sample, limited to the window. Positions along
// a row are linear, so the ends of each run bound it.
struct PixelBox {
    int64_t x0, x1, y0, y1;
};
PixelBox SampledBox(const RotationState& state, int32_t side, int32_t left, int32_t right, int32_t firstRow,
                    int32_t rows) {
    PixelBox box{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
    auto include = [&](int64_t x, int64_t y) {
        box.x0 = std::min(box.x0, (x >> 32) - 1);
        box.x1 = std::max(box.x1, (x >> 32) + 2);
        box.y0 = std::min(box.y0, (y >> 32) - 1);
        box.y1 = std::max(box.y1, (y >> 32) + 2);
    };
    for (int32_t j = firstRow; j < firstRow + rows; ++j) {
        const RowSpan& span = state.spans[j];
        const int32_t from = std::max(left, span.leadFill);
        const int32_t to = std::min(right, side - span.trailFill);
        if (from >= to) continue;
        include(span.sourceX + (from - span.leadFill) * state.cosStep, span.sourceY + (from - span.leadFill) * state.sinStep);
        include(span.sourceX + (to - 1 - span.leadFill) * state.cosStep,
                span.sourceY + (to - 1 - span.leadFill) * state.sinStep);
    }
    box.x0 = std::max<int64_t>(box.x0, 0);
    box.y0 = std::max<int64_t>(box.y0, 0);
    box.x1 = std::min<int64_t>(box.x1, side - 1);
    box.y1 = std::min<int64_t>(box.y1, side - 1);
    return box;
}

// The rotation stage over the scaled image; false when a buffer or table is missing.
bool RotationStage(const MotionParameters& p, const plugin_api::FrameBitmap& scaled, double centreX, double centreY,
                   double t, const plugin_api::FrameBitmap& destination, platform::BandPool* pool, StageTimes* times) {
    const SquareSize square = RotationSquare(destination.width, destination.height);
    const int64_t d = square.side, dp = square.pitch;
    if (static_cast<uint64_t>(dp) * static_cast<uint64_t>(d) > kMaxWorkingBuffer) return false;
    const int32_t size = static_cast<int32_t>(d), pitch = static_cast<int32_t>(dp);
    // The output is the middle of the rotated square, which covers it whole (the
    // square's side is at least the output's width and height): only that part is
    // rendered, straight into the destination, from only the part of the window it
    // samples. The bytes are those of the whole square cropped.
    const int32_t left = size / 2 - destination.width / 2, bottom = size / 2 - destination.height / 2;
    RotationState state{};
    {
        Stopwatch watch(Field(times, &StageTimes::rotation));
        const double degrees = p.startRotation + t * (static_cast<double>(p.endRotation) - p.startRotation);
        state.angleCode = AngleCode(degrees);
        state.fillColour = 0;
        if (PlanRotation(state, size, size) != 0) {
            ReleaseRotation(state);
            return false;
        }
    }
    WorkingBuffer window(static_cast<uint64_t>(dp * d));
    bool rendered = static_cast<bool>(window);
    const PixelBox box = SampledBox(state, size, left, left + destination.width, bottom, destination.height);
    if (rendered && box.x0 <= box.x1 && box.y0 <= box.y1) {
        Stopwatch watch(Field(times, &StageTimes::window));
        // Memory rows y0 … y1 are picture rows size − 1 − y1 … size − 1 − y0.
        rendered = RenderWindowPart(scaled, window.data(), size, size, pitch, centreX, centreY, destination,
                                    static_cast<int32_t>(box.x0), static_cast<int32_t>(box.x1 + 1),
                                    static_cast<int32_t>(size - 1 - box.y1), static_cast<int32_t>(size - box.y0), pool);
    }
    if (rendered) {
        Stopwatch watch(Field(times, &StageTimes::rotation));
        RenderRotatedRows(pool, state, destination, MakeRecord(destination, window.data(), size, size, pitch), left,
                          bottom);
    }
    ReleaseRotation(state);
    return rendered;
}

// The zoom stage and what follows it; false when a buffer could not be had.
bool ZoomedFrame(const MotionParameters& p, const plugin_api::FrameBitmap& source, const plugin_api::FrameBitmap& destination,
                 double t, double centreX, double centreY, platform::BandPool* pool, StageTimes* times) {
    const int32_t sw = source.width, sh = source.height;
    const double z = p.startZoom + t * (static_cast<double>(p.endZoom) - p.startZoom);
    const double k = z * 0.01;
    const double scaledX = k * centreX, scaledY = k * centreY;
    const double ws = k * sw, hs = k * sh;
    // A picture zoomed to less than one whole pixel (or a negative zoom) has
    // nothing to show: the frame is black.
    if (!(ws >= 1.0) || !(hs >= 1.0)) {
        Clear(destination);
        return true;
    }
    if (!(ws < 268435456.0) || !(hs < 268435456.0)) return false;  // no buffer could hold it
    const int64_t pitch = static_cast<int64_t>(4 * ws + 19) & ~int64_t{15};
    const double bytes = static_cast<double>(pitch) * (hs + 1) + 32;
    if (bytes > static_cast<double>(kMaxWorkingBuffer)) return false;
    WorkingBuffer image(static_cast<uint64_t>(bytes));
    if (!image) return false;

    const int32_t readWidth = static_cast<int32_t>(ws), readHeight = static_cast<int32_t>(hs);
    const plugin_api::FrameBitmap written = MakeRecord(destination, image.data(), static_cast<int32_t>(ws + 1),
                                                 static_cast<int32_t>(hs + 1), static_cast<int32_t>(pitch));
    {
        Stopwatch watch(Field(times, &StageTimes::zoom));
        const int32_t mode = ScaleModeForFilterMode(p.filterMode);
        Covered covered;
        if (!Scale(pool, mode, mode, ws, hs, sw, sh, written, source, 0.0, 0.0, &covered)) return false;
        // With a fraction of Hs below one half the first memory row is not written;
        // repeat the nearest written row into it, as clamp-to-edge would.
        const int32_t firstWritten = written.height - covered.rows;
        const size_t rowBytes = 4 * static_cast<size_t>(covered.columns);
        for (int32_t row = 0; row < firstWritten; ++row)
            std::memcpy(image.data() + row * pitch, image.data() + firstWritten * pitch, rowBytes);
    }

    // Read back one column and one row fewer than written, from the first memory
    // row: row y of this picture is row y + 1 of the one written.
    const plugin_api::FrameBitmap read = MakeRecord(destination, image.data(), readWidth, readHeight,
                                              static_cast<int32_t>(pitch));
    if (p.startRotation == 0.0f && p.endRotation == 0.0f) {
        Stopwatch watch(Field(times, &StageTimes::window));
        return RenderWindowOn(pool, image.data(), readWidth, readHeight, read.pitch, Bytes(destination),
                              destination.width, destination.height, destination.pitch, scaledX, scaledY, destination);
    }
    return RotationStage(p, read, scaledX, scaledY, t, destination, pool, times);
}

}  // namespace

void CentredCopy(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, ptrdiff_t sourcePitch,
                 uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight,
                 ptrdiff_t destinationPitch, int32_t centreX, int32_t centreY) {
    if (destination == nullptr || destinationWidth < 1 || destinationHeight < 1) return;
    for (int32_t row = 0; row < destinationHeight; ++row)
        std::memset(destination + row * destinationPitch, 0,
                    static_cast<size_t>(destinationPitch < 0 ? -destinationPitch : destinationPitch));
    if (source == nullptr || sourceWidth < 1 || sourceHeight < 1) return;
    const int64_t ox = static_cast<int64_t>(centreX) - destinationWidth / 2;
    const int64_t oy = static_cast<int64_t>(centreY) - destinationHeight / 2;
    // Destination x receives source x + ox where both lie inside their bitmaps.
    const int64_t x0 = std::max<int64_t>(0, -ox), x1 = std::min<int64_t>(destinationWidth, sourceWidth - ox);
    const int64_t y0 = std::max<int64_t>(0, -oy), y1 = std::min<int64_t>(destinationHeight, sourceHeight - oy);
    if (x1 <= x0 || y1 <= y0) return;
    for (int64_t y = y0; y < y1; ++y)
        std::memcpy(destination + y * destinationPitch + x0 * 4, source + (y + oy) * sourcePitch + (x0 + ox) * 4,
                    static_cast<size_t>(4 * (x1 - x0)));
}

bool RenderWindow(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePitch,
                  uint8_t* destination, int32_t width, int32_t height, int32_t destinationPitch, double centreX,
                  double centreY, const plugin_api::FrameBitmap& templateRecord) {
    return RenderWindowOn(nullptr, source, sourceWidth, sourceHeight, sourcePitch, destination, width, height,
                          destinationPitch, centreX, centreY, templateRecord);
}

bool RenderWindow(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePitch,
                  uint8_t* destination, int32_t width, int32_t height, int32_t destinationPitch, double centreX,
                  double centreY, const plugin_api::FrameBitmap& templateRecord, platform::BandPool& pool) {
    return RenderWindowOn(&pool, source, sourceWidth, sourceHeight, sourcePitch, destination, width, height,
                          destinationPitch, centreX, centreY, templateRecord);
}

SquareSize RotationSquare(int32_t width, int32_t height) {
    const int64_t w = width, h = height;
    const int64_t side = static_cast<int64_t>(std::sqrt(static_cast<double>(w * w + h * h)));
    return {side, (4 * side + 15) & ~int64_t{15}};
}

bool FrameFraction(const MotionParameters& p, int32_t frame, double& t) {
    if (frame < p.startFrame || frame > p.endFrame) return false;
    const int64_t done = static_cast<int64_t>(frame) - p.startFrame;
    const int64_t length = static_cast<int64_t>(p.endFrame) - p.startFrame;
    t = length == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(length);
    return true;
}

namespace {

void RenderFrameOn(platform::BandPool* pool, const MotionParameters& p, const plugin_api::FrameBitmap& source,
                   const plugin_api::FrameBitmap& destination, int32_t frame, StageTimes* times) {
    if (destination.data == nullptr || destination.width < 1 || destination.height < 1) return;
    Stopwatch watch(Field(times, &StageTimes::total));
    if (times != nullptr) ++times->frames;
    double t = 0;
    if (!FrameFraction(p, frame, t) || source.data == nullptr || source.width < 1 || source.height < 1) {
        PassThrough(source, destination);
        return;
    }
    const int32_t sw = source.width, sh = source.height;
    const double centreX = p.startX + t * (static_cast<double>(p.endX) - p.startX) + 0.5 * sw;
    const double centreY = 0.5 * sh - (p.startY + t * (static_cast<double>(p.endY) - p.startY));

    bool rendered;
    if (p.startZoom == p.endZoom && p.endZoom == 100.0f && p.startRotation == 0.0f && p.endRotation == 0.0f) {
        Stopwatch windowWatch(Field(times, &StageTimes::window));
        rendered = RenderWindowOn(pool, Bytes(source), sw, sh, source.pitch, Bytes(destination), destination.width,
                                  destination.height, destination.pitch, centreX, centreY, destination);
    } else {
        rendered = ZoomedFrame(p, source, destination, t, centreX, centreY, pool, times);
    }
    if (!rendered) PassThrough(source, destination);
}

}  // namespace

void RenderFrame(const MotionParameters& p, const plugin_api::FrameBitmap& source, const plugin_api::FrameBitmap& destination,
                 int32_t frame, StageTimes* times) {
    RenderFrameOn(nullptr, p, source, destination, frame, times);
}

void RenderFrame(const MotionParameters& p, const plugin_api::FrameBitmap& source, const plugin_api::FrameBitmap& destination,
                 int32_t frame, platform::BandPool& pool, StageTimes* times) {
    RenderFrameOn(&pool, p, source, destination, frame, times);
}

}  // namespace rireda
