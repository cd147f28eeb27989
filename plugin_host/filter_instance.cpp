/*
 * Wraps one filter descriptor's callbacks around a private, zeroed instance-data block and a
 * FilterContext that points at this object's own source and destination bitmaps, frame state and
 * preview. The constructor fills the context, sets both bitmaps to the source size and calls Init.
 * Configure turns a parsed script line into an argument array for the matching handler, Prepare
 * lets Param set the destination size, and Run points the bitmaps at real frames before calling
 * run. Every callback is handed kCallbackHostFunctions.
 */
#include "plugin_host/filter_instance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "plugin_host/script_call.h"

namespace plugin_host {
namespace {

// A null handle is what RegisterModuleFilter reads as the host refusing, so a callback that tries
// to register a filter is refused.
plugin_api::FilterDescriptor* FILTER_CDECL NoRegistration(plugin_api::FilterModule*, plugin_api::FilterDescriptor*, int) {
    return nullptr;
}
void FILTER_CDECL NoUnregistration(plugin_api::FilterDescriptor*) {}

// Callbacks may not register filters; the slots are there so a plug-in that looks finds them.
const plugin_api::HostFunctions kCallbackHostFunctions{&NoRegistration, &NoUnregistration, {}};

constexpr size_t kInstanceAlignment = 16;
constexpr size_t kTextBufferSize = 4096;  // Describe and SaveScript lines are far shorter

// Describes a 32-bit bitmap; modulo is the byte gap after each row's pixels, e.g. width 100 and
// pitch 416 give modulo 16.
void SetSize(plugin_api::FrameBitmap& bitmap, int width, int height, int pitch) {
    bitmap.depth = 32;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pitch = pitch;
    // A filter may ask for any 32-bit size: the gap is computed wide and kept as the host's word.
    bitmap.modulo = static_cast<int32_t>(int64_t{pitch} - 4 * int64_t{width});
}

}  // namespace

// Hands out the same table the callbacks receive.
const plugin_api::HostFunctions& PluginHostFunctions() { return kCallbackHostFunctions; }

FilterInstance::FilterInstance(const plugin_api::FilterDescriptor& descriptor, int sourceWidth, int sourceHeight)
    : descriptor_(descriptor) {
    // A registered size of 0 or below still gets 1 byte, so data_ is always a real allocation;
    // dataSize_ records this size, not the rounded one.
    const size_t size = descriptor.instanceDataSize > 0 ? static_cast<size_t>(descriptor.instanceDataSize) : 1;
    // Rounds up to a multiple of 16, e.g. 20 bytes become 32; the whole rounded block is zeroed
    // below.
    const size_t rounded = (size + kInstanceAlignment - 1) / kInstanceAlignment * kInstanceAlignment;
    data_ = ::operator new(rounded, std::align_val_t(kInstanceAlignment));
    dataSize_ = size;
    std::memset(data_, 0, rounded);
    // The context field takes a non-const pointer, so the const is cast away.
    context_.descriptor = const_cast<plugin_api::FilterDescriptor*>(&descriptor_);
    context_.instanceData = data_;
    context_.source = &source_;
    context_.destination = &destination_;
    context_.frameState = &frameState_;
    context_.preview = &preview_;
    // Init sees a packed source and destination of the source size; Prepare sets them again later.
    SetSize(source_, sourceWidth, sourceHeight, sourceWidth * 4);
    SetSize(destination_, sourceWidth, sourceHeight, sourceWidth * 4);
    if (descriptor_.init) {
        if (const int result = descriptor_.init(&context_, &kCallbackHostFunctions); result != 0) {
            ::operator delete(data_, std::align_val_t(kInstanceAlignment));
            throw std::runtime_error(std::string(descriptor_.name) + ": Init failed (returned " +
                                     std::to_string(result) + ")");
        }
    }
}

FilterInstance::~FilterInstance() {
    // Deinit runs while the data block still exists, so it can read its settings.
    if (descriptor_.deinit) descriptor_.deinit(&context_, &kCallbackHostFunctions);
    ::operator delete(data_, std::align_val_t(kInstanceAlignment));
}

void FilterInstance::Configure(const std::string& line) {
    const ScriptCall call = ParseScriptCall(line);
    const plugin_api::ScriptFunction& function = MatchScriptFunction(descriptor_, call);
    // Strings are handed over as a reference to their pointer; both live until the call returns.
    std::vector<std::string> texts(call.arguments.size());
    std::vector<char*> pointers(call.arguments.size());
    std::vector<plugin_api::ScriptArgument> arguments(call.arguments.size());
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        plugin_api::ScriptArgument& argument = arguments[i];
        if (call.arguments[i].isString) {
            texts[i] = call.arguments[i].text;
            // texts[i] is a copy of the parsed text, so writing through the pointer changes only
            // that copy.
            pointers[i] = texts[i].data();
            argument.type = plugin_api::kScriptString;
            argument.value.string = &pointers[i];
        } else {
            argument.type = plugin_api::kScriptInteger;
            argument.value.integer = call.arguments[i].integer;
        }
    }
    // arguments, texts and pointers live until Configure returns, which covers the whole handler
    // call.
    function.handler(nullptr, &context_, arguments.data(), static_cast<int>(arguments.size()));
}

