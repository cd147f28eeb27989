/*
 * Finds the running executable's folder by cutting its path at the last slash, giving "." when the
 * path cannot be read.
 */
#include "runner/program_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace runner {

std::string ProgramFolder() {
    std::string path(4096, '\0');
#if defined(_WIN32)
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
#else
    // readlink writes no terminator, so the string is cut to the length it reports, and -1 leaves
    // it empty.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
#endif
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace runner
