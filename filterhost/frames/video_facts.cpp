/*
 * Runs ffprobe on a video file and turns its "compact" text output into VideoFacts and FrameTimes.
 * ProbeOutput starts ffprobe, reads all it prints and fails with the file's name when ffprobe
 * exits non-zero. ProbeVideoFacts and ProbeFrameTimes split that text into lines, and
 * ParseCompactLine turns each line into a section name and key=value fields. ProbeVideoFacts keeps
 * the first video stream's size, rate, time base and colour, lists audio and subtitle streams, and
 * swaps width and height for a quarter turn. EffectiveColour then fills the colour fields the file
 * leaves empty, and ScalerMatrixName maps a matrix to swscale's name.
 */
#include "filterhost/frames/video_facts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "filterhost/system/child_process.h"
#include "filterhost/system/errors.h"
#include "filterhost/system/platform_text.h"

namespace filterhost {
namespace {

// What ffprobe prints for `arguments` on `path`; a failure names the file and says ffprobe's last words.
std::string ProbeOutput(const std::string& path, std::vector<std::string> arguments) {
    // The program name and "-v error" go before the caller's options, and the file name goes after
    // all of them.
    arguments.insert(arguments.begin(), {"ffprobe", "-v", "error"});
    arguments.push_back("file:" + path);  // a colon in the name is no protocol
    std::unique_ptr<ChildProcess> probe;
    try {
        probe = std::make_unique<ChildProcess>(arguments, ChildProcess::Pipe::kFromStdout, kVideoToolsHint);
    } catch (const FrameIoError& e) {
        throw FrameIoError(path + ": " + e.what());
    }
    std::string text = probe->ReadAll();
    // The output is read to its end before the exit status is taken; on a non-zero status the text
    // is dropped and ffprobe's last error lines, if any, go into the message.
    if (probe->Wait() != 0) {
        const std::string tail = probe->ErrorTail();
        throw FrameIoError(path + ": not a readable video" + (tail.empty() ? "" : " (ffprobe: " + tail + ")"));
    }
    return text;
}

// Empty, "unknown" and anything containing "N/A" all count as absent; for example, a start_time of
// "N/A" leaves startSeconds at 0.
bool Known(const std::string& value) { return !value.empty() && value != "unknown" && value.find("N/A") == std::string::npos; }

// Only the first character is checked, so "12abc" passes and atoi gives 12, while "-1" and "N/A"
// fail.
bool IsCount(const std::string& text) { return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])); }

bool UsableRate(const std::string& rate) { return Known(rate) && rate != "0/0"; }

// With bits_per_raw_sample "N/A" and pix_fmt "yuv420p10le", the search finds "p10", and atoi of
// bits+1 (past the 'p') gives 10; a format with no such marker gives 8.
int BitsOf(const std::string& pixelFormat, const std::string& rawBits) {
    if (IsCount(rawBits) && std::atoi(rawBits.c_str()) > 0) return std::atoi(rawBits.c_str());
    for (const char* bits : {"p16", "p14", "p12", "p10", "p9"})
        if (pixelFormat.find(bits) != std::string::npos) return std::atoi(bits + 1);
    return 8;
}

}  // namespace

bool OneOf(const std::string& value, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (value == name) return true;
    return false;
}

// The first '|'-separated part is the section: "stream|codec_type=video|width=1920\r" gives
// "stream" with (codec_type, video) and (width, 1920). The split is at the first '=', so a value
// may hold more, and parts without '=' are dropped.
std::string ParseCompactLine(const std::string& line, std::vector<std::pair<std::string, std::string>>& fields) {
    fields.clear();
    std::istringstream parts(line);
    std::string section, part;
    std::getline(parts, section, '|');
    while (std::getline(parts, part, '|')) {
        while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.pop_back();
        const size_t equals = part.find('=');
        if (equals != std::string::npos) fields.emplace_back(part.substr(0, equals), part.substr(equals + 1));
    }
    return section;
}

