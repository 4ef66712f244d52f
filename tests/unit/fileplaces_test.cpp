// Where the user's files go: config/ under the program's own folder, or, installed, the XDG
// folders; and the old launcher's files moved there once, never overwriting, never lost.
#include "app/FilePlaces.h"
#include "tests/unit/CaseName.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An empty base gives the relative config/ paths, used when the program runs from its own folder;
// a base such as "/opt/v" puts the same three names under it, for example
// "/opt/v/config/history.db".
TEST(KeptFilesUnder, AreConfigFilesOfTheBase) {
    EXPECT_EQ(KeptFiles::under(""),
              (KeptFiles{"config/config.dat", "config/preferences.ini", "config/history.db"}));
    EXPECT_EQ(KeptFiles::under("/opt/v").history, fs::path("/opt/v/config/history.db"));
}

// One environment for userFolders: env holds the variables that are set, and any name missing from
// the map reads as unset; passwdHome is the home folder supplied apart from HOME; config and data
// are the folders expected.
struct FoldersCase {
    const char* name;
    std::map<std::string, std::string> env;
    const char* passwdHome;
    const char* config;  // nullptr: no folders, an error
    const char* data;
};

// Lets gtest show a failing case by its name instead of dumping its fields.
void PrintTo(const FoldersCase& c, std::ostream* out) { *out << c.name; }

class UserFoldersTest : public testing::TestWithParam<FoldersCase> {};

