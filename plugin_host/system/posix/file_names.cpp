/*
 * Hands the UTF-8 name to fopen unchanged.
 */
#include "plugin_host/system/file_names.h"

namespace plugin_host {

std::FILE* OpenNamedFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace plugin_host
