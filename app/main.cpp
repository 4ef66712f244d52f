// Entry point: read the command line, find the program's files, start up, run frames
// until the window is closed or a quit signal comes, shut down (saving). A lost display
// ends the process inside the kit instead, with status 1, after the frame loop's handler
// saved. --export-history writes the history out and ends without a window; --help and
// --version print and end before anything else.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/FrameLoop.h"
#include "core/History.h"

int main(int argc, char** argv) {
    const ParsedCommandLine command = parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!command.error.empty()) {
        std::fprintf(stderr, "%s\n", command.error.c_str());
        if (command.showUsage) std::fprintf(stderr, "%s\n", usageLine().c_str());
        return command.exitStatus;
    }
    if (command.options.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (command.options.version) {
        std::printf("%s\n", versionLine().c_str());
        return 0;
    }

    std::string error;
    std::error_code ec;
    const std::filesystem::path workingDir = std::filesystem::current_path(ec);
    const std::optional<DataFolder> data = findDataFolder(workingDir, executableDir(), error);
    if (!data) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Found in the working folder: keep paths relative, as the user sees them there.
    std::error_code same;
    const bool inWorkingDir =
        !workingDir.empty() && std::filesystem::equivalent(data->base, workingDir, same);
    const std::filesystem::path base = inWorkingDir ? std::filesystem::path() : data->base;

    if (command.options.exportHistory) {
        if (!exportHistoryCsv((base / paths::historyFile).string(), *command.options.exportHistory, error)) {
            std::fprintf(stderr, "velkaro: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    const auto seed = command.options.seed.value_or(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    FrameLoop loop;
    if (!loop.startUp(base, seed)) {
        std::fprintf(stderr, "velkaro: %s\n", kit::lastError().c_str());
        return 1;
    }
    while (loop.runFrame()) {
    }
    loop.shutDown();
    return 0;
}
