// Entry point: find the program's files, start up, run frames until the window is
// closed or a quit signal comes, shut down (saving). A lost display ends the process
// inside the kit instead, with status 1, after the frame loop's handler saved.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/DataFolder.h"
#include "app/FrameLoop.h"

int main() {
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

    const auto seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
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
