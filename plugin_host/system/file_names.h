// File names are UTF-8 text everywhere in the host. POSIX takes them as they are; Windows gets
// them as UTF-16 (posix/file_names.cpp, win/file_names.cpp), so that a name outside the ANSI code
// page (Cyrillic, CJK) opens as any other does.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace plugin_host {

/// fopen for a UTF-8 name: the one way the host opens a file by name as a stream.
std::FILE* OpenNamedFile(const std::string& path, const char* mode);

/// Whether the file of a UTF-8 name exists and can be read (opened and closed again).
inline bool NamedFileOpens(const std::string& path) {
    std::FILE* file = OpenNamedFile(path, "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

/// The std::filesystem path of a UTF-8 name (a narrow std::string would be taken in the ANSI code
/// page on Windows), and a path's name back as UTF-8.
inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}
inline std::string NameOf(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

}  // namespace plugin_host