TEST_P(UserFoldersTest, FollowTheXdgVariables) {
    const FoldersCase& c = GetParam();
    // Looks each variable up in the case's map and returns nullptr for one that is absent; the
    // pointer stays valid because it points into the map, which lives as long as the parameter.
    const auto env = [&](const char* name) -> const char* {
        const auto found = c.env.find(name);
        return found == c.env.end() ? nullptr : found->second.c_str();
    };
    std::string error;
    const std::optional<UserFolders> folders = userFolders(env, c.passwdHome, error);
    // A null config marks a case where userFolders must fail: no folders, and one error line with
    // the program's prefix that names HOME.
    if (!c.config) {
        ASSERT_FALSE(folders);
        EXPECT_TRUE(error.starts_with("velkaro: ")) << error;
        EXPECT_NE(error.find("HOME"), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(folders) << error;
    EXPECT_EQ(folders->config, fs::path(c.config));
    EXPECT_EQ(folders->data, fs::path(c.data));
}

// Worked cases: in Defaults, HOME=/h is used and passwdHome /p is ignored. In
// RelativeAndEmptyIgnored, the relative "cfg" and the empty "" both fall back to HOME. In
// NoHomeAtAll, the relative HOME and the empty passwdHome leave no home, and XDG_DATA_HOME is
// unset, so the call fails even though XDG_CONFIG_HOME is absolute.
INSTANTIATE_TEST_SUITE_P(
    Environments, UserFoldersTest,
    testing::Values(
        FoldersCase{"Defaults", {{"HOME", "/h"}}, "/p", "/h/.config/velkaro", "/h/.local/share/velkaro"},
        FoldersCase{"XdgSet",
                    {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}},
                    "",
                    "/c/velkaro",
                    "/d/velkaro"},
        FoldersCase{"RelativeAndEmptyIgnored",
                    {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", ""}},
                    "",
                    "/h/.config/velkaro",
                    "/h/.local/share/velkaro"},
        FoldersCase{"NoHomeTakesThePasswdOne", {}, "/p", "/p/.config/velkaro", "/p/.local/share/velkaro"},
        FoldersCase{"NoHomeNeededWithBothXdg",
                    {{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}},
                    "",
                    "/c/velkaro",
                    "/d/velkaro"},
        FoldersCase{"NoHomeAtAll", {{"HOME", "relative"}, {"XDG_CONFIG_HOME", "/c"}}, "", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary folder; paths in the cases are relative to it.
class TempRoot {
public:
    TempRoot() {
        std::string pattern = (fs::temp_directory_path() / "velkaro-places-XXXXXX").string();
        // mkdtemp writes over the XXXXXX in the buffer it is given, so the pattern is a mutable
        // string passed through data().
        root_ = mkdtemp(pattern.data());
    }
    ~TempRoot() {
        // The error_code overload keeps the cleanup from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Copying is deleted so that only one object removes the folder.
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    fs::path at(const std::string& name) const { return root_ / name; }
    // Each file holds its own first name, so a moved one is known by its contents.
    void write(const std::string& name) const {
        fs::create_directories(at(name).parent_path());
        // For example, "data/velkaro/config/config.dat" is written with exactly that text, so
        // after a move its contents still name where it came from.
        std::ofstream(at(name)) << name;
    }
    // Every file under the root, by name, with its contents.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (!entry.is_regular_file()) continue;
            std::ostringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            // Keys are relative to the root so the map compares directly with a case's after map;
            // values give each file's original name.
            found[fs::relative(entry.path(), root_).string()] = text.str();
        }
        return found;
    }

private:
    fs::path root_;
};

// The old launcher's folder and the two new folders, all relative to the temporary root; the new
// ones match the folders handed to installedFiles below.
const std::string oldDir = "data/velkaro/config/";
const std::string newConfig = "config/velkaro/";
const std::string newData = "data/velkaro/";

struct MigrationCase {
    const char* name;
    std::vector<std::string> before;  // files
    // Only the file name is compared, so "config.dat" fails its move from any folder.
    const char* failOn;               // the move of a file by this name fails; nullptr: none does
    std::vector<std::string> kept;    // settings, preferences, history in use
    // Every file afterwards and the file it was (the same name: left where it was).
    std::map<std::string, std::string> after;
    std::size_t problems;  // lines for standard error
};

void PrintTo(const MigrationCase& c, std::ostream* out) { *out << c.name; }

// For example, in "move failure" the refused config.dat stays at oldDir and is kept there,
// preferences.ini still moves, and one problem line results. When the history log refuses to move,
// history.db stays beside it, so the database and its log stay together. When config/velkaro is a
// regular file, config.dat stays put, while history.db still moves into the data folder.
const std::vector<MigrationCase> migrationCases = {
    {"nothing old: the new places, made", {}, nullptr,
     {newConfig + "config.dat", newConfig + "preferences.ini", newData + "history.db"}, {}, 0},
    {"old only: all moved, the history with its log",
     {oldDir + "config.dat", oldDir + "preferences.ini", oldDir + "history.db", oldDir + "history.db-wal"},
     nullptr,
     {newConfig + "config.dat", newConfig + "preferences.ini", newData + "history.db"},
     {{newConfig + "config.dat", oldDir + "config.dat"},
      {newConfig + "preferences.ini", oldDir + "preferences.ini"},
      {newData + "history.db", oldDir + "history.db"},
      {newData + "history.db-wal", oldDir + "history.db-wal"}},
     0},
    {"both: the new files used, the old ones left alone; a lone new log counts",
     {oldDir + "config.dat", newConfig + "config.dat", oldDir + "preferences.ini", oldDir + "history.db",
      newData + "history.db-wal"},
     nullptr,
     {newConfig + "config.dat", newConfig + "preferences.ini", newData + "history.db"},
     {{oldDir + "config.dat", oldDir + "config.dat"},
      {newConfig + "config.dat", newConfig + "config.dat"},
      {newConfig + "preferences.ini", oldDir + "preferences.ini"},
      {oldDir + "history.db", oldDir + "history.db"},
      {newData + "history.db-wal", newData + "history.db-wal"}},
     0},
    {"move failure: the settings file stays in use where it is",
     {oldDir + "config.dat", oldDir + "preferences.ini"},
     "config.dat",
     {oldDir + "config.dat", newConfig + "preferences.ini", newData + "history.db"},
     {{oldDir + "config.dat", oldDir + "config.dat"}, {newConfig + "preferences.ini", oldDir + "preferences.ini"}},
     1},
    {"a log that will not move takes its database back",
     {oldDir + "history.db", oldDir + "history.db-wal"},
     "history.db-wal",
     {newConfig + "config.dat", newConfig + "preferences.ini", oldDir + "history.db"},
     {{oldDir + "history.db", oldDir + "history.db"}, {oldDir + "history.db-wal", oldDir + "history.db-wal"}},
     1},
    {"a file where the settings folder should be: nothing moves into it",
     {"config/velkaro", oldDir + "config.dat", oldDir + "history.db"},
     nullptr,
     {oldDir + "config.dat", newConfig + "preferences.ini", newData + "history.db"},
     {{"config/velkaro", "config/velkaro"},
      {oldDir + "config.dat", oldDir + "config.dat"},
      {newData + "history.db", oldDir + "history.db"}},
     1},
};

class Migration : public testing::TestWithParam<MigrationCase> {};

TEST_P(Migration, MovesOnceAndLosesNothing) {
    const MigrationCase& c = GetParam();
    const TempRoot root;
    for (const std::string& file : c.before) root.write(file);
    // Refuses the move of the named file and passes every other move to the real moveFile, so a
    // single failure is injected without any trick in the file system.
    const MoveFile move = [&](const fs::path& from, const fs::path& to, std::string& why) {
        if (c.failOn && from.filename() == c.failOn) {
            why = "refused by the test";
            return false;
        }
        return moveFile(from, to, why);
    };

    std::vector<std::string> problems;
    // Paths in the case are relative to the root, so the new config and data folders are given
    // under it and the kept paths are compared the same way.
    const KeptFiles kept = installedFiles({root.at("config/velkaro"), root.at("data/velkaro")}, problems, move);

    EXPECT_EQ(kept, (KeptFiles{root.at(c.kept[0]), root.at(c.kept[1]), root.at(c.kept[2])}));
    // Comparing the whole tree checks that no file was lost, copied twice or overwritten, and that
    // each file landed where the case expects.
    EXPECT_EQ(root.files(), c.after);
    ASSERT_EQ(problems.size(), c.problems);
    // Every problem must be a single line with the program's prefix, ready for standard error.
    for (const std::string& line : problems) {
        EXPECT_TRUE(line.starts_with("velkaro: ")) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    // Without a problem, both new folders are there to save into.
    if (c.problems == 0) {
        for (const char* folder : {"config/velkaro", "data/velkaro"}) EXPECT_TRUE(fs::is_directory(root.at(folder)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Migration, testing::ValuesIn(migrationCases), CaseName());

TEST(MoveFile, NeverReplacesAFileAlreadyThere) {
    const TempRoot root;
    root.write("a");
    root.write("b");
    std::string why;
    // The destination exists, so the move must fail, say why, and leave both files with their own
    // contents.
    EXPECT_FALSE(moveFile(root.at("a"), root.at("b"), why));
    EXPECT_NE(why.find("there already"), std::string::npos) << why;
    EXPECT_EQ(root.files(), (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}}));
}

// ~/.config and ~/.local/share may lie on different file systems: the file is copied whole.
TEST(MoveFile, CrossesFileSystems) {
    // The root is made before any skip, so its destructor cleans up in every case.
    const TempRoot root;
    if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm to move from";
    struct stat shm{}, tmp{};
    // The test runs only when /dev/shm is writable and lies on another device (st_dev) than the
    // temporary folder; otherwise a plain rename would succeed and the cross-file-system copy
    // would not be tried.
    if (stat("/dev/shm", &shm) != 0 || stat(root.at("").c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "/dev/shm and the temporary folder are one file system";
    std::string pattern = "/dev/shm/velkaro-places-XXXXXX";
    const fs::path source = fs::path(mkdtemp(pattern.data())) / "config.dat";
    std::ofstream(source) << "60\n";
    std::string why;
    const bool moved = moveFile(source, root.at("config.dat"), why);
    // The source folder is removed before the assertions, so a failed ASSERT leaves nothing behind
    // in /dev/shm.
    fs::remove_all(source.parent_path());
    ASSERT_TRUE(moved) << why;
    EXPECT_EQ(root.files(), (std::map<std::string, std::string>{{"config.dat", "60\n"}}));
}

}  // namespace
