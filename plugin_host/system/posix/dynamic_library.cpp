#include "plugin_host/system/dynamic_library.h"

#include <dlfcn.h>

namespace plugin_host {

const char* const kPluginSuffix = ".so";

void* OpenLibrary(const std::string& path, std::string* error) {
    // A bare name would make dlopen search the system paths instead of the file.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) *error = dlerror();
    return handle;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

}  // namespace plugin_host
