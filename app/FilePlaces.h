// Where the program keeps the user's files: settings, preferences and history. Run from a
// folder of its own (the build folder, a copied folder), they sit in that folder's config/;
// installed, they go to the user's XDG folders, and files an older installation kept in
// the data folder's config/ are moved there on the first start.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct KeptFiles {
    std::filesystem::path settings;     // config.dat
    std::filesystem::path preferences;  // preferences.ini
    std::filesystem::path history;      // history.db

    // config/config.dat, config/preferences.ini and config/history.db under base ("" = the
    // working folder, the paths staying relative).
    static KeptFiles under(const std::filesystem::path& base);
    bool operator==(const KeptFiles&) const = default;
};

// The user's folders for Velkaro: $XDG_CONFIG_HOME/velkaro (settings, preferences) and
// $XDG_DATA_HOME/velkaro (history).
struct UserFolders {
    std::filesystem::path config;
    std::filesystem::path data;
};

// From the environment (`env` returns a variable's value or nullptr): XDG_CONFIG_HOME and
// XDG_DATA_HOME when set to an absolute path, else ~/.config and ~/.local/share, ~ being
// HOME when absolute, else `passwdHome`. Nullopt with one line in `error` when there is no
// home to go by.
std::optional<UserFolders> userFolders(const std::function<const char*(const char*)>& env,
                                       const std::filesystem::path& passwdHome, std::string& error);

// Moves one file to a place that has none; false with the reason in `why` when it did not
// move (the file is then where it was). Across file systems it is copied, the copy put in
// place, and only then the original removed.
using MoveFile = std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to,
                                    std::string& why)>;
bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why);

// The installed program's files, in `folders` (made when missing). Files the old launcher
// kept in <data>/config/ are moved to their new places when those have none (history.db
// together with its -wal); a file already in the new place is used and the old one left
// alone. A file that could not be moved stays in use where it is, with one line in
// `problems`. Nothing is overwritten or deleted.
KeptFiles installedFiles(const UserFolders& folders, std::vector<std::string>& problems,
                         const MoveFile& move = moveFile);
