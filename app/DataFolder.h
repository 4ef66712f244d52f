// Finding the program's files (pictures, tone samples, settings) when it is started from
// a folder other than its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// resource/ (pictures), sound/ (tone samples) and config/ (settings) live under base.
struct DataFolder {
    std::filesystem::path base;
};

// Where the program's files are: the first of `workingDir`, then `exeDir`, that holds both
// resource/ with at least one .png and sound/ with at least one .wav. An empty path is not
// looked in. On failure, nullopt, and `error` holds one line (no newline) naming what is
// missing in each place looked.
std::optional<DataFolder> findDataFolder(const std::filesystem::path& workingDir,
                                         const std::filesystem::path& exeDir, std::string& error);

// The folder of the running executable (from /proc/self/exe), empty if unknown.
std::filesystem::path executableDir();
