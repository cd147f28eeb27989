// Progress of a run: a line on stderr redrawn with \r (only when stderr is a
// terminal), a summary line at the end, and key=value blocks for programs (--progress FILE).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace filterhost {

/// Frames and seconds before the line (and the report's remaining_seconds) say how long is left: the first frames carry the
/// start's costs (programs starting, filters set up), and an estimate made from them is far off.
constexpr long long kFramesBeforeEstimate = 10;
constexpr double kSecondsBeforeEstimate = 2.0;

/// The progress line after `done` of `total` frames (-1: not known) in `elapsedSeconds`, made
/// to fit `columns` terminal columns without wrapping (a wrapped line is redrawn below itself
/// at every update): the parts that matter least are left out first, then the text is cut.
/// Padded with spaces to clear a longer line drawn before it.
std::string ProgressLineText(long long done, long long total, double elapsedSeconds, int columns);

class Progress {
public:
    /// `total` frames expected, -1 when not known. `quiet` turns off the line and the
    /// summary; `reportFile` ("" for none) gets the blocks. Throws FrameIoError when
    /// the report file cannot be created.
    Progress(long long total, bool quiet, const std::string& reportFile);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /// One more frame is written.
    void FrameDone();
    /// The run is complete: the summary line and the last block ("progress=end").
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    double Elapsed() const;
    void DrawLine();
    void WriteBlock(bool end);

    long long total_, done_ = 0;
    bool line_, summary_, lineShown_ = false;
    std::string reportFile_;  // named when writing it fails
    int reportError_ = 0;     // errno of the first failed write to it
    std::FILE* report_ = nullptr;
    Clock::time_point start_, lastLine_, lastBlock_;
};

}  // namespace filterhost
