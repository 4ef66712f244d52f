/*
 * Works out where the program's pictures and tone samples live. findDataFolder lists up to three
 * places in order of preference: the working folder, the program's folder unless it is the same
 * one, and the installation's data folder. It checks each with lackIn for resource/ holding a .png
 * and sound/ holding a .wav. The first place that has both is returned, marked installed when it
 * is the installation's place. If none has both, errorLine turns every place's per-folder Lack
 * into one message, and executableDir supplies the program's folder from /proc/self/exe.
 */
#include "app/DataFolder.h"

#include <array>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Why one asset folder does not count in a place; none means it holds at least one file of its
// kind.
enum class Lack { none, missing, notAFolder, unreadable, empty };

struct AssetFolder {
    const char* name;
    const char* extension;
    const char* contents;  // what the files are, for the error line
};

// A folder counts when it holds any file of its kind, not a particular one: a single
// missing or renamed file then still starts the program, and the kit names that file.
constexpr std::array<AssetFolder, 2> assetFolders{{
    {"resource", ".png", "pictures"},
    {"sound", ".wav", "tone samples"},
}};

// Follows links both for the folder and for each entry's file type. The first regular file with
// the right extension ends the search. An error while opening or stepping through the folder makes
// it unreadable.
Lack lackIn(const fs::path& base, const AssetFolder& folder) {
    const fs::path dir = base / folder.name;
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);  // follows links, as the launcher makes them
    if (!fs::exists(status)) return Lack::missing;
    if (!fs::is_directory(status)) return Lack::notAFolder;
    fs::directory_iterator entry(dir, ec);
    if (ec) return Lack::unreadable;
    for (; entry != fs::directory_iterator(); entry.increment(ec)) {
        if (ec) return Lack::unreadable;
        const fs::path& file = entry->path();
        if (file.extension() == folder.extension && entry->is_regular_file(ec)) return Lack::none;
    }
    // Stepping can end the loop by reaching the end iterator with ec set, so ec is checked here
    // too before the folder is called empty.
    return ec ? Lack::unreadable : Lack::empty;
}

std::string describe(Lack lack, const AssetFolder& folder) {
    const std::string name = folder.name;
    switch (lack) {
        case Lack::missing:
            return "no " + name + "/";
        case Lack::notAFolder:
            return name + " is not a folder";
        case Lack::unreadable:
            return "cannot read " + name + "/";
        case Lack::empty:
            return "no " + std::string(folder.contents) + " in " + name + "/";
        case Lack::none:
            break;
    }
    return {};
}

// equivalent compares file identity, so links and different spellings of one folder match. If it
// fails, for example because a path does not exist, the paths are compared as text. A trailing
// separator is added so that "a" and "a/" come out equal.
bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
    return (a / "").lexically_normal() == (b / "").lexically_normal();
}

struct Place {
    fs::path dir;
    std::string role;  // "the working folder", ...
    std::array<Lack, assetFolders.size()> lacks{};
};

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// Only called when no place is complete, so each place has at least one reason and no parentheses
// stay empty. Example: the working folder lacks sound/ and the program's folder has no .png.
// Nothing is missing everywhere, so the line reads "velkaro: resource/ (pictures) and sound/ (tone
// samples) are not in one folder: looked in …".
std::string errorLine(const std::vector<Place>& places, bool workingDirUnknown, bool exeDirUnknown) {
    // Headline: what no place has; if each has something, the two are just not together.
    std::string missingEverywhere, all;
    for (std::size_t i = 0; i < assetFolders.size(); ++i) {
        const std::string item = std::string(assetFolders[i].name) + "/ (" + assetFolders[i].contents + ")";
        all += (all.empty() ? "" : " and ") + item;
        bool everywhere = !places.empty();
        for (const Place& place : places) everywhere = everywhere && place.lacks[i] != Lack::none;
        if (everywhere) missingEverywhere += (missingEverywhere.empty() ? "" : " and ") + item;
    }
    std::string line = "velkaro: ";
    line += missingEverywhere.empty() ? all + " are not in one folder" : "cannot find " + missingEverywhere;
    if (places.empty()) return line + ": neither the working folder nor the program's folder is known";
    line += ": looked in ";
    for (std::size_t p = 0; p < places.size(); ++p) {
        if (p > 0) line += " and ";
        line += quoted(places[p].dir) + " (" + places[p].role + ": ";
        std::string reasons;
        for (std::size_t i = 0; i < assetFolders.size(); ++i) {
            if (places[p].lacks[i] == Lack::none) continue;
            reasons += (reasons.empty() ? "" : ", ") + describe(places[p].lacks[i], assetFolders[i]);
        }
        line += reasons + ")";
    }
    if (workingDirUnknown) line += "; the working folder is unknown";
    if (exeDirUnknown) line += "; the program's own folder is unknown";
    return line;
}

}  // namespace

std::optional<DataFolder> findDataFolder(const fs::path& workingDir, const fs::path& exeDir,
                                         std::string& error, const fs::path& installDir) {
    std::vector<Place> places;
    // One folder that is both the working folder and the program's folder is looked in once, under
    // both roles.
    const bool together = !workingDir.empty() && !exeDir.empty() && sameFolder(workingDir, exeDir);
    if (!workingDir.empty())
        places.push_back(
            {workingDir, together ? "the working folder and the program's folder" : "the working folder"});
    if (!exeDir.empty() && !together) places.push_back({exeDir, "the program's folder"});
    // The index the installation's folder gets if it is added. With no installDir, no place
    // reaches this index, so installed stays false.
    const std::size_t installPlace = places.size();
    if (!installDir.empty()) places.push_back({installDir, "the installation's data folder"});

    for (std::size_t p = 0; p < places.size(); ++p) {
        Place& place = places[p];
        bool complete = true;
        for (std::size_t i = 0; i < assetFolders.size(); ++i) {
            place.lacks[i] = lackIn(place.dir, assetFolders[i]);
            complete = complete && place.lacks[i] == Lack::none;
        }
        // Both under one base: config/ sits beside them, and pictures and samples of two
        // different installations are never mixed.
        if (complete) return DataFolder{place.dir, p == installPlace};
    }
    // An empty path stands for a folder that could not be found out.
    error = errorLine(places, workingDir.empty(), exeDir.empty());
    return std::nullopt;
}

fs::path executableDir() {
    std::error_code ec;
    // Linux's procfs link to the running binary. Any error or a relative result gives an empty
    // path, which findDataFolder skips.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute()) return {};
    return exe.parent_path();
}
