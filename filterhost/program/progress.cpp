#include "filterhost/program/progress.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "filterhost/frames/frame_io.h"

#include "filterhost/system/files.h"
#include "plugin_host/system/file_names.h"

namespace filterhost {
namespace {

constexpr double kLineInterval = 0.2;   // seconds between redraws of the line
constexpr double kBlockInterval = 0.5;  // seconds between report blocks

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr size_t kClearedWidth = 60;  // the line is padded to this many columns (or the terminal's)

bool EstimateReady(long long done, double elapsedSeconds) {
    return done >= kFramesBeforeEstimate && elapsedSeconds >= kSecondsBeforeEstimate;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string ProgressLineText(long long done, long long total, double elapsedSeconds, int columns) {
    const double fps = elapsedSeconds > 0 ? done / elapsedSeconds : 0;
    std::string count = std::to_string(done);
    if (total > 0) count.append("/").append(std::to_string(total));
    const std::string frames = "frame " + count;
    const std::string rate = Format("%.1f fps", fps);
    std::string left;
    if (total > 0 && fps > 0 && EstimateReady(done, elapsedSeconds)) {
        const double seconds = (total - done) / fps;
        left = Format("%.0f s left", seconds > 0 ? seconds : 0);
    }
    // The last column stays empty: writing into it makes some terminals wrap at once.
    const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
    // From the fullest line to the barest: the count matters most, then the time left.
    std::vector<std::string> choices;
    if (!left.empty()) choices.push_back(frames + "  " + rate + "  " + left);
    if (!left.empty()) choices.push_back(frames + "  " + left);
    choices.push_back(frames + "  " + rate);
    choices.push_back(frames);
    choices.push_back(count);
    std::string text = choices.back().substr(0, room);
    for (const std::string& choice : choices)
        if (choice.size() <= room) {
            text = choice;
            break;
        }
    const size_t cleared = std::min(room, kClearedWidth);
    if (text.size() < cleared) text.append(cleared - text.size(), ' ');
    return text;
}

Progress::Progress(long long total, bool quiet, const std::string& reportFile)
    : total_(total), line_(!quiet && StderrIsTerminal()), summary_(!quiet), reportFile_(reportFile) {
    if (!reportFile.empty()) {
        report_ = plugin_host::OpenNamedFile(reportFile, "wb");  // LF lines on Windows too
        if (report_ == nullptr) throw FrameIoError(reportFile + ": cannot create the progress file (" + std::strerror(errno) + ")");
    }
    start_ = lastLine_ = lastBlock_ = Clock::now();
}

Progress::~Progress() {
    if (lineShown_) std::fputs("\n", stderr);  // an interrupted run keeps its last line
    if (report_) std::fclose(report_);
}

double Progress::Elapsed() const { return Seconds(Clock::now() - start_); }

void Progress::FrameDone() {
    ++done_;
    const Clock::time_point now = Clock::now();
    if (line_ && Seconds(now - lastLine_) >= kLineInterval) {
        lastLine_ = now;
        DrawLine();
    }
    if (report_ && Seconds(now - lastBlock_) >= kBlockInterval) {
        lastBlock_ = now;
        WriteBlock(false);
    }
}

void Progress::DrawLine() {
    // The width is asked each time: the terminal may have been resized since.
    std::fprintf(stderr, "\r%s", ProgressLineText(done_, total_, Elapsed(), StderrColumns()).c_str());
    std::fflush(stderr);
    lineShown_ = true;
}

void Progress::WriteBlock(bool end) {
    const double elapsed = Elapsed();
    const double fps = elapsed > 0 ? done_ / elapsed : 0;
    std::fprintf(report_, "frame=%lld\n", done_);
    if (total_ >= 0) std::fprintf(report_, "total_frames=%lld\n", total_);
    else std::fputs("total_frames=N/A\n", report_);
    std::fprintf(report_, "fps=%.2f\nelapsed_seconds=%.3f\n", fps, elapsed);
    if (total_ >= 0 && fps > 0 && (end || EstimateReady(done_, elapsed)))
        std::fprintf(report_, "remaining_seconds=%.1f\n", (total_ - done_) / fps);
    else std::fputs("remaining_seconds=N/A\n", report_);
    std::fprintf(report_, "progress=%s\n", end ? "end" : "continue");
    if (std::fflush(report_) != 0 && reportError_ == 0) reportError_ = errno ? errno : EIO;
}

void Progress::Finish() {
    if (lineShown_) {
        DrawLine();
        std::fputs("\n", stderr);
        lineShown_ = false;
    }
    const double elapsed = Elapsed();
    if (summary_)
        std::fprintf(stderr, "filterhost: %lld frame%s in %.2f s (%.1f fps)\n", done_, done_ == 1 ? "" : "s", elapsed,
                     elapsed > 0 ? done_ / elapsed : 0.0);
    if (report_) {
        WriteBlock(true);
        // The last block is what a reader waits for: a full disk must not pass for the end.
        std::FILE* report = report_;
        report_ = nullptr;
        errno = 0;
        if (std::fclose(report) != 0 && reportError_ == 0) reportError_ = errno ? errno : EIO;
        if (reportError_ != 0)
            throw FrameIoError(reportFile_ + ": cannot write the progress file (" + std::strerror(reportError_) + ")");
    }
}

}  // namespace filterhost
