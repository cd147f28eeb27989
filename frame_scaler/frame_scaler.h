// The frame scaler: a separable fixed-point resampler of 32-bit bitmaps with a
// resampling mode per axis, fractional source offsets and clamp-to-edge borders.
// Results are defined to the byte; the SIMD passes give the same bytes as the
// plain reference passes.
#pragma once

#include <cstdint>

#include "plugin_api/filter_interface.h"
#include "frame_scaler/kernels.h"
#include "platform/cpu_features.h"

namespace frame_scaler {

/// Resampling mode of one axis.
enum ScaleMode : int32_t {
    kNearest = 0,
    kBilinear = 1,
    kBicubic = 2,             ///< cubic convolution A = -0.75, shared table
    kPreciseBilinear = 3,     ///< linear kernel stretched when shrinking
    kPreciseBicubic075 = 4,   ///< stretched cubic A = -0.75
    kPreciseBicubic060 = 5,   ///< stretched cubic A = -0.60
    kPreciseBicubic100 = 6,   ///< stretched cubic A = -1.00
    kBicubic060 = 7,          ///< cubic convolution A = -0.60, shared table
    kLanczos3 = 8,
};

/// Plan of one axis. Positions are source positions in 32.32 fixed point with
/// source pixel n centred on n. The spans follow each other in the order
/// outsideBefore, twoBefore, partialBefore, inside or bothSides, partialAfter,
/// twoAfter, outsideAfter and add up to count.
struct AxisPlan {
    int64_t step;          ///< source distance between neighbouring output pixels
    int64_t position;      ///< position of the first pixel after outsideBefore
    int32_t first;         ///< always 0
    int32_t count;         ///< covered output pixels, clipped to the bitmap
    int32_t outsideBefore; ///< all taps at or before source pixel 0
    int32_t partialBefore; ///< some taps before source pixel 0
    int32_t partialAfter;  ///< some taps past the last source pixel
    int32_t outsideAfter;  ///< all taps at or past the last source pixel
    int32_t inside;        ///< all taps inside the source
    int32_t bothSides;     ///< taps past both ends (source shorter than the kernel)
    int32_t twoBefore;     ///< four-tap planner: two taps before source pixel 0
    int32_t twoAfter;      ///< four-tap planner: two taps past the last source pixel
};

/// Plans one axis: destination extent `destinationExtent` (continuous, in
/// destination pixels) over source extent `sourceExtent`, bitmaps of
/// `destinationPixels` and `sourcePixels` pixels, `taps` taps, the four-tap planner
/// when `fourTap`, and the offset with its phase bias already added. Returns false
/// when the axis cannot be planned (extent 0 or not finite, nothing covered, or
/// positions beyond what 32.32 numbers hold).
bool PlanAxis(double destinationExtent, double sourceExtent, int32_t destinationPixels,
              int32_t sourcePixels, int32_t taps, bool fourTap, double biasedOffset, AxisPlan& plan);

struct PassKernels;

/// Use: construct, Setup, Process any number of times with bitmaps of the planned
/// sizes, Setup again for other modes or sizes, destroy. One thread at a time.
class FrameScaler {
public:
    FrameScaler();
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    /// Chooses the effective modes, builds the coefficient tables and the row
    /// buffers. Modes outside 0 to 8, extents that are not finite and positive, or
    /// a failed allocation leave the object so that Process returns false.
    void Setup(int32_t horizontalMode, int32_t verticalMode, double destinationWidth,
               double destinationHeight, double sourceWidth, double sourceHeight);

    /// Renders the source into the destination: destination pixel i samples the
    /// source at (i + 1/2) × sourceWidth / destinationWidth + sourceOffsetX, and
    /// likewise vertically; rows are counted from the top picture row (the last row
    /// in memory). Pixels outside the covered block are not written. Returns false,
    /// writing nothing, when the depths differ or are not 32, an axis cannot be
    /// planned, an offset is not finite, or Setup did not succeed.
    bool Process(const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source,
                 double sourceOffsetX, double sourceOffsetY);

    /// Process limited to the destination rows [firstRow, endRow) (counted from the
    /// top picture row): those rows get the bytes Process gives them and no other row
    /// is written. Scalers set up alike, one per thread, render bands of one picture.
    bool ProcessRows(const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source,
                     double sourceOffsetX, double sourceOffsetY, int32_t firstRow, int32_t endRow);

    /// Limits the passes to an instruction-set level (never above what the machine runs; a
    /// new scaler takes the level FILTERS_CPU allows); kPlain runs the reference passes.
    /// For tests and benchmarks.
    void UseCpuLevel(platform::CpuLevel level);
    platform::CpuLevel CpuLevelInUse() const { return cpuLevel_; }

    const AxisPlan& HorizontalPlan() const { return horizontalPlan_; }
    const AxisPlan& VerticalPlan() const { return verticalPlan_; }
    int32_t HorizontalMode() const { return horizontalMode_; }
    int32_t VerticalMode() const { return verticalMode_; }
    int32_t HorizontalTaps() const { return horizontalTaps_; }
    int32_t VerticalTaps() const { return verticalTaps_; }
    double HorizontalBias() const { return horizontalBias_; }
    double VerticalBias() const { return verticalBias_; }
    int32_t RingRows() const { return ringRows_; }
    int32_t RowWidth() const { return rowWidth_; }
    bool HasRowBuffers() const { return rowBufferBlock_ != nullptr; }
    /// True when Setup succeeded and Process can render.
    bool IsReady() const { return ready_; }

private:
    void Release();
    bool SetupAxis(int32_t requested, double destination, double source, CoefficientTable& table,
                   int32_t& taps, int32_t& mode);
    const int16_t* HorizontalEntries() const;
    const int16_t* VerticalEntries() const;
    void HorizontalPass(const uint32_t* row, uint32_t* out, int32_t sourceWidth) const;
    void BuildHorizontalProgram(int32_t sourceWidth);
    void VerticalFilter(const uint32_t* const* window, uint32_t* out, int64_t position) const;
    // Rows firstRow + kBegin … firstRow + kEnd − 1 of the combined passes.
    void CombinedNearestRows(const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source,
                             int32_t firstRow, int32_t kBegin, int32_t kEnd) const;
    void CombinedBilinearRows(const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source,
                              int32_t firstRow, int32_t kBegin, int32_t kEnd) const;

    AxisPlan horizontalPlan_{};
    AxisPlan verticalPlan_{};
    CoefficientTable horizontalTable_;
    CoefficientTable verticalTable_;
    int32_t horizontalTaps_;
    int32_t verticalTaps_;
    double destinationWidth_;
    double destinationHeight_;
    double sourceWidth_;
    double sourceHeight_;
    double horizontalBias_;
    double verticalBias_;
    int32_t rowWidth_;
    uint32_t* rowBuffer_;
    void* rowBufferBlock_ = nullptr;
    uint32_t** rowPointers_ = nullptr;
    int32_t ringRows_;
    int32_t horizontalMode_;
    int32_t verticalMode_;

    // Fast passes: per output column the first source pixel and the expanded
    // coefficient words of the horizontal kernel, rebuilt by every Process.
    void* programBlock_ = nullptr;
    int32_t* programFirst_ = nullptr;
    int32_t* programWeights_ = nullptr;
    int32_t programBegin_ = 0;  ///< first column of the run without edge handling
    int32_t programEnd_ = 0;    ///< one past its last column
    bool ready_ = false;
    platform::CpuLevel cpuLevel_;
    const PassKernels* kernels_ = nullptr;
};

}  // namespace frame_scaler
