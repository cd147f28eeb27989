/*
 * Answers --configure on a build without dialogs: it ignores its arguments, points the user to the
 * Windows build on stderr and returns exit status 2.
 */
#include <cstdio>

#include "filterhost/program/configure_command.h"

namespace filterhost {

int ConfigureChain(const CommandLine&, const std::vector<plugin_host::FilterRequest>&, std::vector<FilterArgument>&) {
    std::fputs("filterhost: --configure opens the filters' dialogs, which live in the Windows build: run "
               "filterhost.exe with the same arguments (under wine on Linux: wine filterhost.exe ...)\n",
               stderr);
    return 2;
}

}  // namespace filterhost
