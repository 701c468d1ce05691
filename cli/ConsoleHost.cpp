#include "cli/ConsoleHost.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace kestrov {

ConsoleHost::ConsoleHost(std::vector<std::string> sources, DestinationRule rule, Display display, std::FILE* out)
    : sources_(std::move(sources)), rule_(std::move(rule)), display_(display), out_(out) {}

std::string ConsoleHost::RowSourcePath(int row) {
    return row >= 0 && row < RowCount() ? sources_[static_cast<std::size_t>(row)] : std::string();
}

void ConsoleHost::SetTitle(const std::string& title) {
    // "XRQ 42% Converted": the run's title, shown without its prefix.
    title_ = title.rfind("XRQ ", 0) == 0 ? title.substr(4) : title;
    Redraw();
}

void ConsoleHost::SetConvertedCaption(const std::string& caption) {
    converted_ = caption;
    // A new fetch means the row before it is done.
    if (display_ == Display::Lines && currentRow_ >= 0 && currentRow_ != lastReportedRow_) {
        std::fprintf(out_, "%s: '%s'\n", caption.c_str(), writingDestination_.c_str());
        std::fflush(out_);
        lastReportedRow_ = currentRow_;
    }
    Redraw();
}

void ConsoleHost::SetWritingCaption(const std::string& caption) {
    writing_ = caption;
    const std::size_t open = caption.find('\'');
    writingDestination_ = open == std::string::npos ? caption : caption.substr(open + 1, caption.size() - open - 2);
    Redraw();
}

void ConsoleHost::SetTimeRemainingCaption(const std::string& caption) {
    timeRemaining_ = caption;
    Redraw();
}

void ConsoleHost::Redraw() {
    if (display_ != Display::Terminal) return;
    std::string line = title_ + "  " + converted_;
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
