/*
 * Reads the /proc/self/exe link and keeps the part before its last slash.
 */
#include "filterhost/system/program_folder.h"

#include <unistd.h>

namespace filterhost {

std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    // A failed readlink returns -1: the path is then empty, has no slash, and the folder is ".".
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace filterhost
