#pragma once
#include <string>

namespace filterhost {
/// The folder that holds the running program (plug-ins live in its plugins/ subfolder).
std::string ProgramFolder();
}  // namespace filterhost
