// Where to start decoding a video so that its first frame out is frame A of the whole
// file, judged from the video's packets in file order (demuxed, not decoded). Decoding
// from a seek point gives exactly the frames decoding from the start gives only when
// every frame's presentation time is known and distinct, the stream starts with a key
// frame, and no key frame has leading pictures (open GOP: they need the frames before
// it). Where one of these fails the planner refuses and says why.
#pragma once

#include <queue>
#include <set>
#include <string>
#include <vector>

namespace filterhost {

/// One video packet as ffprobe lists it, in file (decode) order.
struct VideoPacket {
    bool hasPts = false, hasDts = false;
    long long pts = 0, dts = 0;
    bool key = false;
    bool discard = false;  ///< the demuxer marks it as not to be shown
};

/// Parses ffprobe's compact line "pts=..|dts=..|flags=.." (any order; "N/A" for none).
/// False for a line that is no packet.
bool ParsePacketLine(const std::string& line, VideoPacket& packet);

class SeekPlanner {
public:
    /// Plans a start at frame `first` (> 0), counted from 0 in presentation order.
    explicit SeekPlanner(long long first);

    /// Takes the next packet; true once no further packet can change the plan.
    bool Add(const VideoPacket& packet);
    /// The packets ended: the whole stream is known.
    void End() { ended_ = true; }
    /// Whether an exact seek is possible; false also when the packets ended before frame `first`.
    bool exact() const { return refusal_.empty() && Settled(); }
    /// Why not (empty when exact, or when the input has fewer frames than `first` + 1).
    const std::string& refusal() const { return refusal_; }
    /// The presentation times of frames `first` - 1 and `first` (only when exact()).
    long long ptsBefore() const;
    long long ptsAt() const { return earliest_.top(); }

private:
    bool Refuse(const std::string& why);
    bool Settled() const { return earliest_.size() == static_cast<size_t>(first_) + 1 && (settled_ || ended_); }

    long long first_;
    std::priority_queue<long long> earliest_;  // the first_ + 1 earliest times seen; top: frame first_
    std::set<long long> seen_;                 // every time seen, for duplicates
    long long packets_ = 0;
    long long firstPts_ = 0;
    long long lastKeyPts_ = 0;
    bool settled_ = false;
    bool ended_ = false;
    std::string refusal_;
};

/// The seek time in seconds, "%.6f" (ffmpeg's -ss resolution is a microsecond): midway
/// between frames first - 1 and first, in a time base of num/den. Empty when the two are
/// too close for that resolution.
std::string SeekSeconds(long long ptsBefore, long long ptsAt, long long timeBaseNum, long long timeBaseDen);

}  // namespace filterhost
