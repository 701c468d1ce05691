// Helpers of the tests that run kestrov-convert and the reference tools.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Shell.h"

namespace kestrov::test {

// Whether AddressSanitizer is built in: its shadow memory needs more address
// space than a memory limit on kestrov-convert allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace kestrov::test

namespace kestrov::test::merged {

// A shell command's standard output with its standard error merged in.
inline ShellResult Shell(const std::string& command) { return RunShell(command + " 2>&1"); }

// The RMS level in dB of each channel, in FFmpeg's (the WAVE) order, as sox measures the decoded file.
inline std::vector<double> ChannelLevels(const std::string& path) {
    const auto r = Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                         " -f wav -c:a pcm_s16le - | sox -t wav - -n stats 2>&1 | grep '^RMS lev dB'");
    std::istringstream words(r.output.substr(std::min<std::size_t>(r.output.size(), 10)));
    std::vector<double> levels;
    for (double level; words >> level;) levels.push_back(level);
    if (levels.size() > 1) levels.erase(levels.begin());  // the first column is all channels together
    return levels;
}

#ifdef KESTROV_CONVERT
// kestrov-convert with arguments (quoted as the shell wants) and no input.
inline ShellResult Convert(const std::string& arguments) {
    return Shell(ShellQuote(KESTROV_CONVERT) + " " + arguments + " </dev/null");
}
#endif

}  // namespace kestrov::test::merged
