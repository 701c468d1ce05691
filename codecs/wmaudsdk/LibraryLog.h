// FFmpeg's own lines never reach the terminal of the program that loads this
// library: what went wrong comes back as results and statuses. The level is
// the process's; a log callback the program set still sees every line.
#pragma once

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace kestrov::wma {

inline void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace kestrov::wma
