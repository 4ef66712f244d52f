/*
 * Decides where an installed program keeps the user's settings and history. userFolders derives a
 * config and a data folder from HOME and the XDG variables. installedFiles makes those folders and
 * moves each kept file out of the older config/ under the data folder. It falls back to the old
 * path when a move fails and collects a message line for each problem. moveFile renames a file, or
 * copies it across file systems. moveHistory keeps the history database and its -wal log together.
 */
#include "app/FilePlaces.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "app/App.h"

namespace fs = std::filesystem;

namespace {

// The member pointers pick the folder in UserFolders and the path in KeptFiles, so one loop
// handles every kept file.
struct KeptFile {
    const char* name;
    fs::path UserFolders::*folder;
    fs::path KeptFiles::*field;
    bool withLog;  // SQLite's write-ahead log, history.db-wal, goes with it
};

constexpr std::array<KeptFile, 3> keptFiles{{
    {"config.dat", &UserFolders::config, &KeptFiles::settings, false},
    {"preferences.ini", &UserFolders::config, &KeptFiles::preferences, false},
    {"history.db", &UserFolders::data, &KeptFiles::history, true},
}};

// Anything by that name counts, a dangling link or a folder included: it is never replaced.
bool present(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts. An error gives a
    // not-found status and false.
    return fs::exists(fs::symlink_status(path, ec));
}

// Appends to the whole name: history.db becomes history.db-wal.
fs::path logOf(fs::path db) { return db += "-wal"; }

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// The copy reaches the disk before the original is removed.
bool flushed(const fs::path& file) {
    // Opens the copy read-only just to fsync it. Failure to open or to sync gives false, and
    // moveFile then reads errno for the reason.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

// The database, then its log; a log that will not follow takes the database back, so the
// two are never used apart. False with the reason when the database stays where it was.
bool moveHistory(const fs::path& from, const fs::path& to, const MoveFile& move, std::string& why,
                 std::vector<std::string>& problems) {
    if (!move(from, to, why)) return false;
    // Without a log, moving the database alone is complete.
    if (!present(logOf(from))) return true;
    std::string logWhy;
    if (move(logOf(from), logOf(to), logWhy)) return true;
    std::string backWhy;
    // The log would not move, so the database goes back and both stay at the old place. why then
    // names the log.
    if (move(to, from, backWhy)) {
        why = "its log " + quoted(logOf(from)) + ": " + logWhy;
        return false;
    }
    // The database cannot go back either. It is left at its new place without its log, and true
    // makes the caller use the new path while the user is told where the log is.
    problems.push_back("velkaro: moved " + quoted(from) + " to " + quoted(to) + " but not its log " +
                       quoted(logOf(from)) + " (" + logWhy + "); the last sessions are in that log: move it beside " +
                       quoted(to) + " while Velkaro is closed");
    return true;
}

}  // namespace

KeptFiles KeptFiles::under(const fs::path& base) {
    return {base / paths::settingsFile, base / paths::preferencesFile, base / paths::historyFile};
}

std::optional<UserFolders> userFolders(const std::function<const char*(const char*)>& env,
                                       const fs::path& passwdHome, std::string& error) {
    // Only absolute values count; an unset or relative variable gives an empty path.
    const auto absolute = [&](const char* name) {
        const char* value = env(name);
        return value && fs::path(value).is_absolute() ? fs::path(value) : fs::path();
    };
    fs::path home = absolute("HOME");
    // The password-database home is used only when HOME is unusable, and only if it is absolute.
    if (home.empty() && passwdHome.is_absolute()) home = passwdHome;
    fs::path config = absolute("XDG_CONFIG_HOME");
    fs::path data = absolute("XDG_DATA_HOME");
    // Fails only when a folder must be derived from a home that cannot be found. Example:
    // XDG_CONFIG_HOME=/c and XDG_DATA_HOME=/d with no HOME still give /c/velkaro and /d/velkaro.
    if ((config.empty() || data.empty()) && home.empty()) {
        error = "velkaro: cannot tell where to keep the settings and the history: no home folder "
                "(HOME is not set) and no XDG_CONFIG_HOME and XDG_DATA_HOME";
        return std::nullopt;
    }
    if (config.empty()) config = home / ".config";
    if (data.empty()) data = home / ".local" / "share";
    return UserFolders{config / "velkaro", data / "velkaro"};
}

bool moveFile(const fs::path& from, const fs::path& to, std::string& why) {
    // Checked first because rename would silently replace an existing target.
    if (present(to)) {
        why = quoted(to) + " is there already";
        return false;
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    // Only a move across file systems falls back to copying; any other error is reported as it is.
    if (ec != std::errc::cross_device_link) {
        why = ec.message();
        return false;
    }
    // Another file system: the copy is made under a name of its own and put in place whole.
    fs::path part = to;
    // A file left from an interrupted move is overwritten. On any failure the part copy is removed
    // and the original stays.
    part += ".moving";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (!ec && !flushed(part)) ec = std::error_code(errno, std::generic_category());
    if (!ec) fs::rename(part, to, ec);
    if (ec) {
        why = ec.message();
        std::error_code ignored;
        fs::remove(part, ignored);
        return false;
    }
    // The file is in its new place; an original that will not go is only a spare copy.
    fs::remove(from, ec);
    return true;
}

KeptFiles installedFiles(const UserFolders& folders, std::vector<std::string>& problems, const MoveFile& move) {
    const fs::path old = folders.data / "config";
    bool configMade = true, dataMade = true;
    for (auto [folder, made] : {std::pair{&folders.config, &configMade}, std::pair{&folders.data, &dataMade}}) {
        std::error_code ec;
        fs::create_directories(*folder, ec);
        // The is_directory check catches something other than a folder standing in the way.
        if (ec || !fs::is_directory(*folder, ec)) {
            *made = false;
            problems.push_back("velkaro: cannot make the folder " + quoted(*folder) + " (" +
                               (ec ? ec.message() : "something else is there") + "); nothing is saved there");
        }
    }

    KeptFiles files;
    for (const KeptFile& kept : keptFiles) {
        const fs::path target = folders.*kept.folder / kept.name;
        const fs::path from = old / kept.name;
        files.*kept.field = target;
        // Nothing to move, or the target or its log already exists: the target path is used as it
        // is, and nothing is ever overwritten.
        if (!present(from) || present(target) || (kept.withLog && present(logOf(target)))) continue;
        const bool folderMade = kept.folder == &UserFolders::config ? configMade : dataMade;
        // Shown only when the folder was not made, since the move functions replace why on
        // failure.
        std::string why = "its folder could not be made";
        const bool moved = folderMade && (kept.withLog ? moveHistory(from, target, move, why, problems)
                                                       : move(from, target, why));
        if (moved) continue;
        if (folderMade)
            problems.push_back("velkaro: could not move " + quoted(from) + " to " + quoted(target) + " (" + why +
                               "); using it where it is");
        // When the move fails, the file is used where it already is.
        files.*kept.field = from;
    }
    return files;
}
