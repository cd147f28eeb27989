// Times the stages of the Rireda pipeline over a raw BGRA clip, in process:
//   rireda_stage_timing CLIP WxH FRAMES "a1,a2,...,a13"
// The thirteen numbers are the "Config" arguments. Prints milliseconds per frame
// of the zoom stage, the windows and the rotation stage, and of the whole frame
// (processor time of the thread, so other work on the machine does not count).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filters/rireda/pipeline.h"
#include "filters/rireda/rotation.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: rireda_stage_timing CLIP WxH FRAMES \"a1,...,a13\"\n");
        return 2;
    }
    int width = 0, height = 0;
    if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) return 2;
    const int frames = std::atoi(argv[3]);
    int32_t arguments[rireda::kScriptArgumentCount];
    const char* text = argv[4];
    for (int i = 0; i < rireda::kScriptArgumentCount; ++i) {
        char* end = nullptr;
        arguments[i] = static_cast<int32_t>(std::strtol(text, &end, 10));
        if (end == text) return 2;
        text = *end == ',' ? end + 1 : end;
    }
    rireda::MotionParameters parameters = rireda::DefaultParameters();
    rireda::ApplyScriptArguments(arguments, parameters);

    std::FILE* clip = std::fopen(argv[1], "rb");
    if (clip == nullptr) return 1;
    const size_t frameBytes = static_cast<size_t>(width) * height * 4;
    std::vector<uint32_t> source(frameBytes / 4);
    const int32_t outputPitch = rireda::OutputPitch(parameters.outputWidth);
    std::vector<uint32_t> output(static_cast<size_t>(outputPitch / 4) * parameters.outputHeight + 4);
    plugin_api::FrameBitmap sourceRecord{}, destinationRecord{};
    sourceRecord.data = source.data();
    sourceRecord.depth = 32;
    sourceRecord.width = width;
    sourceRecord.height = height;
    sourceRecord.pitch = width * 4;
    destinationRecord.data = output.data();
    destinationRecord.depth = 32;
    destinationRecord.width = parameters.outputWidth;
    destinationRecord.height = parameters.outputHeight;
    destinationRecord.pitch = outputPitch;
    destinationRecord.modulo = outputPitch - 4 * parameters.outputWidth;

    rireda::StageTimes times;
    for (int f = 0; f < frames && std::fread(source.data(), 1, frameBytes, clip) == frameBytes; ++f)
        rireda::RenderFrame(parameters, sourceRecord, destinationRecord, f, &times);
    std::fclose(clip);
    if (times.frames == 0) return 1;
    const double n = times.frames;
    std::printf("rireda stages, %d frames, interior level %d: zoom %.2f ms  window %.2f ms  rotation %.2f ms  "
                "total %.2f ms per frame\n",
                times.frames, static_cast<int>(rireda::InteriorRunFor(platform::ActiveCpuLevel()).level), 1e3 * times.zoom / n,
                1e3 * times.window / n, 1e3 * times.rotation / n, 1e3 * times.total / n);
    return 0;
}
