/*
 * Wraps the Windows loader: a module is loaded by its UTF-16 name, symbols come from
 * GetProcAddress, and a failed load reports the numeric Windows error.
 */
#include "plugin_host/system/dynamic_library.h"

#include <windows.h>

#include "plugin_host/system/win/utf16.h"

namespace plugin_host {

const char* const kPluginSuffix = ".vdf";

void* OpenLibrary(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryW(Utf16(path).c_str());
    // GetLastError is read immediately, before any other call can overwrite it.
    if (module == nullptr) *error = "cannot load (Windows error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace plugin_host
