// Loading a module (a plug-in) and finding its entry points: dlopen on POSIX
// (posix/dynamic_library.cpp), LoadLibrary on Windows (win/dynamic_library.cpp).
#pragma once

#include <string>

namespace plugin_host {

/// The loaded module, or nullptr with the reason in `*error`.
void* OpenLibrary(const std::string& path, std::string* error);
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);
/// The file extension of this build's plug-ins, with its dot.
extern const char* const kPluginSuffix;

}  // namespace plugin_host
