// framescale: scales one raw BGRA frame with the frame scaler, for debugging,
// golden files and outside checks. Frames are top row first, bytes B, G, R, top.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "frame_scaler/frame_scaler.h"

namespace {

// Printed to stdout for -h or --help and to stderr after every argument error, so the option
// syntax and exit statuses it lists must stay in step with main.
constexpr const char* kUsage =
    "usage: framescale --size WxH --modes H,V --extents DW,DH,SW,SH --offset OX,OY --out-size WxH\n"
    "                  [--fill 0xXXXXXXXX] - -\n"
    "Reads one raw frame (--size pixels, top row first, bytes B,G,R,X) from stdin, fills an\n"
    "--out-size destination with the fill pixel (default 0), runs Setup(H, V, DW, DH, SW, SH)\n"
    "and Process(destination, source, OX, OY), and writes the whole destination to stdout.\n"
    "Modes: 0 nearest, 1 bilinear, 2 bicubic, 3 precise bilinear, 4/5/6 precise bicubic\n"
    "A=-0.75/-0.60/-1.00, 7 bicubic A=-0.60, 8 Lanczos3.\n"
    "Exit status: 0 rendered, 3 Process returned false (the untouched destination is still\n"
    "written), 2 bad arguments, 1 input or output failure.\n"
    "examples:\n"
    "  framescale --size 640x480 --modes 8,8 --extents 960,720,640,480 --offset 0,0 \\\n"
    "      --out-size 960x720 - - < in.bgra > out.bgra\n"
    "  ffmpeg -i in.png -f rawvideo -pix_fmt bgra - | framescale --size 320x240 --modes 2,2 \\\n"
    "      --extents 320,240,320,240 --offset 0.37,0.61 --out-size 320x240 - - > shifted.bgra\n";

// Prints the message and the usage to stderr and returns exit status 2, so main can end any
// argument error with return Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "framescale: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Reads exactly count comma-separated numbers filling the whole text; an empty field, a wrong
// comma, trailing text or an out-of-range value gives false. strtod also accepts inf and nan,
// which reach Setup and Process and are rejected there.
bool ParseDoubles(const char* text, double* values, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        values[i] = std::strtod(p, &end);
        if (end == p || errno == ERANGE) return false;
        p = end;
        if (i + 1 < count) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return *p == '\0';
}

// Same rules with base-10 integers and a chosen separator; negative values pass, so ParseSize
// checks sizes, while modes go to Setup, which leaves a scaler that fails Process for values
// outside 0 to 8.
bool ParseInts(const char* text, char separator, long* values, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        values[i] = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE) return false;
        p = end;
        if (i + 1 < count) {
            if (*p != separator) return false;
            ++p;
        }
    }
    return *p == '\0';
}

bool ParseSize(const char* text, long& width, long& height) {
    long values[2];
    if (!ParseInts(text, 'x', values, 2)) return false;
    width = values[0];
    height = values[1];
    // Both sides must be 1 to 65536, so the pitch width × 4 is at most 262144 and fits int32_t; a
    // size of 70000x10 is refused.
    return width > 0 && height > 0 && width <= 65536 && height <= 65536;
}

}  // namespace

