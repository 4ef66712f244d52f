// Entry point: read the command line, find the program's files, start up, run frames
// until the window is closed or a quit signal comes, shut down (saving; status 1, with one
// line on stderr, when something could not be saved). A lost display ends the process
// inside the kit instead, with status 1, after the frame loop's handler saved.
// --export-history writes the history out and ends without a window; --help and
// --version print and end before anything else.
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/FilePlaces.h"
#include "app/FrameLoop.h"
#include "app/InterfaceLanguage.h"
#include "core/HistoryCsv.h"

// The installation's data folder seen from the installed program's folder; the build sets it
// from the install folders it was configured with.
#ifndef VELKARO_INSTALLED_DATA
#define VELKARO_INSTALLED_DATA "../share/velkaro"
#endif

namespace {

std::filesystem::path passwdHome() {
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? std::filesystem::path(entry->pw_dir) : std::filesystem::path();
}

}  // namespace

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
    const std::filesystem::path exeDir = executableDir();
    const std::filesystem::path installDir =
        exeDir.empty() ? exeDir : (exeDir / VELKARO_INSTALLED_DATA).lexically_normal();
    const std::optional<DataFolder> data = findDataFolder(workingDir, exeDir, error, installDir);
    if (!data) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Found in the working folder: keep paths relative, as the user sees them there.
    std::error_code same;
    const bool inWorkingDir =
        !workingDir.empty() && std::filesystem::equivalent(data->base, workingDir, same);
    const std::filesystem::path base = inWorkingDir ? std::filesystem::path() : data->base;

    // Installed, the user's files go to the user's own folders; else config/ beside the rest.
    KeptFiles kept = KeptFiles::under(base);
    if (data->installed) {
        const std::optional<UserFolders> folders =
            userFolders([](const char* name) { return std::getenv(name); }, passwdHome(), error);
        if (!folders) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::vector<std::string> problems;
        kept = installedFiles(*folders, problems);
        for (const std::string& line : problems) std::fprintf(stderr, "%s\n", line.c_str());
    }

    if (command.options.exportHistory) {
        const ErrorOr<CsvExport> exported =
            exportHistoryCsv(kept.history.string(), *command.options.exportHistory);
        if (exported.isError()) {
            std::fprintf(stderr, "velkaro: %s\n", exported.error().message.c_str());
            return 1;
        }
        if (!exported.value().note.empty())
            std::fprintf(stderr, "velkaro: %s\n", exported.value().note.c_str());
        return 0;
    }

    const auto seed = command.options.seed.value_or(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    // Read once, here: the language is chosen from them before the App lays out its texts.
    PreferencesFile preferences(kept.preferences.string());
    startInterfaceLanguage(preferences.values());
    FrameLoop loop;
    if (!loop.startUp(base, kept, std::move(preferences), seed)) {
        std::fprintf(stderr, "velkaro: %s\n", kit::lastError().c_str());
        return 1;
    }
    while (loop.runFrame()) {
    }
    // Changes that could not be saved are lost: the user is told, and so is a calling script.
    return reportUnsaved(loop.shutDown());
}
