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

FilterSession* SessionOf(f0r_instance_t instance) { return static_cast<FilterSession*>(instance); }

void ReportFailure(const char* where, const std::exception& error) {
    std::fprintf(stderr, "%s: %s: %s\n", kModule.name, where, error.what());
}

}  // namespace

// Built with hidden visibility like everything else; exports.map then keeps only these.
#pragma GCC visibility push(default)
extern "C" {

int f0r_init() {
    try {
        frei0r_module::LinkedFilter();
        return 1;
    } catch (const std::exception& error) {
        ReportFailure("init", error);
        return 0;
    }
}

void f0r_deinit() {}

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

void f0r_get_param_info(f0r_param_info_t* info, int index) {
    const frei0r_module::ParameterEntry entry = frei0r_module::ParameterAt(kModule, index);
    info->name = entry.name;
    info->type = entry.type;
    info->explanation = entry.explanation;
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    constexpr unsigned kLargest = frei0r_module::kLargestFrameSide;
    if (width == 0 || height == 0 || width > kLargest || height > kLargest) return nullptr;
    try {
        return new FilterSession(kModule, static_cast<int>(width), static_cast<int>(height));
    } catch (const std::exception& error) {
        ReportFailure("construct", error);
        return nullptr;
    }
}

void f0r_destruct(f0r_instance_t instance) { delete SessionOf(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) return;
    try {
        SessionOf(instance)->SetParameter(index, param);
    } catch (const std::exception& error) {
        ReportFailure("parameter", error);
    }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) return;
    try {
        SessionOf(instance)->GetParameter(index, param);
    } catch (const std::exception& error) {
        ReportFailure("parameter", error);
    }
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    if (instance == nullptr || inframe == nullptr || outframe == nullptr) return;
    try {
        SessionOf(instance)->Update(time, inframe, outframe);
    } catch (const std::exception& error) {
        ReportFailure("update", error);
    }
}

}  // extern "C"
#pragma GCC visibility pop
