// Finding the program's files (pictures, tone samples, settings) when it is started from
// a folder other than its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// resource/ (pictures) and sound/ (tone samples) live under base; so does config/
// (settings and history), unless the program runs installed.
struct DataFolder {
    std::filesystem::path base;
    // Found in the installation's data folder: the program runs installed, and keeps the
    // user's files in the user's own folders (FilePlaces.h), not under base.
    bool installed = false;
};

// Where the program's files are: the first of `workingDir`, then `exeDir`, then
// `installDir` (the installation's data folder, as seen from the installed program), that
// holds both resource/ with at least one .png and sound/ with at least one .wav. An empty
// path is not looked in. On failure, nullopt, and `error` holds one line (no newline)
// naming what is missing in each place looked.
std::optional<DataFolder> findDataFolder(const std::filesystem::path& workingDir,
                                         const std::filesystem::path& exeDir, std::string& error,
                                         const std::filesystem::path& installDir = {});

// The folder of the running executable (from /proc/self/exe), empty if unknown.
std::filesystem::path executableDir();
