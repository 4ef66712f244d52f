// Options: --seed N, --export-history FILE, --help, --version.
#include "app/CommandLine.h"

#include <charconv>
#include <limits>

namespace {

// A whole number from 0 to 2^32 - 1, in decimal digits only: no sign, no spaces.
std::optional<std::uint32_t> parseSeed(const std::string& text) {
    // The digit check turns away a sign, spaces and an empty string before from_chars, which would
    // otherwise accept a leading minus.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A digit run too long for 64 bits sets ec to result_out_of_range; "4294967296" parses but is
    // over the 32-bit limit, so both give nullopt.
    if (ec != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The build names the version (the CMake project's); a build without it still says something.
#ifndef VELKARO_VERSION
#define VELKARO_VERSION "unknown"
#endif

ParsedCommandLine failure(std::string message, int status) {
    ParsedCommandLine parsed;
    parsed.error = "velkaro: " + std::move(message);
    parsed.exitStatus = status;
    // Only status 2 (an option not known, or one missing its value) asks for the usage line after
    // the message.
    parsed.showUsage = status == 2;
    return parsed;
}

bool takesValue(const std::string& name) { return name == "--seed" || name == "--export-history"; }
bool isSwitch(const std::string& name) { return name == "--help" || name == "--version"; }

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only an argument starting with "--" is split at its first '=': "--seed=7" gives name
        // "--seed" and value "7", and "--export-history=" gives an empty value.
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (isSwitch(name)) {
            // "--help=x" is refused with status 2, and the switch itself ends the reading at once.
            if (value) return failure(name + " takes no value", 2);
            (name == "--help" ? parsed.options.help : parsed.options.version) = true;
            return parsed;
        }
        if (!takesValue(name)) return failure("unknown option '" + args[i] + "'", 2);
        if (!value) {
            if (i + 1 >= args.size()) return failure(name + " needs a value", 2);
            // The next argument is taken as the value whatever it looks like: "--seed --help"
            // tries to read "--help" as a seed and fails with status 1.
            value = args[++i];
        }
        if (name == "--seed") {
            parsed.options.seed = parseSeed(*value);
            if (!parsed.options.seed)
                return failure("--seed needs a whole number from 0 to 4294967295, not '" + *value + "'", 1);
        } else {
            // An empty name can come only from the "=" form or an empty argument, and is refused
            // with status 1.
            if (value->empty()) return failure("--export-history needs a file name", 1);
            parsed.options.exportHistory = *value;
        }
    }
    return parsed;
}

std::string usageLine() { return "usage: velkaro [--seed N] [--export-history FILE.csv] [--help] [--version]"; }

std::string helpText() {
    return usageLine() +
           "\n"
           "  --seed N                   the same random texts on every run (N from 0 to 4294967295)\n"
           "  --export-history FILE.csv  write the practice history to FILE.csv and end\n"
           "  --help                     print this and end\n"
           "  --version                  print the version and end\n";
}

std::string versionLine() { return std::string("velkaro ") + VELKARO_VERSION; }
