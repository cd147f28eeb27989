/*
 * Maps frei0r parameter indices onto the module's layout. Index 0 is the Config line. Next come
 * frame_rate and time_in_ms if the filter uses frame numbers, then keep_config_size if it has an
 * output size, then the typed parameters in array order. ParameterCount adds up the same pieces,
 * so the count and the lookup always agree.
 */
#include "frei0r/parameter_list.h"

#include "frei0r/frei0r_api.h"

namespace frei0r_module {

int ParameterCount(const Module& module) {
    return 1 + (module.usesFrameNumbers ? 2 : 0) + (module.outputSize != nullptr ? 1 : 0) +
           static_cast<int>(module.parameters.size());
}

ParameterEntry ParameterAt(const Module& module, int index) {
    // Negative indices get the None entry, just as indices past the end do.
    if (index < 0) return {};
    if (index == 0)
        return {ParameterKind::Config, "Config", F0R_PARAM_STRING,
                "The filter's whole Config(...) line, as filterhost -c takes it and --print-config prints it"};
    index -= 1;
    if (module.usesFrameNumbers) {
        if (index == 0)
            return {ParameterKind::FrameRate, "frame_rate", F0R_PARAM_STRING,
                    "Frames per second of the clip (25, 29.97 or 30000/1001): frame number = time x rate, rounded"};
        if (index == 1)
            return {ParameterKind::TimeInMilliseconds, "time_in_ms", F0R_PARAM_BOOL,
                    "The host gives times in milliseconds instead of seconds (ffmpeg's frei0r filter does)"};
        index -= 2;
    }
    // The post-decrement compares first and then shifts the index past keep_config_size. Without
    // an output size, the short-circuit leaves the index alone. Example: rireda's index 4 becomes
    // 3 after Config, 1 after the frame clock and 0 here, which is filter_mode.
    if (module.outputSize != nullptr && index-- == 0)
        return {ParameterKind::KeepConfigSize, "keep_config_size", F0R_PARAM_BOOL,
                "Render at the Config line's output size, centred in the frame (cropped or framed in black); "
                "off: render at the frame's own size"};
    // Anything past the typed parameters falls through to None.
    if (index < static_cast<int>(module.parameters.size())) {
        const TypedParameter& typed = module.parameters[static_cast<size_t>(index)];
        return {ParameterKind::Typed, typed.name, typed.type, typed.explanation, &typed};
    }
    return {};
}

size_t TypedValueSize(int type) {
    switch (type) {
        case F0R_PARAM_COLOR: return sizeof(f0r_param_color_t);
        case F0R_PARAM_POSITION: return sizeof(f0r_param_position_t);
        // Bool values also travel as doubles in frei0r, so they share the double size.
        default: return sizeof(double);  // F0R_PARAM_BOOL and F0R_PARAM_DOUBLE
    }
}

}  // namespace frei0r_module
