// One frei0r instance: a filter instance driven the way filterhost drives it, the
// frames turned from frei0r's top-row-first order to the filter's bottom-up one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frei0r/module.h"
#include "frei0r/parameter_list.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/frame.h"

namespace frei0r_module {

/// Frames and rendered pictures up to this many pixels a side: their bytes stay
/// below 2^31, inside the 32-bit sizes and offsets of the filters and the host records.
constexpr int kLargestFrameSide = plugin_host::kMaxFrameSide;

class FilterSession {
public:
    /// Init with a width x height source; throws when the filter cannot be set up.
    FilterSession(const Module& module, int width, int height);
    ~FilterSession();
    FilterSession(const FilterSession&) = delete;
    FilterSession& operator=(const FilterSession&) = delete;

    /// Writes a parameter from frei0r's value (a char** for strings). A refused
    /// value keeps the previous settings and is reported once on stderr.
    void SetParameter(int index, const void* value);
    /// Reads a parameter into frei0r's value; strings stay valid until the next call.
    void GetParameter(int index, void* value);

    /// Filters one top-row-first frame of the construct size at `time` seconds. When the
    /// filter cannot be run with its settings, the frame passes unchanged (reported once).
    void Update(double time, const uint32_t* input, uint32_t* output);

    /// The frame number a frame at `time` gets: seconds (or milliseconds) x frame rate, rounded.
    int FrameNumber(double time) const;

private:
    void SetConfig(const char* line);
    void SetTyped(const TypedParameter& parameter, const void* value);
    void KeepLineOverDefaults();
    void SetFrameRate(const char* text);
    /// After any change of the settings: the chosen output size, a restart before the next frame.
    void SettingsChanged();
    /// Keeps the output size a Config line (or Init) gave, for keep_config_size.
    void TakeConfigSize();
    void Restart();
    void Report(const std::string& message);

    /// A typed parameter's value after Init, and whether it was set since the last Config line.
    struct TypedState {
        std::vector<unsigned char> initial;
        bool setSinceLine = false;
    };

    const Module& module_;
    int width_;
    int height_;
    plugin_host::FilterInstance instance_;
    plugin_host::Frame source_;
    plugin_host::Frame destination_;
    bool started_ = false;
    bool restartNeeded_ = true;
    /// The settings the last start ran with, as the filter saves them: the instance data
    /// itself also holds what the filter owns (Tetrafold's maps), which says nothing of them.
    std::string startedLine_;
    double frameRate_ = 25.0;
    bool timeInMilliseconds_ = false;
    bool keepConfigSize_ = false;
    int configWidth_ = 0;
    int configHeight_ = 0;
    std::string configText_;
    std::string frameRateText_ = "25";
    std::string lastReport_;
    std::vector<TypedState> typedStates_;  ///< by the module's typed parameters
    std::string lineBeforeFirstFrame_;     ///< the Config line set before any frame, if any
    bool framesRun_ = false;
};

}  // namespace frei0r_module
