#include "filterhost/program/video_output.h"

#include <algorithm>
#include <memory>

namespace filterhost {

// What a video output keeps of a video input besides the filtered pixels: every frame's time,
// the colour description, the pixel shape, and the sound, subtitles, chapters and metadata of
// the stretch the frames cover (of --streams-from FILE instead, when given).
void KeepWhatFiltersDoNotTouch(const CommandLine& line, FrameSource& source, long long last, SinkOptions& options) {
    StreamsSource& streams = options.streams;
    streams.audio = !line.noAudio;
    streams.subtitles = !line.noSubtitles;
    if (!line.streamsFrom.empty()) {
        streams.path = line.streamsFrom;
        streams.facts = std::make_shared<VideoFacts>(ProbeVideoFacts(line.streamsFrom));
        streams.startSeconds = line.streamsStart;
    }
    const VideoFacts* facts = source.videoFacts();
    if (facts == nullptr) {
        if (streams.facts) options.colour = EffectiveColour(*streams.facts);
        return;
    }
    options.colour = EffectiveColour(streams.facts ? *streams.facts : *facts);
    options.sampleAspect = facts->sampleAspect;
    const bool ownStreams = !streams.facts;
    if (ownStreams) {
        streams.path = line.input;
        streams.facts = std::make_shared<VideoFacts>(*facts);
    }
    FrameTimes times = source.Times();
    const size_t first = static_cast<size_t>(line.rangeFirst);
    if (times.pts.size() <= first || facts->timeBaseNum <= 0 || facts->timeBaseDen <= 0) return;  // at the rate
    const size_t end = last >= 0 ? std::min(times.pts.size(), static_cast<size_t>(last) + 1) : times.pts.size();
    FrameTiming& timing = options.timing;
    timing.timeBaseNum = facts->timeBaseNum;
    timing.timeBaseDen = facts->timeBaseDen;
    const long long origin = times.pts[first];
    for (size_t i = first; i < end; ++i) timing.pts.push_back(times.pts[i] - origin);
    timing.lastDuration = end < times.pts.size() ? times.pts[end] - times.pts[end - 1] : times.lastDuration;
    const double seconds = static_cast<double>(facts->timeBaseNum) / static_cast<double>(facts->timeBaseDen);
    const double firstSeconds = static_cast<double>(origin) * seconds;
    if (!ownStreams) {
        // --streams-from FILE --streams-start T: FILE's stretch from T for as long as the frames last.
        if (streams.startSeconds >= 0)
            streams.durationSeconds = static_cast<double>(timing.pts.back() + timing.lastDuration) * seconds;
        return;
    }
    if (first == 0 && last < 0) {
        // The whole file: the first frame where the file has it, after any sound that starts earlier.
        timing.startSeconds = std::max(0.0, firstSeconds - facts->startSeconds);
        return;
    }
    streams.startSeconds = firstSeconds;
    if (last >= 0) streams.durationSeconds = static_cast<double>(timing.pts.back() + timing.lastDuration) * seconds;
}

}  // namespace filterhost
