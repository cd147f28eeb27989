// The frei0r functions, the only symbols a module exports. Each catches everything:
// no exception reaches the host.
#include "frei0r/frei0r_api.h"

#include <cstdio>
#include <exception>

#include "frei0r/filter_session.h"
#include "frei0r/linked_filter.h"
#include "frei0r/module.h"
#include "frei0r/parameter_list.h"

using frei0r_module::FilterSession;
using frei0r_module::kModule;

namespace {

// Every handle that f0r_construct returns is a FilterSession made with new, so the handle is
// turned back into one by a plain cast.
FilterSession* SessionOf(f0r_instance_t instance) { return static_cast<FilterSession*>(instance); }

// Runs `body` and returns what it returns; any exception becomes one line on stderr and
// `failed` is returned instead.
template <typename Result, typename Body>
Result Guarded(const char* where, Result failed, Body body) noexcept {
    try {
        return body();
    } catch (const std::exception& error) {
        // The module name and the entry point's name go before the exception text, so a host's log
        // shows which module and which call failed.
        std::fprintf(stderr, "%s: %s: %s\n", kModule.name, where, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: %s: unknown failure\n", kModule.name, where);
    }
    // This is reached only after one of the catches; a normal return leaves from inside the try.
    return failed;
}

}  // namespace

// Built with hidden visibility like everything else; exports.map then keeps only these.
#pragma GCC visibility push(default)
extern "C" {

// Registering the linked filter here means a plug-in that registers nothing makes init return 0,
// the frei0r failure value. Otherwise every construct would fail later.
int f0r_init() {
    return Guarded("init", 0, [] {
        frei0r_module::LinkedFilter();
        return 1;
    });
}

// The registered descriptor lives in function-local statics for the life of the process, so there
// is nothing to release here.
void f0r_deinit() {}

// This is not guarded: it only copies constants, and num_params comes from ParameterCount, the
// same layout that ParameterAt walks.
void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    info->name = kModule.name;
    info->author = "The filter developers";
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_BGRA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->minor_version = 0;
    info->num_params = frei0r_module::ParameterCount(kModule);
    info->explanation = kModule.explanation;
}

// An index outside the list gives ParameterAt's None entry, which has a null name, a null
// explanation and type 0. These are copied as they are.
void f0r_get_param_info(f0r_param_info_t* info, int index) {
    const frei0r_module::ParameterEntry entry = frei0r_module::ParameterAt(kModule, index);
    info->name = entry.name;
    info->type = entry.type;
    info->explanation = entry.explanation;
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    constexpr unsigned kLargest = frei0r_module::kLargestFrameSide;
    // The size is refused before any allocation. The upper bound also keeps both values within int
    // for the casts below.
    if (width == 0 || height == 0 || width > kLargest || height > kLargest) return nullptr;
    // If the FilterSession constructor throws because the filter cannot be set up, the host gets a
    // null instance and one line on stderr.
    return Guarded("construct", f0r_instance_t{nullptr}, [&]() -> f0r_instance_t {
        return new FilterSession(kModule, static_cast<int>(width), static_cast<int>(height));
    });
}

void f0r_destruct(f0r_instance_t instance) {
    // Guarded needs a result type, so the lambda returns a dummy 0. Deleting a null handle does
    // nothing.
    Guarded("destruct", 0, [&] {
        delete SessionOf(instance);
        return 0;
    });
}

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) return;
    // The index is checked inside the session by ParameterAt. An unknown index has kind None and
    // is ignored.
    Guarded("parameter", 0, [&] {
        SessionOf(instance)->SetParameter(index, param);
        return 0;
    });
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) return;
    Guarded("parameter", 0, [&] {
        // String values are left pointing into strings the session owns. They stay valid only
        // until the next call.
        SessionOf(instance)->GetParameter(index, param);
        return 0;
    });
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    if (instance == nullptr || inframe == nullptr || outframe == nullptr) return;
    // Update catches std::exception itself and copies the input to the output. Guarded only sees
    // what escapes that.
    Guarded("update", 0, [&] {
        SessionOf(instance)->Update(time, inframe, outframe);
        return 0;
    });
}

}  // extern "C"
#pragma GCC visibility pop
