// Helpers of the tests that run kestrov-convert and the reference tools.
#pragma once

#include <fcntl.h>
#include <spawn.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Shell.h"

extern char** environ;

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

// The program words[0] with words after it in the background, no input,
// its standard error into outputFile; -1 when it could not start.
inline pid_t Spawn(std::vector<std::string> words, const std::string& outputFile) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace kestrov::test

namespace kestrov::test::merged {

// A shell command's standard output with its standard error merged in.
inline ShellResult Shell(const std::string& command) {
    return RunShell(command + " 2>&1");
}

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
