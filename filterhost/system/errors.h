// The host's two kinds of failure every room reports: a bad command line (exit status 2)
// and a failure reading or writing frames, files, pipes and child processes (exit status 1).
#pragma once

#include <stdexcept>

namespace filterhost {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FrameIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace filterhost
