// What a video output keeps of its input besides the filtered pixels, worked out from the
// command line and the input's facts: the frames' times for the range run, the colour
// description, the pixel shape, and where the sound, subtitles, chapters and metadata come from.
#pragma once

#include "filterhost/frames/media.h"
#include "filterhost/program/command_line.h"

namespace filterhost {

/// Fills `options` for a video OUTPUT of input frames line.rangeFirst to `last` (-1: to the end).
void KeepWhatFiltersDoNotTouch(const CommandLine& line, FrameSource& source, long long last, SinkOptions& options);

}  // namespace filterhost
