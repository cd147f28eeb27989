// A minimal frei0r host for the tests: loads a built module through dlopen, as
// ffmpeg and MLT do, and runs instances of it on top-row-first frames.
#pragma once

#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace frei0r_test {

using Pixels = std::vector<uint32_t>;

// Owns a dlopen handle. The constructor resolves the nine entry points, throwing at the first one
// missing, and calls f0r_init, so a finished object is ready to construct instances.
class Frei0rModule {
public:
    // RTLD_NOW resolves all symbols at load, so a broken module fails here rather than mid-test.
    explicit Frei0rModule(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) throw std::runtime_error(dlerror());
        Find(init, "f0r_init");
        Find(deinit, "f0r_deinit");
        Find(getPluginInfo, "f0r_get_plugin_info");
        Find(getParamInfo, "f0r_get_param_info");
        Find(construct, "f0r_construct");
        Find(destruct, "f0r_destruct");
        Find(setParamValue, "f0r_set_param_value");
        Find(getParamValue, "f0r_get_param_value");
        Find(update, "f0r_update");
        // Any return other than 1 counts as failure.
        if (init() != 1) throw std::runtime_error("f0r_init failed: " + path);
    }
    // f0r_deinit runs before dlclose, while the module's code is still loaded.
    ~Frei0rModule() {
        deinit();
        dlclose(handle_);
    }
    // Not copyable: two copies would deinit and close the same handle twice.
    Frei0rModule(const Frei0rModule&) = delete;
    Frei0rModule& operator=(const Frei0rModule&) = delete;

    // Filled by Find in the constructor; tests call the module through these pointers directly.
    decltype(&f0r_init) init;
    decltype(&f0r_deinit) deinit;
    decltype(&f0r_get_plugin_info) getPluginInfo;
    decltype(&f0r_get_param_info) getParamInfo;
    decltype(&f0r_construct) construct;
    decltype(&f0r_destruct) destruct;
    decltype(&f0r_set_param_value) setParamValue;
    decltype(&f0r_get_param_value) getParamValue;
    decltype(&f0r_update) update;

private:
    template <class Function>
    void Find(Function& function, const char* name) {
        // dlsym returns void*, which is cast to the exact pointer type of each frei0r prototype.
        function = reinterpret_cast<Function>(dlsym(handle_, name));
        if (function == nullptr) throw std::runtime_error(std::string("missing ") + name);
    }
    void* handle_;
};

/// One instance, destroyed with the object.
class Frei0rInstance {
public:
    // Keeps only a reference, so the module must outlive the instance; a null instance from
    // f0r_construct throws.
    Frei0rInstance(const Frei0rModule& module, int width, int height)
        : module_(module), width_(width), height_(height), instance_(module.construct(width, height)) {
        if (instance_ == nullptr) throw std::runtime_error("f0r_construct failed");
    }
    ~Frei0rInstance() { module_.destruct(instance_); }
    Frei0rInstance(const Frei0rInstance&) = delete;
    Frei0rInstance& operator=(const Frei0rInstance&) = delete;

    void SetString(int index, const std::string& text) {
        const char* value = text.c_str();
        // frei0r string parameters are passed as a pointer to a char pointer, hence &value.
        module_.setParamValue(instance_, &value, index);
    }
    std::string GetString(int index) {
        const char* value = nullptr;
        module_.getParamValue(instance_, &value, index);
        // A null answer becomes "(null)" so tests can compare it as a string.
        return value != nullptr ? value : "(null)";
    }
    /// A value as the host hands it over (a char** for a string).
    void SetRaw(int index, void* value) { module_.setParamValue(instance_, value, index); }
    // The caller supplies storage of the parameter's type.
    void GetRaw(int index, void* value) { module_.getParamValue(instance_, value, index); }
    void SetDouble(int index, double value) { module_.setParamValue(instance_, &value, index); }
    double GetDouble(int index) {
        // Starts at -1, so a value the module never writes shows as -1.
        double value = -1;
        module_.getParamValue(instance_, &value, index);
        return value;
    }
    void SetColour(int index, f0r_param_color_t value) { module_.setParamValue(instance_, &value, index); }
    f0r_param_color_t GetColour(int index) {
        // Components start at -1 so an unwritten colour shows.
        f0r_param_color_t value{-1, -1, -1};
        module_.getParamValue(instance_, &value, index);
        return value;
    }
    Pixels Update(double time, const Pixels& input) {
        // The output starts filled with a fixed value, so pixels the module leaves unwritten stand
        // out in comparisons.
        Pixels output(input.size(), 0xDEADBEEFu);
        module_.update(instance_, time, input.data(), output.data());
        return output;
    }

private:
    // A reference to a module the caller keeps alive.
    const Frei0rModule& module_;
    int width_;
    int height_;
    f0r_instance_t instance_;
};

}  // namespace frei0r_test
