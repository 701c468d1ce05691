#include "cli/ConsoleHost.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace kestrov {

ConsoleHost::ConsoleHost(std::vector<PlannedJob> jobs, bool overwrite, Display display, std::FILE* out)
    : jobs_(std::move(jobs)), overwrite_(overwrite), display_(display), out_(out) {}

std::string ConsoleHost::RowSourcePath(int row) {
    return row >= 0 && row < RowCount() ? jobs_[static_cast<std::size_t>(row)].source : std::string();
}

std::string ConsoleHost::DestinationFor(const std::string& sourcePath) {
    for (const PlannedJob& job : jobs_)
        if (job.source == sourcePath) return job.destination;
    return {};
}

std::string ConsoleHost::RowDestination(int row) {
    return row >= 0 && row < RowCount() ? jobs_[static_cast<std::size_t>(row)].destination : std::string();
}

void ConsoleHost::RowFinished(int row, bool converted) {
    if (!converted) return;
    ++converted_;
    if (display_ != Display::Lines) return;
    std::fprintf(out_, "Converted %d of %d: '%s'\n", converted_, RowCount(), RowDestination(row).c_str());
    std::fflush(out_);
}

void ConsoleHost::SetTitle(const std::string& title) {
    // "XRQ 42% Converted": the run's title, shown without its prefix.
    title_ = title.rfind("XRQ ", 0) == 0 ? title.substr(4) : title;
    Redraw();
}

void ConsoleHost::SetConvertedCaption(const std::string& caption) {
    convertedCaption_ = caption;
    Redraw();
}

void ConsoleHost::SetWritingCaption(const std::string& caption) {
    writing_ = caption;
    Redraw();
}

void ConsoleHost::SetTimeRemainingCaption(const std::string& caption) {
    timeRemaining_ = caption;
    Redraw();
}

void ConsoleHost::SetRunningCount(int count) {
    running_ = count;
    Redraw();
}

void ConsoleHost::Redraw() {
    if (display_ != Display::Terminal) return;
    std::string line = title_ + "  " + convertedCaption_;
    if (running_ > 0) line += "  " + std::to_string(running_) + " running";
    if (!timeRemaining_.empty()) line += "  " + timeRemaining_;
    if (!writing_.empty()) line += "  " + writing_;
    // One line that updates in place: never wider than the terminal, or it would wrap.
    winsize size{};
    if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col)
        line.resize(size.ws_col - 1u);
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
}

void ConsoleHost::EndDisplay() {
    if (display_ == Display::Terminal) {
        std::fputs("\n", out_);
        std::fflush(out_);
    }
}

}  // namespace kestrov