std::string FilterInstance::Describe() {
    if (!descriptor_.describe) return "";
    // The callback writes into a buffer of kTextBufferSize bytes; forcing the last byte to zero
    // keeps strlen inside the buffer, and resize drops everything from the first zero on.
    std::string text(kTextBufferSize, '\0');
    descriptor_.describe(&context_, &kCallbackHostFunctions, text.data());
    text.back() = '\0';
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string FilterInstance::SaveScript() {
    if (!descriptor_.saveScript) return "";
    std::string text(kTextBufferSize, '\0');
    // saveScript is given one byte less than the buffer, leaving the last byte for the forced
    // zero; a false result gives an empty string.
    if (!descriptor_.saveScript(&context_, &kCallbackHostFunctions, text.data(), static_cast<int>(text.size() - 1)))
        return "";
    text.back() = '\0';
    text.resize(std::strlen(text.c_str()));
    return text;
}

FilterInstance::Size FilterInstance::Prepare(int sourceWidth, int sourceHeight) {
    // Both bitmaps go back to the given source size with packed rows, so Param starts from a
    // destination of unchanged size.
    SetSize(source_, sourceWidth, sourceHeight, sourceWidth * 4);
    SetSize(destination_, sourceWidth, sourceHeight, sourceWidth * 4);
    if (descriptor_.param) {
        descriptor_.param(&context_, &kCallbackHostFunctions);
        // Param may change width or pitch, so modulo is worked out again from what it left.
        destination_.modulo = static_cast<int32_t>(int64_t{destination_.pitch} - 4 * int64_t{destination_.width});
    }
    return {destination_.width, destination_.height, destination_.pitch};
}

int FilterInstance::Start() { return descriptor_.start ? descriptor_.start(&context_, &kCallbackHostFunctions) : 0; }

int FilterInstance::End() { return descriptor_.end ? descriptor_.end(&context_, &kCallbackHostFunctions) : 0; }

int FilterInstance::Run(const Frame& source, Frame& destination, int frameNumber) {
    // The bitmap records are copied in, so the filter sees the frames' data pointers and sizes;
    // frameState_ carries the frame number.
    source_ = source.bitmap();
    destination_ = destination.bitmap();
    frameState_.currentSourceFrame = frameNumber;
    // A filter without run returns 0 and leaves destination as it was.
    return descriptor_.run ? descriptor_.run(&context_, &kCallbackHostFunctions) : 0;
}

// Copies dataSize_ bytes, the registered size, not the rounded allocation.
std::vector<unsigned char> FilterInstance::CopyData() const {
    const auto* bytes = static_cast<const unsigned char*>(data_);
    return std::vector<unsigned char>(bytes, bytes + dataSize_);
}

void FilterInstance::RestoreData(const std::vector<unsigned char>& copy) {
    // Copies at most dataSize_ bytes; when the copy is shorter, the rest of the data keeps its
    // current bytes.
    std::memcpy(data_, copy.data(), std::min(copy.size(), dataSize_));
}

int FilterInstance::OpenConfigure(plugin_api::WindowHandle parent) {
    // Without a Configure callback the result is 1, which callers take as a cancel.
    return descriptor_.configure ? descriptor_.configure(&context_, &kCallbackHostFunctions, parent) : 1;
}

}  // namespace plugin_host
