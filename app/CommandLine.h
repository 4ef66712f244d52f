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
};

struct ParsedCommandLine {
    CommandLine options;
    // Empty when the line was understood; else one line for standard error, and the exit
    // status to end with: 2 for an option we do not know or one missing its value, 1 for
    // a value we cannot use.
    std::string error;
    int exitStatus = 0;
};

// The arguments after the program's name. "--seed N" and "--seed=N" are the same; an
// option given twice takes its last value.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);
