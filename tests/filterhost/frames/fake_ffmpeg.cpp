// A stand-in for the ffmpeg and ffprobe programs (chosen by the name it is started
// under), so that filterhost's pipes to them can be tested where ffmpeg itself is not
// at hand: the Windows build under wine. Each call appends its arguments to the file
// named by FAKE_FFMPEG_LOG, when set. Its "video" files are one text line
// "FAKEVIDEO W H N RATE" followed by N raw bgra frames of W x H.
//   ffprobe ... FILE          prints width, height, r_frame_rate, a time base of one frame
//                             and a container that has a seek index (ffprobe's "compact"
//                             lines with -of compact, and a sound stream of codec
//                             FAKE_FFMPEG_AUDIO when set); with -count_packets, nb_read_packets;
//                             with packet=... in its arguments, one "pts=I|dts=I|flags=K_"
//                             line per frame I instead (a key frame every 4)
//   ffmpeg ... -i FILE ... -  writes the frames to standard output; "-ss T" first skips
//                             those shown before T seconds
//   ffmpeg ... -i - ... FILE  reads frames with their times (filterhost's Matroska stream,
//                             timed_frames.h) from standard input and writes them to FILE,
//                             at the rate of the first frame's duration, logging every
//                             frame's time in nanoseconds ("times T0,T1,..."); "-c:v fail" makes
//                             it fail as an unknown encoder does, "-c:v stubborn" ignore
//                             SIGTERM and never end
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// As ffmpeg itself does on Windows: the arguments from the wide command line as UTF-8, and
// files opened by their UTF-8 names, so that a name outside the ANSI code page arrives whole.
#if defined(_WIN32)
std::string Utf8(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    return text;
}
std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(words[i]));
    LocalFree(words);
    return arguments;
}
std::FILE* Open(const std::string& name, const char* mode) {
    std::wstring wide(name.size() + 1, L'\0'), wideMode(mode, mode + std::strlen(mode));
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide.data(), static_cast<int>(wide.size())) - 1));
    return _wfopen(wide.c_str(), wideMode.c_str());
}
#else
std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }
std::FILE* Open(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }
#endif

struct Header {
    int width = 0, height = 0;
    long long frames = 0;
    char rate[32] = {};
};

bool ReadHeader(std::FILE* file, Header& h) {
    return std::fscanf(file, "FAKEVIDEO %d %d %lld %31s", &h.width, &h.height, &h.frames, h.rate) == 4 &&
           std::fgetc(file) == '\n';
}

// A file name without the "file:" that ffmpeg takes before one.
std::string FilePath(const std::string& url) { return url.rfind("file:", 0) == 0 ? url.substr(5) : url; }

std::string Option(const std::vector<std::string>& args, const char* name) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return "";
}

// Opens a stand-in video past its header; null (after ffmpeg's kind of message) if it is none.
std::FILE* OpenVideo(const std::string& path, Header& h) {
    std::FILE* file = Open(path, "rb");
    if (file != nullptr && ReadHeader(file, h)) return file;
    std::fprintf(stderr, "%s: Invalid data found when processing input\n", path.c_str());
    return nullptr;
}

// The rate "N/D" as numbers (D = 1 when not given).
void Rate(const Header& h, double& num, double& den) {
    num = 0;
    den = 1;
    std::sscanf(h.rate, "%lf/%lf", &num, &den);
}

// filterhost's timed frames: EBML elements, read into the ones that hold the others.
struct TimedFrames {
    int width = 0, height = 0;
    std::vector<unsigned long long> times, durations;
    std::string data;
};

bool ReadNumber(std::FILE* file, unsigned long long& value, bool keepMarker) {
    const int first = std::fgetc(file);
    if (first == EOF || first == 0) return false;
    int length = 1;
    while (!(first & (0x80 >> (length - 1)))) ++length;
    value = keepMarker ? static_cast<unsigned>(first) : static_cast<unsigned>(first & (0xFF >> length));
    for (int i = 1; i < length; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF) return false;
        value = value << 8 | static_cast<unsigned>(c);
    }
    if (!keepMarker && value == (1ULL << (7 * length)) - 1) value = ~0ULL;  // unknown size
    return true;
}

