// Options: --seed N, --export-history FILE.
#include "app/CommandLine.h"

#include <charconv>
#include <limits>

namespace {

// A whole number from 0 to 2^32 - 1, in decimal digits only: no sign, no spaces.
std::optional<std::uint32_t> parseSeed(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

ParsedCommandLine failure(std::string message, int status) {
    ParsedCommandLine parsed;
    parsed.error = "velkaro: " + std::move(message);
    parsed.exitStatus = status;
    return parsed;
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name != "--seed" && name != "--export-history")
            return failure("unknown option '" + args[i] + "'", 2);
        if (!value) {
            if (i + 1 >= args.size()) return failure(name + " needs a value", 2);
            value = args[++i];
        }
        if (name == "--seed") {
            parsed.options.seed = parseSeed(*value);
            if (!parsed.options.seed)
                return failure("--seed needs a whole number from 0 to 4294967295, not '" + *value + "'", 1);
        } else {
            if (value->empty()) return failure("--export-history needs a file name", 1);
            parsed.options.exportHistory = *value;
        }
    }
    return parsed;
}
