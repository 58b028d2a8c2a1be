// The long options every public command answers: --help (what the program does and how to
// start it, on standard output) and --version.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// "<program> <version>", the line --version prints.
std::string versionLine();

// The usage line of a program that takes no arguments.
inline constexpr const char* noArguments = "[--help | --version]";

// Nothing when `arguments` are none (the program starts); otherwise the status to end with
// after answering --help or --version (0) or refusing anything else with the usage line on
// standard error (2). --help prints "Usage: <program> <usage>" and then `help`, in which "%s"
// stands for the program's name.
std::optional<int> answerArguments(const std::vector<std::string>& arguments,
                                   const std::string& usage, const std::string& help);

}  // namespace platform
