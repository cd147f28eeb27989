// Raw frame files of any length read with any --size filterhost accepts, skipping any
// number of frames --frames can ask for, in order and by position.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_plugins.h"
#include "filterhost/frames/frame_io.h"
#include "filterhost/frames/media.h"

namespace {

// One in-memory file for the whole process, rewritten for each input.
int MemoryFile() {
    static const int fd = memfd_create("raw-stream", 0);
    return fd;
}

constexpr long long kMaxFrameBytes = 1 << 20;  // larger frames are only read when small enough to be quick

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    filterhost::SourceOptions options;
    // --size takes 1 to 65536 a side; small sizes most of the time, so that frames fit the input.
    const bool small = input.ConsumeBool();
    options.width = small ? input.ConsumeIntegralInRange(1, 16) : input.ConsumeIntegralInRange(1, 65536);
    options.height = small ? input.ConsumeIntegralInRange(1, 16) : input.ConsumeIntegralInRange(1, 65536);
    const long long skip = input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 3)
                                               : input.ConsumeIntegralInRange<long long>(0, 2147483646);
    const bool byPosition = input.ConsumeBool();
    const std::vector<uint8_t> content = input.ConsumeRemainingBytes<uint8_t>();

    const int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
        fuzz::Fail("cannot write the in-memory file");
    lseek(fd, 0, SEEK_SET);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    try {
        auto source = filterhost::OpenRawSource(path, options);
        const long long frameBytes = 4LL * options.width * options.height;
        if (source->frameCount() != static_cast<long long>(content.size()) / frameBytes)
            fuzz::Fail("frame count " + std::to_string(source->frameCount()) + " for " + std::to_string(content.size()) +
                       " bytes of " + std::to_string(frameBytes) + "-byte frames");
        if (skip > 0) source->Skip(skip);
        if (frameBytes > kMaxFrameBytes) return 0;
        plugin_host::Frame frame(options.width, options.height);
        long long frames = 0;
        if (byPosition && source->CanReadAt()) {
            while (source->ReadAt(frames, frame)) ++frames;
        } else {
            while (source->Read(frame)) ++frames;
        }
        const long long available = static_cast<long long>(content.size()) / frameBytes;
        const long long expected = skip >= available ? 0 : available - skip;
        if (frames != expected) fuzz::Fail("read " + std::to_string(frames) + " frames, expected " + std::to_string(expected));
    } catch (const filterhost::FrameIoError&) {
        // an incomplete last frame is reported, after the complete ones
    }
    return 0;
}
