/*
 * On POSIX the arguments are copied unchanged, without conversion.
 */
#include "filterhost/system/arguments.h"

namespace filterhost {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace filterhost
