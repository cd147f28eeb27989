// The Rireda filter's frame pipeline: pass-through outside the frame range, the
// window around the moving centre, the zoom stage and the rotation stage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin_api/filter_interface.h"
#include "filters/rireda/settings.h"
#include "filters/rireda/working_memory.h"
#include "platform/threads/band_pool.h"

namespace rireda {

/// Integer placement without resampling: clears all height × pitch bytes of the
/// destination, then copies the overlap so that destination pixel (x, y) shows
/// source pixel (x + cx − dw/2, y + cy − dh/2); rows in memory order.
void CentredCopy(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, ptrdiff_t sourcePitch,
                 uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight,
                 ptrdiff_t destinationPitch, int32_t centreX, int32_t centreY);

/// Fills the w × h destination with the window of the source centred at (cx, cy)
/// (continuous coordinates, rows from the top of the picture), resampled with
/// Lanczos3 at scale 1; the source's edge pixels repeat beyond it. `templateRecord`
/// supplies the fields of the temporary bitmap records other than the size and
/// pixels. Returns false when the resampler could not be set up (no memory) or
/// did not render; the destination is then unchanged.
bool RenderWindow(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePitch,
                  uint8_t* destination, int32_t width, int32_t height, int32_t destinationPitch, double centreX,
                  double centreY, const plugin_api::FrameBitmap& templateRecord);
/// The same in bands of rows on the pool's threads: the same bytes.
bool RenderWindow(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePitch,
                  uint8_t* destination, int32_t width, int32_t height, int32_t destinationPitch, double centreX,
                  double centreY, const plugin_api::FrameBitmap& templateRecord, platform::BandPool& pool);

/// The rotation stage's square for an output of width × height: its side is the
/// output's diagonal, truncated (squares in 64 bits), its pitch 4 × side rounded
/// up to 16 bytes.
struct SquareSize {
    int64_t side;
    int64_t pitch;
};
SquareSize RotationSquare(int32_t width, int32_t height);

/// Seconds spent per stage, added up over frames (for the stage timing tool): the
/// thread's processor time on Linux, wall-clock time elsewhere.
struct StageTimes {
    double zoom = 0;      ///< the zoom stage's resampling
    double window = 0;    ///< every RenderWindow call (the rotation's square window included)
    double rotation = 0;  ///< planning, rendering and the final crop of the rotation stage
    double total = 0;
    int frames = 0;
};

/// Where frame `frame` lies in the range: false outside it; otherwise `t` gets the
/// fraction, 0 at startFrame and 1 at endFrame (0 when both are the same frame).
bool FrameFraction(const MotionParameters& parameters, int32_t frame, double& t);

/// Renders one frame of the filter into `destination`, whose own width and height
/// are the output size used (the host gives it the size Param reported). Never
/// reads or writes outside the two bitmaps. When a working buffer cannot be had,
/// the frame passes through as outside the range. Runs on the calling thread.
void RenderFrame(const MotionParameters& parameters, const plugin_api::FrameBitmap& source,
                 const plugin_api::FrameBitmap& destination, int32_t frame, StageTimes* times = nullptr);
/// The same with the resampling and rotation in bands of rows on the pool's threads:
/// the same bytes for any number of threads. `times` counts the calling thread's share.
void RenderFrame(const MotionParameters& parameters, const plugin_api::FrameBitmap& source,
                 const plugin_api::FrameBitmap& destination, int32_t frame, platform::BandPool& pool,
                 StageTimes* times = nullptr);

}  // namespace rireda
