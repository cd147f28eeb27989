/*
 * Writes uncompressed BGRA frames, each with a time and a duration, as a streamed EBML file whose
 * header declares "matroska". TimedFramesHeader must be written first, and only once. Each
 * WriteTimedFrame then appends one cluster holding the frame's time, a block with its rows and its
 * duration. Every element size takes 8 bytes, so each length is computed before the rows are sent
 * and nothing written has to be patched later.
 */
#include "filterhost/frames/timed_frames.h"

#include <vector>

#include "filterhost/frames/frame_io.h"
#include "filterhost/system/errors.h"
#include "filterhost/system/files.h"

namespace filterhost {
namespace {

// Element sizes are always written in 8 bytes (0x01 then 7 bytes), as the format allows:
// one layout for every size.
std::string Size(uint64_t size) {
    // 0x01 marks an 8-byte size field; the 7 bytes after it hold the size big-endian, so sizes up
    // to 2^56 − 1 fit; e.g. 300 gives 01 00 00 00 00 00 01 2C.
    std::string bytes(1, '\x01');
    for (int shift = 48; shift >= 0; shift -= 8) bytes += static_cast<char>((size >> shift) & 0xFF);
    return bytes;
}

std::string Element(const std::string& id, const std::string& data) { return id + Size(data.size()) + data; }

std::string Unsigned(const std::string& id, uint64_t value) {
    std::string bytes;
    // The value always takes 8 big-endian bytes, so an Unsigned element is its id plus 16 bytes:
    // 17 with a one-byte id.
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return Element(id, bytes);
}

const std::string kCluster("\x1F\x43\xB6\x75", 4);
const std::string kClusterTime("\xE7", 1);
const std::string kBlockGroup("\xA0", 1);
const std::string kBlock("\xA1", 1);
const std::string kBlockDuration("\x9B", 1);
// Track 1, time 0 relative to the cluster, no flags.
const std::string kBlockHeader("\x81\x00\x00\x00", 4);

}  // namespace

std::string TimedFramesHeader(int width, int height) {
    const std::string ebml = Element(std::string("\x1A\x45\xDF\xA3", 4),
                                     Unsigned("\x42\x86", 1) + Unsigned("\x42\xF7", 1) + Unsigned("\x42\xF2", 4) +
                                         Unsigned("\x42\xF3", 8) + Element("\x42\x82", "matroska") +
                                         Unsigned("\x42\x87", 4) + Unsigned("\x42\x85", 2));
    // A segment of unknown size: the stream ends when the pipe does.
    const std::string segment("\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12);
    const std::string info = Element("\x15\x49\xA9\x66", Unsigned("\x2A\xD7\xB1", 1));  // times in nanoseconds
    const std::string video = Element("\xE0", Unsigned("\xB0", static_cast<uint64_t>(width)) +
                                                  Unsigned("\xBA", static_cast<uint64_t>(height)) +
                                                  Element("\x2E\xB5\x24", "BGRA"));
    const std::string track = Element("\xAE", Unsigned("\xD7", 1) + Unsigned("\x73\xC5", 1) + Unsigned("\x83", 1) +
                                                  Element("\x86", "V_UNCOMPRESSED") + video);
    return ebml + segment + info + Element("\x16\x54\xAE\x6B", track);
}

void WriteBytes(int fd, const std::string& bytes) {
    char* row = const_cast<char*>(bytes.data());
    // The string is handed over as a single row; a transfer of fewer than all its bytes throws.
    if (TransferRows(fd, &row, 1, bytes.size(), false, -1) != bytes.size()) throw FrameIoError("write error: nothing written");
}

void WriteTimedFrame(int fd, const plugin_host::Frame& frame, uint64_t nanoseconds, uint64_t durationNanoseconds) {
    // A 2x1 frame (8 bytes) gives a block of 1 + 8 + 4 + 8 = 21, a group of 21 + 17 = 38, and a
    // cluster of 17 + 1 + 8 + 38 = 64.
    const uint64_t frameBytes = static_cast<uint64_t>(frame.width()) * 4 * static_cast<uint64_t>(frame.height());
    const std::string duration = Unsigned(kBlockDuration, durationNanoseconds);
    const std::string time = Unsigned(kClusterTime, nanoseconds);
    const uint64_t blockElement = kBlock.size() + 8 + kBlockHeader.size() + frameBytes;
    const uint64_t groupContent = blockElement + duration.size();
    const uint64_t clusterContent = time.size() + kBlockGroup.size() + 8 + groupContent;
    // The cluster, its time, the group and the block's header; then the rows; then the duration.
    WriteBytes(fd, kCluster + Size(clusterContent) + time + kBlockGroup + Size(groupContent) + kBlock +
                       Size(kBlockHeader.size() + frameBytes) + kBlockHeader);
    // The rows are written straight from the frame without being copied into a string; the block's
    // size field already counts them.
    WriteRawFrame(fd, frame);
    WriteBytes(fd, duration);
}

}  // namespace filterhost