int main(int argc, char** argv) {
    long sourceWidth = 0, sourceHeight = 0, outWidth = 0, outHeight = 0;
    long modes[2] = {0, 0};
    double extents[4] = {0, 0, 0, 0};
    double offset[2] = {0, 0};
    uint32_t fill = 0;
    bool haveSize = false, haveModes = false, haveExtents = false, haveOffset = false, haveOutSize = false;
    // Counts bare '-' arguments wherever they appear; exactly two are required, standing for stdin
    // and stdout.
    int dashes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option == "-") {
            ++dashes;
            continue;
        }
        // Every other token takes the next argument as its value, even one starting with '--', so
        // '--size --modes 2,2' reads '--modes' as the size and fails.
        if (i + 1 >= argc) return Fail("option " + option + " needs a value");
        const char* value = argv[++i];
        if (option == "--size") {
            if (!ParseSize(value, sourceWidth, sourceHeight)) return Fail("--size: expected WxH, got '" + std::string(value) + "'");
            haveSize = true;
        } else if (option == "--out-size") {
            if (!ParseSize(value, outWidth, outHeight)) return Fail("--out-size: expected WxH, got '" + std::string(value) + "'");
            haveOutSize = true;
        } else if (option == "--modes") {
            if (!ParseInts(value, ',', modes, 2)) return Fail("--modes: expected H,V, got '" + std::string(value) + "'");
            haveModes = true;
        } else if (option == "--extents") {
            if (!ParseDoubles(value, extents, 4)) return Fail("--extents: expected DW,DH,SW,SH, got '" + std::string(value) + "'");
            haveExtents = true;
        } else if (option == "--offset") {
            if (!ParseDoubles(value, offset, 2)) return Fail("--offset: expected OX,OY, got '" + std::string(value) + "'");
            haveOffset = true;
        } else if (option == "--fill") {
            char* end = nullptr;
            errno = 0;
            // Base 0 accepts 0x hexadecimal, leading-zero octal or decimal; a negative text such
            // as -1 wraps to a huge value and is refused by the 32-bit limit.
            const unsigned long long parsed = std::strtoull(value, &end, 0);
            if (end == value || *end != '\0' || errno == ERANGE || parsed > 0xffffffffull)
                return Fail("--fill: expected a 32-bit pixel such as 0xff000000, got '" + std::string(value) + "'");
            fill = static_cast<uint32_t>(parsed);
        } else {
            return Fail("unknown option " + option);
        }
    }
    if (!haveSize || !haveModes || !haveExtents || !haveOffset || !haveOutSize)
        return Fail("--size, --modes, --extents, --offset and --out-size are required");
    if (dashes != 2) return Fail("input and output must be '-' (stdin and stdout)");

#if defined(_WIN32)
    // Without binary mode the C runtime would translate newline bytes inside the pixel data.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<uint32_t> source(static_cast<size_t>(sourceWidth) * sourceHeight);
    // Prefilled with the fill pixel because Process leaves pixels outside the covered block, and
    // all pixels on failure, untouched.
    std::vector<uint32_t> destination(static_cast<size_t>(outWidth) * outHeight, fill);
    // Streams are top row first; bitmaps keep the top row last in memory.
    for (long y = 0; y < sourceHeight; ++y) {
        // Stream row y goes to memory row height − 1 − y: with height 480 the first row read lands
        // at index 479.
        uint32_t* row = source.data() + static_cast<size_t>(sourceHeight - 1 - y) * sourceWidth;
        if (std::fread(row, 4, static_cast<size_t>(sourceWidth), stdin) != static_cast<size_t>(sourceWidth)) {
            std::fprintf(stderr, "framescale: input ended before %ldx%ld pixels were read\n", sourceWidth, sourceHeight);
            return 1;
        }
    }
    plugin_api::FrameBitmap sourceBitmap{};
    sourceBitmap.data = source.data();
    sourceBitmap.depth = 32;
    sourceBitmap.width = static_cast<int32_t>(sourceWidth);
    sourceBitmap.height = static_cast<int32_t>(sourceHeight);
    sourceBitmap.pitch = static_cast<int32_t>(sourceWidth * 4);
    // Copying the source bitmap keeps depth 32 and the zero-initialised remaining fields; only
    // data, size and pitch are replaced.
    plugin_api::FrameBitmap destinationBitmap = sourceBitmap;
    destinationBitmap.data = destination.data();
    destinationBitmap.width = static_cast<int32_t>(outWidth);
    destinationBitmap.height = static_cast<int32_t>(outHeight);
    destinationBitmap.pitch = static_cast<int32_t>(outWidth * 4);

    frame_scaler::FrameScaler scaler;
    // Setup reports nothing here; a failed Setup shows up as Process returning false.
    scaler.Setup(static_cast<int32_t>(modes[0]), static_cast<int32_t>(modes[1]), extents[0], extents[1], extents[2],
                 extents[3]);
    const bool rendered = scaler.Process(destinationBitmap, sourceBitmap, offset[0], offset[1]);

    // The destination is written whether or not Process rendered, top picture row first, mirroring
    // the read above.
    for (long y = 0; y < outHeight; ++y) {
        const uint32_t* row = destination.data() + static_cast<size_t>(outHeight - 1 - y) * outWidth;
        if (std::fwrite(row, 4, static_cast<size_t>(outWidth), stdout) != static_cast<size_t>(outWidth)) {
            std::fprintf(stderr, "framescale: writing the output failed\n");
            return 1;
        }
    }
    // Flushing before choosing the exit status makes a buffered write failure end with status 1
    // rather than 0 or 3.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "framescale: writing the output failed\n");
        return 1;
    }
    if (!rendered) {
        std::fprintf(stderr, "framescale: Process returned false (nothing rendered)\n");
        return 3;
    }
    return 0;
}
