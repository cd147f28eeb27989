#include "frei0r/filter_session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "frei0r/frame_placement.h"
#include "frei0r/linked_filter.h"
#include "platform/threads/instance_pools.h"

namespace frei0r_module {

FilterSession::FilterSession(const Module& module, int width, int height)
    : module_(module), width_(width), height_(height), instance_(LinkedFilter(), width, height), source_(width, height) {
    for (const TypedParameter& parameter : module_.parameters) {
        TypedState state;
        state.initial.resize(TypedValueSize(parameter.type));
        parameter.get(instance_.data(), state.initial.data());
        typedStates_.push_back(std::move(state));
    }
    TakeConfigSize();
    SettingsChanged();
}

FilterSession::~FilterSession() {
    if (started_) instance_.End();
    // A filter without an End (Calmora) keeps its threads until they idle: end them with
    // the frei0r instance, which is all the lifetime a frei0r host gives.
    platform::EndInstancePool(instance_.data());
}

void FilterSession::SetParameter(int index, const void* value) {
    const ParameterEntry entry = ParameterAt(module_, index);
    switch (entry.kind) {
        case ParameterKind::Config:
            SetConfig(*static_cast<const char* const*>(value));
            break;
        case ParameterKind::Typed:
            SetTyped(*entry.typed, value);
            typedStates_[static_cast<size_t>(entry.typed - module_.parameters.data())].setSinceLine = true;
            break;
        case ParameterKind::FrameRate:
            SetFrameRate(*static_cast<const char* const*>(value));
            break;
        case ParameterKind::TimeInMilliseconds:
            timeInMilliseconds_ = *static_cast<const double*>(value) >= 0.5;
            break;
        case ParameterKind::KeepConfigSize:
            keepConfigSize_ = *static_cast<const double*>(value) >= 0.5;
            SettingsChanged();
            break;
        case ParameterKind::None:
            break;
    }
}

void FilterSession::GetParameter(int index, void* value) {
    const ParameterEntry entry = ParameterAt(module_, index);
    switch (entry.kind) {
        case ParameterKind::Config:
            configText_ = instance_.SaveScript();
            *static_cast<const char**>(value) = configText_.c_str();
            break;
        case ParameterKind::Typed:
            entry.typed->get(instance_.data(), value);
            break;
        case ParameterKind::FrameRate:
            *static_cast<const char**>(value) = frameRateText_.c_str();
            break;
        case ParameterKind::TimeInMilliseconds:
            *static_cast<double*>(value) = timeInMilliseconds_ ? 1.0 : 0.0;
            break;
        case ParameterKind::KeepConfigSize:
            *static_cast<double*>(value) = keepConfigSize_ ? 1.0 : 0.0;
            break;
        case ParameterKind::None:
            break;
    }
}

void FilterSession::SetTyped(const TypedParameter& parameter, const void* value) {
    parameter.set(instance_.data(), value);
    // The filter's own save line, replayed: derived fields follow the new value.
    instance_.Configure(instance_.SaveScript());
    SettingsChanged();
}

void FilterSession::SetConfig(const char* line) {
    if (line == nullptr) return;
    try {
        instance_.Configure(line);
    } catch (const std::exception& error) {
        Report(std::string("Config line refused, previous settings kept: ") + error.what() + ": " + line);
        return;
    }
    lineBeforeFirstFrame_ = framesRun_ ? "" : line;
    for (TypedState& state : typedStates_) state.setSinceLine = false;
    TakeConfigSize();
    SettingsChanged();
}

// GStreamer sets every parameter when it makes an instance, in order: the Config line first,
// then each typed parameter at its default, which would undo the line. When every typed
// parameter was set after a line before the first frame, the line is applied again and only
// the typed values other than their defaults on top of it: the line holds in every host, and
// a typed value a user chose still wins.
void FilterSession::KeepLineOverDefaults() {
    if (lineBeforeFirstFrame_.empty() || typedStates_.empty()) return;
    for (const TypedState& state : typedStates_)
        if (!state.setSinceLine) return;
    std::vector<std::vector<unsigned char>> chosen;
    for (size_t i = 0; i < typedStates_.size(); ++i) {
        chosen.emplace_back(typedStates_[i].initial.size());
        module_.parameters[i].get(instance_.data(), chosen.back().data());
    }
    instance_.Configure(lineBeforeFirstFrame_);
    TakeConfigSize();
    SettingsChanged();
    for (size_t i = 0; i < typedStates_.size(); ++i)
        if (chosen[i] != typedStates_[i].initial) SetTyped(module_.parameters[i], chosen[i].data());
}

void FilterSession::SetFrameRate(const char* text) {
    if (text == nullptr) return;
    // "25", "29.97" or a fraction such as "30000/1001".
    char* end = nullptr;
    double rate = std::strtod(text, &end);
    if (end != text && *end == '/') {
        const char* denominatorText = end + 1;
        const double denominator = std::strtod(denominatorText, &end);
        rate = end != denominatorText ? rate / denominator : NAN;
    }
    if (end == text || *end != '\0' || !std::isfinite(rate) || rate <= 0.0) {
        Report(std::string("frame rate refused, previous rate kept: ") + text);
        return;
    }
    frameRate_ = rate;
    frameRateText_ = text;
}

void FilterSession::TakeConfigSize() {
    if (module_.outputSize != nullptr) module_.outputSize->read(instance_.data(), configWidth_, configHeight_);
}

void FilterSession::SettingsChanged() {
    if (module_.outputSize != nullptr) {
        if (keepConfigSize_)
            module_.outputSize->write(instance_.data(), configWidth_, configHeight_);
        else
            module_.outputSize->write(instance_.data(), width_, height_);
    }
    restartNeeded_ = true;
}

void FilterSession::Restart() {
    // As a host does after its filters' settings change: End, Param, Start.
    if (started_) instance_.End();
    started_ = false;
    if (module_.outputSize != nullptr && keepConfigSize_ &&
        (configWidth_ < 1 || configHeight_ < 1 || configWidth_ > kLargestFrameSide || configHeight_ > kLargestFrameSide))
        throw std::length_error("output size " + std::to_string(configWidth_) + "x" + std::to_string(configHeight_) +
                                " outside 1 to " + std::to_string(kLargestFrameSide) + " a side");
    const plugin_host::FilterInstance::Size size = instance_.Prepare(width_, height_);
    destination_ = plugin_host::Frame(size.width, size.height, size.pitch);
    if (const int result = instance_.Start(); result != 0)
        throw std::runtime_error("Start failed (returned " + std::to_string(result) + ")");
    started_ = true;
    restartNeeded_ = false;
    startedLine_ = instance_.SaveScript();
}

int FilterSession::FrameNumber(double time) const {
    const double seconds = timeInMilliseconds_ ? time / 1000.0 : time;
    const double frame = std::round(seconds * frameRate_);
    if (!(frame > -2147483648.0)) return INT32_MIN;  // NaN included
    if (frame > 2147483647.0) return INT32_MAX;
    return static_cast<int>(frame);
}

void FilterSession::Update(double time, const uint32_t* input, uint32_t* output) {
    try {
        if (!framesRun_) KeepLineOverDefaults();
        framesRun_ = true;
        // Hosts such as MLT set every parameter again before each frame: the filter is started
        // again only when its settings differ from those it was started with.
        if (restartNeeded_ && !(started_ && instance_.SaveScript() == startedLine_)) Restart();
        restartNeeded_ = false;
        source_.LoadTopDown(input);
        if (const int result = instance_.Run(source_, destination_, FrameNumber(time)); result != 0)
            throw std::runtime_error("Run failed (returned " + std::to_string(result) + ")");
        PlaceCentred(destination_, output, width_, height_);
    } catch (const std::exception& error) {
        // Settings the filter cannot render with (an output size out of range), or a frame the
        // filter failed: the frame passes, and the message is said once.
        Report(std::string("frame passed unchanged: ") + error.what());
        std::memcpy(output, input, static_cast<size_t>(width_) * height_ * 4);
        restartNeeded_ = true;
        startedLine_.clear();
    }
}

void FilterSession::Report(const std::string& message) {
    if (message == lastReport_) return;  // hosts such as MLT set every parameter again for each frame
    lastReport_ = message;
    std::fprintf(stderr, "%s: %s\n", module_.name, message.c_str());
}

}  // namespace frei0r_module
