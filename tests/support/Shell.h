// Running the reference tools (ffmpeg, ffprobe, sox, lame, mpg123) from tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kestrov::test {

struct ShellResult {
    int status = -1;  // the exit status; -1 when the command could not run or was killed
    std::string output;
};

// Standard output of a shell command (redirect standard error in the command as wanted).
inline ShellResult RunShell(const std::string& command) {
    ShellResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A text as one shell word, whatever it holds.
inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace kestrov::test
