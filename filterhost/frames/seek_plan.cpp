/*
 * Finds, from a video's packet listing, the two presentation times that a seek to frame `first`
 * must fall between, and turns them into a seek time. ParsePacketLine fills one VideoPacket per
 * ffprobe line. The caller feeds packets to SeekPlanner::Add in file order until it returns true,
 * and calls End if the listing runs out first. It then reads exact(), ptsBefore() and ptsAt() and
 * passes the two times to SeekSeconds.
 */
#include "filterhost/frames/seek_plan.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace filterhost {

bool ParsePacketLine(const std::string& line, VideoPacket& packet) {
    packet = VideoPacket();
    bool any = false;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) {
        const size_t equals = field.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
        char* end = nullptr;
        const long long number = std::strtoll(value.c_str(), &end, 10);
        // A value counts as a number only when all of it parses, apart from one trailing carriage
        // return from CRLF output; "N/A" leaves hasPts or hasDts false.
        const bool isNumber = !value.empty() && end != nullptr && (*end == '\0' || *end == '\r');
        if (key == "pts") {
            packet.hasPts = isNumber;
            packet.pts = number;
            // Any pts key, even N/A, makes the line a packet, so Add receives a packet without a
            // time and refuses it instead of the line being skipped.
            any = true;
        } else if (key == "dts") {
            packet.hasDts = isNumber;
            packet.dts = number;
        } else if (key == "flags") {
            packet.key = value.find('K') != std::string::npos;
            packet.discard = value.find('D') != std::string::npos;
        }
    }
    return any;
}

SeekPlanner::SeekPlanner(long long first) : first_(first) {}

bool SeekPlanner::Refuse(const std::string& why) {
    if (refusal_.empty()) refusal_ = why;
    // Returns true like a settled plan, since after a refusal no further packet matters; only the
    // first reason is kept.
    return true;
}

bool SeekPlanner::Add(const VideoPacket& packet) {
    if (!refusal_.empty() || settled_) return true;
    if (!packet.hasPts) return Refuse("a frame without a presentation time");
    if (packet.discard) return Refuse("frames the file marks as not shown");
    if (packet.hasDts && packet.pts < packet.dts) return Refuse("a frame shown before it is decoded");
    if (packets_++ == 0) {
        if (!packet.key) return Refuse("the video does not start with a key frame");
        firstPts_ = packet.pts;
    } else if (packet.pts < firstPts_) {
        return Refuse("frames shown before the first key frame");
    }
    if (packet.key) {
        lastKeyPts_ = packet.pts;
    } else if (packet.pts < lastKeyPts_) {
        return Refuse("open GOP: frames after a key frame that need the frames before it");
    }
    if (!seen_.insert(packet.pts).second) return Refuse("two frames with the same presentation time");
    earliest_.push(packet.pts);
    // A max-heap cut to first_ + 1 entries keeps the smallest times; e.g. first_ = 2 and times 0,
    // 3, 1, 2 in decode order leave {0, 1, 2}, with top 2 being frame 2's time.
    if (earliest_.size() > static_cast<size_t>(first_) + 1) earliest_.pop();
    // Decode times only grow and no frame is shown before it is decoded: every later
    // packet is shown after this decode time.
    if (earliest_.size() == static_cast<size_t>(first_) + 1 && packet.hasDts && packet.dts > earliest_.top())
        settled_ = true;
    return settled_;
}

long long SeekPlanner::ptsBefore() const {
    std::priority_queue<long long> rest = earliest_;
    // Needs first_ > 0: removing frame first's time leaves frame first − 1's on top, so {0, 1, 2}
    // gives 1.
    rest.pop();
    return rest.top();
}

std::string SeekSeconds(long long ptsBefore, long long ptsAt, long long timeBaseNum, long long timeBaseDen) {
    if (timeBaseNum <= 0 || timeBaseDen <= 0) return "";
    const long double unit = static_cast<long double>(timeBaseNum) / timeBaseDen;
    // Rounded to the microsecond the midpoint must stay strictly between the two frames.
    if ((ptsAt - ptsBefore) * unit < 2e-6L) return "";
    // E.g. time base 1/1000 and times 1000 and 1040 give (1000 + 1040) / 2 × 0.001 = "1.020000";
    // summing as long double keeps large times from overflowing.
    const long double seconds = (static_cast<long double>(ptsBefore) + ptsAt) / 2 * unit;
    char text[64];
    std::snprintf(text, sizeof text, "%.6Lf", seconds);
    return text;
}

}  // namespace filterhost
