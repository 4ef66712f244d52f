// What the program is asked to do from its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    // Random texts from this seed: the same texts on every run and machine.
    std::optional<std::uint32_t> seed;
    // Write the history to this CSV file and end, without a window.
    std::optional<std::string> exportHistory;
    // Print the usage, or the version, to standard output and end with status 0, before
    // anything else (no window, no data files).
    bool help = false;
    bool version = false;
};

struct ParsedCommandLine {
    CommandLine options;
    // Empty when the line was understood; else one line for standard error, and the exit
    // status to end with: 2 for an option we do not know or one missing its value, 1 for
    // a value we cannot use.
    std::string error;
    int exitStatus = 0;
    // The usage line goes to standard error after the error (an option we do not know or
    // one missing its value).
    bool showUsage = false;
};

// "usage: velkaro [--seed N] ...", one line without a newline.
std::string usageLine();
// --help's text: the usage line, then one line an option; ends with a newline.
std::string helpText();
// --version's line, "velkaro 1.0", without a newline.
std::string versionLine();

// The arguments after the program's name. "--seed N" and "--seed=N" are the same; an
// option given twice takes its last value. --help and --version end the reading: what
// follows them is not looked at.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);
