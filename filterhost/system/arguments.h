// The program's arguments as UTF-8 (posix/arguments.cpp, win/arguments.cpp): Windows' argv is in
// the ANSI code page, where a name outside it (Cyrillic, CJK) arrives as "??".
#pragma once

#include <string>
#include <vector>

namespace filterhost {

/// The arguments after the program's name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace filterhost
