#include "filterhost/system/program_folder.h"

#include <windows.h>

namespace filterhost {

std::string ProgramFolder() {
    std::string path(4096, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace filterhost
