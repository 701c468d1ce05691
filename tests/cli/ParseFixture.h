// The command-line parser as the tests call it.
#pragma once

#include <string>
#include <vector>

#include "cli/Options.h"

namespace kestrov::test {

// Parses args as the words after the program's name.
inline bool Parse(std::vector<std::string> args, CliOptions& options, std::string& error) {
    args.insert(args.begin(), "kestrov-convert");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

}  // namespace kestrov::test
