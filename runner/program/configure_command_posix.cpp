/*
 * Stands in for the configure command outside Windows: it prints where the dialogs can be run and
 * returns 2, ignoring its arguments.
 */
#include <cstdio>

#include "runner/program/configure_command.h"

namespace runner {

int ConfigureChain(const CommandLine&, const std::vector<FilterRequest>&, std::vector<FilterArgument>&) {
    std::fputs("filterhost: --configure opens the filters' dialogs, which live in the Windows build: run "
               "filterhost.exe with the same arguments (under wine on Linux: wine filterhost.exe ...)\n",
               stderr);
    return 2;
}

}  // namespace runner