bool ReadTimedFrames(std::FILE* file, TimedFrames& in) {
    unsigned long long clusterTime = 0;
    for (unsigned long long id, size; ReadNumber(file, id, true);) {
        if (!ReadNumber(file, size, false)) return false;
        if (id == 0x18538067 || id == 0x1654AE6B || id == 0xAE || id == 0xE0 || id == 0x1F43B675 || id == 0xA0)
            continue;  // holds other elements: go in
        std::string bytes(size, '\0');
        if (size > 0 && std::fread(&bytes[0], 1, size, file) != size) return false;
        unsigned long long number = 0;
        for (const char c : bytes) number = number << 8 | static_cast<unsigned char>(c);
        if (id == 0xB0) in.width = static_cast<int>(number);
        if (id == 0xBA) in.height = static_cast<int>(number);
        if (id == 0xE7) clusterTime = number;
        if (id == 0x9B) in.durations.push_back(number);
        if (id == 0xA1) {
            in.times.push_back(clusterTime);
            in.data.append(bytes, 4, std::string::npos);
        }
    }
    return in.width > 0 && in.height > 0;
}

int Probe(const std::vector<std::string>& args) {
    Header h;
    if (OpenVideo(FilePath(args.back()), h) == nullptr) return 1;
    bool packets = false;
    for (const std::string& a : args) packets = packets || a.find("packet=") != std::string::npos;
    if (packets) {
        for (long long i = 0; i < h.frames; ++i) std::printf("pts=%lld|dts=%lld|flags=%s\n", i, i, i % 4 == 0 ? "K_" : "__");
        return 0;
    }
    double num, den;
    Rate(h, num, den);
    bool compact = false;
    for (const std::string& a : args) compact = compact || a == "compact";
    if (compact) {
        std::printf("stream|codec_type=video|width=%d|height=%d|r_frame_rate=%s|time_base=%.0f/%.0f|pix_fmt=yuv420p\n"
                    "format|format_name=matroska,webm|start_time=0.000000\n",
                    h.width, h.height, h.rate, den, num);
        // FAKE_FFMPEG_AUDIO=CODEC: the file has a sound stream of that codec too.
        if (const char* audio = std::getenv("FAKE_FFMPEG_AUDIO")) std::printf("stream|codec_type=audio|codec_name=%s\n", audio);
        return 0;
    }
    std::printf("width=%d\nheight=%d\nr_frame_rate=%s\nnb_read_packets=%lld\ntime_base=%.0f/%.0f\nformat_name=matroska,webm\n",
                h.width, h.height, h.rate, h.frames, den, num);
    return 0;
}

int Decode(const std::string& path, const std::string& seek) {
    Header h;
    std::FILE* file = OpenVideo(path, h);
    if (file == nullptr) return 1;
    if (!seek.empty()) {
        double num, den;
        Rate(h, num, den);
        long long first = 0;
        while (first < h.frames && first * den / num < std::atof(seek.c_str())) ++first;
        std::fseek(file, static_cast<long>(first * h.width * h.height * 4), SEEK_CUR);
    }
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        if (std::fwrite(buffer, 1, n, stdout) != n) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Encode(const std::vector<std::string>& args) {
    if (Option(args, "-c:v") == "fail") {
        std::fprintf(stderr, "Unknown encoder 'fail'\n");
        return 8;
    }
    if (Option(args, "-c:v") == "stubborn") {
        std::signal(SIGTERM, SIG_IGN);
        char buffer[1 << 16];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    TimedFrames in;
    if (!ReadTimedFrames(stdin, in)) {
        std::fprintf(stderr, "pipe:: Invalid data found when processing input\n");
        return 1;
    }
    std::FILE* out = Open(FilePath(args.back()), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "%s: cannot open\n", args.back().c_str());
        return 1;
    }
    const unsigned long long rate = in.durations.empty() ? 0 : (1000000000ULL + in.durations[0] / 2) / in.durations[0];
    std::fprintf(out, "FAKEVIDEO %d %d %zu %llu/1\n", in.width, in.height, in.times.size(), rate);
    if (const char* log = std::getenv("FAKE_FFMPEG_LOG")) {
        if (std::FILE* file = std::fopen(log, "ab")) {
            std::fputs("times", file);
            for (size_t i = 0; i < in.times.size(); ++i) std::fprintf(file, "%s%llu", i ? "," : " ", in.times[i]);
            std::fputs("\n", file);
            std::fclose(file);
        }
    }
    const std::string& data = in.data;
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::vector<std::string> all = Arguments(argc, argv);
    const std::vector<std::string> args(all.begin() + 1, all.end());
    const std::string self = all.front();
    if (args.empty()) return 1;
    const bool probe = self.find("ffprobe") != std::string::npos;
    if (const char* log = std::getenv("FAKE_FFMPEG_LOG")) {
        if (std::FILE* file = std::fopen(log, "ab")) {
            std::fputs(probe ? "ffprobe" : "ffmpeg", file);
            for (const std::string& a : args) std::fprintf(file, " %s", a.c_str());
            std::fputs("\n", file);
            std::fclose(file);
        }
    }
    if (probe) return Probe(args);
    const std::string input = Option(args, "-i");
    return input == "-" ? Encode(args) : Decode(FilePath(input), Option(args, "-ss"));
}