VideoFacts ProbeVideoFacts(const std::string& path) {
    const std::string text = ProbeOutput(
        path, {"-show_entries",
               "stream=codec_type,codec_name,width,height,r_frame_rate,avg_frame_rate,nb_frames,time_base,pix_fmt,"
               "bits_per_raw_sample,color_space,color_range,color_primaries,color_transfer,sample_aspect_ratio:"
               "stream_side_data=rotation:format=format_name,start_time:format_tags:chapter=id",
               "-of", "compact"});
    VideoFacts facts;
    bool video = false;
    std::istringstream lines(text);
    std::vector<std::pair<std::string, std::string>> fields;
    for (std::string line; std::getline(lines, line);) {
        const std::string section = ParseCompactLine(line, fields);
        // The first field with the key wins; a key the line lacks gives "", which atoi reads as 0.
        auto value = [&](const char* key) {
            for (const auto& field : fields)
                if (field.first == key) return field.second;
            return std::string();
        };
        if (section == "chapter") facts.hasChapters = true;
        if (section == "format") {
            facts.formatName = value("format_name");
            if (Known(value("start_time"))) facts.startSeconds = std::atof(value("start_time").c_str());
            for (const auto& field : fields) {
                std::string key = field.first;
                for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // Keys are lowercased first, so "TAG:Title" counts; rfind at 0 is a prefix test.
                if (key.rfind("tag:", 0) == 0 &&
                    !OneOf(key.substr(4), {"major_brand", "minor_version", "compatible_brands", "encoder", "creation_time"}))
                    facts.hasTags = true;
            }
        }
        if (section != "stream") continue;
        const std::string type = value("codec_type");
        // Every audio and subtitle stream is listed, in file order, whatever comes before or after
        // the video.
        if (type == "audio" || type == "subtitle") facts.others.push_back({type, value("codec_name")});
        if (type != "video" || video) continue;
        // The first video stream: the one that runs (attached pictures come later in ffmpeg's order too).
        video = true;
        facts.width = std::atoi(value("width").c_str());
        facts.height = std::atoi(value("height").c_str());
        if (IsCount(value("nb_frames")) && std::atoll(value("nb_frames").c_str()) > 0)
            facts.frameCount = std::atoll(value("nb_frames").c_str());
        // A time_base not in "num/den" form leaves both parts at their previous values, 0 unless
        // set earlier.
        std::sscanf(value("time_base").c_str(), "%lld/%lld", &facts.timeBaseNum, &facts.timeBaseDen);
        // r_frame_rate is taken first; avg_frame_rate is used only when r_frame_rate is "0/0" or
        // unknown.
        for (const char* key : {"r_frame_rate", "avg_frame_rate"})
            if (facts.rate.empty() && UsableRate(value(key))) facts.rate = value(key);
        facts.rotation = std::atoi(value("rotation").c_str());
        const std::string aspect = value("sample_aspect_ratio");
        // "1:1" (square) and "0:1" (undefined) both leave sampleAspect empty.
        if (Known(aspect) && aspect != "1:1" && aspect != "0:1") facts.sampleAspect = aspect;
        VideoColour& colour = facts.colour;
        colour.pixelFormat = value("pix_fmt");
        colour.bitsPerSample = BitsOf(colour.pixelFormat, value("bits_per_raw_sample"));
        if (Known(value("color_space"))) colour.matrix = value("color_space");
        if (Known(value("color_range"))) colour.range = value("color_range");
        if (Known(value("color_primaries"))) colour.primaries = value("color_primaries");
        if (Known(value("color_transfer"))) colour.transfer = value("color_transfer");
    }
    if (!video || facts.width <= 0 || facts.height <= 0)
        throw FrameIoError(path + (video ? ": the video stream has no usable size" : ": no video stream in this file"));
    // ffmpeg turns the frames upright as it decodes them: they come out in the shown size and shape.
    if ((facts.rotation % 180 + 180) % 180 == 90) {
        std::swap(facts.width, facts.height);
        const size_t colon = facts.sampleAspect.find(':');
        if (colon != std::string::npos)
            facts.sampleAspect = facts.sampleAspect.substr(colon + 1) + ":" + facts.sampleAspect.substr(0, colon);
    }
    return facts;
}

VideoColour EffectiveColour(const VideoFacts& facts) {
    VideoColour colour = facts.colour;
    // Turned frames: the guess goes by the stored size, which is the larger one either way.
    const bool hd = std::max(facts.width, facts.height) > 1024 || std::min(facts.width, facts.height) > 576;
    const bool fullRangeFormat = colour.pixelFormat.rfind("yuvj", 0) == 0;
    const bool rgb = colour.pixelFormat.find("rgb") != std::string::npos || colour.pixelFormat.find("bgr") != std::string::npos ||
                     colour.pixelFormat.rfind("gbr", 0) == 0;
    if (colour.range.empty()) colour.range = fullRangeFormat || rgb ? "pc" : "tv";
    // A "gbr" matrix is replaced like a missing one.
    if (colour.matrix.empty() || colour.matrix == "gbr") colour.matrix = hd ? "bt709" : "smpte170m";
    const bool lines625 = std::min(facts.width, facts.height) == 576 || std::min(facts.width, facts.height) == 288;
    if (colour.primaries.empty()) colour.primaries = hd ? "bt709" : lines625 ? "bt470bg" : "smpte170m";
    if (colour.transfer.empty()) colour.transfer = hd ? "bt709" : "smpte170m";
    return colour;
}

// For example, "bt470bg" gives "bt470", and any name not listed (such as "unknown") gives "bt601".
std::string ScalerMatrixName(const std::string& matrix) {
    if (matrix == "bt470bg") return "bt470";
    if (matrix == "bt2020nc" || matrix == "bt2020c") return "bt2020";
    if (matrix == "bt709" || matrix == "fcc" || matrix == "smpte170m" || matrix == "smpte240m") return matrix;
    return "bt601";
}

FrameTimes ProbeFrameTimes(const std::string& path) {
    const std::string text = ProbeOutput(
        path, {"-select_streams", "v:0", "-show_entries", "packet=pts,duration,flags", "-of", "compact=p=0"});
    FrameTimes times;
    std::istringstream lines(text);
    std::vector<std::pair<std::string, std::string>> fields;
    long long lastPts = -1;
    for (std::string line; std::getline(lines, line);) {
        // With p=0 the lines carry no section name, so a "|" is added to keep the first field from
        // being taken as the section.
        ParseCompactLine("|" + line, fields);
        std::string pts, duration, flags;
        for (const auto& field : fields) {
            if (field.first == "pts") pts = field.second;
            if (field.first == "duration") duration = field.second;
            if (field.first == "flags") flags = field.second;
        }
        if (fields.empty()) continue;
        if (flags.find('D') != std::string::npos) continue;  // not shown (before an edit list's start)
        // One packet without a pts empties the whole result, not just that frame.
        if (!Known(pts)) return {};  // a stream without times: its frames go at the constant rate
        const long long value = std::atoll(pts.c_str());
        times.pts.push_back(value);
        // The duration kept is that of the packet with the largest pts so far; on equal pts the
        // later packet wins, so it ends up being the last frame shown.
        if (value >= lastPts) {
            lastPts = value;
            times.lastDuration = Known(duration) ? std::atoll(duration.c_str()) : 0;
        }
    }
    // Packets arrive in decode order (for example pts 0,3,1,2 with B-frames), and sorting gives
    // 0,1,2,3.
    std::sort(times.pts.begin(), times.pts.end());
    return times;
}

}  // namespace filterhost
