// config.dat and preferences.ini as the whole program keeps them: kept as links into the
// user's dotfiles, edited by hand while the program runs, damaged, left with a temporary
// file by a killed save, or not writable at the end, which the user is told.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/Child.h"
#include "tests/unit/Harness.h"

namespace {

constexpr const char* settingsText = "2\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n";
// The same after keypad plus: one character a minute faster.
constexpr const char* fasterText = "2\n1.000000\n0\n440\n61\n1.000000\n0\n0\n0\n0\n0\n";

const fs::path settingsPath = fs::path("config") / "config.dat";
const fs::path preferencesPath = fs::path("config") / "preferences.ini";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every name under the working folder, links and folders included; the history's files,
// which come and go with its journal, apart.
std::set<std::string> names() {
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (!e.path().filename().string().starts_with("history.db"))
            all.insert(e.path().lexically_relative(".").string());
    return all;
}

// The program in a working folder the test prepares before start-up.
class UserFiles : public ::testing::Test {
protected:
    void TearDown() override {
        static_cast<void>(loop.shutDown());
        headless::releaseAllKeys();
    }
    void start() {
        headless::reset();
        ASSERT_TRUE(loop.startUp("", 1));
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(loop.runFrame());
    }
    void tap(int code) {
        headless::pressKey(code);
        frames(1);
        headless::releaseKey(code);
        frames(1);
    }
    // Starts, capturing what is said on stderr meanwhile.
    std::string startSaying() {
        testing::internal::CaptureStderr();
        start();
        return testing::internal::GetCapturedStderr();
    }

    TempFolder folder;
    FrameLoop loop;
};

// ---- links -------------------------------------------------------------------------------

// Dotfiles kept in a repository: both files are links into it. A session's changes land in
// the files the links point at, the links stay links, the files keep their permission bits,
// and no temporary file is left anywhere.
TEST_F(UserFiles, LinkedFilesAreWrittenThroughTheirLinks) {
    fs::create_directories("dotfiles/velkaro");
    writeFile("dotfiles/velkaro/config.dat", settingsText);
    writeFile("dotfiles/velkaro/preferences.ini", "# mine\n[keying]\nkeys = Z\n");
    ASSERT_EQ(::chmod("dotfiles/velkaro/config.dat", 0600), 0);
    ASSERT_EQ(::chmod("dotfiles/velkaro/preferences.ini", 0640), 0);
    // One link straight to the file, one through a link to the folder.
    fs::create_symlink("../dotfiles/velkaro/config.dat", settingsPath);
    fs::create_symlink("../dotfiles/velkaro", "config/velkaro");
    fs::create_symlink("velkaro/preferences.ini", preferencesPath);
    start();
    const std::set<std::string> before = names();
    tap(kit::key::keypadPlus);
    tap(kit::key::f6);
    EXPECT_EQ(loop.shutDown(), std::vector<Unsaved>{});

    EXPECT_TRUE(fs::is_symlink(settingsPath));
    EXPECT_TRUE(fs::is_symlink(preferencesPath));
    EXPECT_EQ(readFile("dotfiles/velkaro/config.dat"), fasterText);
    EXPECT_EQ(readFile("dotfiles/velkaro/preferences.ini"),
              "# mine\n[keying]\nkeys = Z\n\n[decoder]\nshown = false\n");
    struct stat status {};
    ASSERT_EQ(::stat("dotfiles/velkaro/config.dat", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat("dotfiles/velkaro/preferences.ini", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(names(), before);
}

// ---- hand edits while the program runs ------------------------------------------------------

// The user adds an entry and a comment and changes an entry while the program runs; F6 writes
// only its own entry into the file as it now is, and the end of the session writes nothing.
TEST_F(UserFiles, HandEditsSurviveF6AndTheEnd) {
    writeFile(preferencesPath, "[keying]\nkeys = Z\n");
    start();
    const std::string edited = "[keying]\nkeys = Left Ctrl\n# the foot switch\n[future]\nfeature = on\n";
    writeFile(preferencesPath, edited);
    tap(kit::key::f6);
    const std::string withF6 = edited + "\n[decoder]\nshown = false\n";
    EXPECT_EQ(readFile(preferencesPath), withF6);
    EXPECT_EQ(loop.shutDown(), std::vector<Unsaved>{});
    EXPECT_EQ(readFile(preferencesPath), withF6);
}

// ---- damaged lines --------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    std::string text;
    std::string said;  // on stderr at start
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedLines : public UserFiles, public ::testing::WithParamInterface<DamageCase> {};

// Said once, at start; the file is not changed by reading it, and its damaged lines survive a
// save of another entry.
TEST_P(DamagedLines, AreNamedOnceAtStartAndKept) {
    const DamageCase& c = GetParam();
    writeFile(preferencesPath, c.text);
    EXPECT_EQ(startSaying(), c.said);
    frames(5);
    EXPECT_EQ(readFile(preferencesPath), c.text);
    testing::internal::CaptureStderr();
    tap(kit::key::f6);
    EXPECT_EQ(loop.shutDown(), std::vector<Unsaved>{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string after = readFile(preferencesPath);
    EXPECT_EQ(after.substr(0, c.text.size()), c.text);
    EXPECT_NE(after.find("shown = false"), std::string::npos) << after;
}

// A text with NULs in it, whole.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedLines,
    ::testing::Values(
        DamageCase{"UnknownSection",
                   "# mine\n[keying]\nkeys = Z\n[screen]\nbrightness = 3\n[keying]\ncolour = red\n", ""},
        DamageCase{
            "BadValueAndBrokenHeader", "[keying]\nkeys = \"open\n[decoder\nshown = yes\n",
            "velkaro: config/preferences.ini: lines 2 and 3 were passed over (not understood); they are "
            "kept as they are\n"},
        DamageCase{"NulByte", bytes("[keying]\nkeys = Q\0\n"),
                   "velkaro: config/preferences.ini: line 2 was passed over (not understood); it is kept as "
                   "it is\n"},
        DamageCase{"MegabyteLine", "[keying]\n" + std::string(1 << 20, 'k') + "\nkeys = Z\n",
                   "velkaro: config/preferences.ini: line 2 was passed over (not understood); it is kept as "
                   "it is\n"},
        // A picture saved over the file.
        DamageCase{
            "BinaryJunk", bytes("[keying]\nkeys = Z\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n"),
            "velkaro: config/preferences.ini: lines 3, 4 and 5 were passed over (not understood); they "
            "are kept as they are\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a temporary file a killed save left ------------------------------------------------------

TEST_F(UserFiles, StaleTemporaryFilesAreClearedAtStart) {
    fs::create_directories("dotfiles");
    writeFile("dotfiles/config.dat", settingsText);
    fs::create_symlink("../dotfiles/config.dat", settingsPath);
    writeFile("dotfiles/config.dat.tmp", "2\n1.0");
    writeFile("config/preferences.ini.tmp", "[keying]\nke");
    fs::create_directories("config/history.db.tmp");  // not ours to clear, whatever its name
    start();
    EXPECT_FALSE(fs::exists("dotfiles/config.dat.tmp"));
    EXPECT_FALSE(fs::exists("config/preferences.ini.tmp"));
    EXPECT_TRUE(fs::is_directory("config/history.db.tmp"));
    EXPECT_EQ(readFile(settingsPath), settingsText);
}

TEST_F(UserFiles, AFolderNamedLikeTheTemporaryFileIsNeverCleared) {
    writeFile(settingsPath, settingsText);
    fs::create_directories("config/config.dat.tmp/inside");
    start();
    EXPECT_TRUE(fs::is_directory("config/config.dat.tmp/inside"));
}

// ---- failed saves, said at the end ------------------------------------------------------------

// What the end of main does with them: one line naming each file and its reason, status 1.
TEST_F(UserFiles, AFailedSaveIsSaidInOneLineAndGivesStatusOne) {
    writeFile(settingsPath, settingsText);
    start();
    fs::create_directories("config/config.dat.tmp");
    fs::create_directories("config/preferences.ini.tmp");
    tap(kit::key::keypadPlus);
    tap(kit::key::f6);
    const std::vector<Unsaved> unsaved = loop.shutDown();
    const std::vector<Unsaved> expected = {
        {"config/config.dat", std::string("cannot create config/config.dat.tmp: ") + std::strerror(EISDIR)},
        {"config/preferences.ini",
         std::string("cannot create config/preferences.ini.tmp: ") + std::strerror(EISDIR)}};
    EXPECT_EQ(unsaved, expected);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reportUnsaved(unsaved), 1);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "velkaro: could not save config/config.dat (cannot create config/config.dat.tmp: Is a directory), "
        "config/preferences.ini (cannot create config/preferences.ini.tmp: Is a directory)\n");
    EXPECT_EQ(readFile(settingsPath), settingsText);
    EXPECT_FALSE(fs::exists(preferencesPath));

    testing::internal::CaptureStderr();
    EXPECT_EQ(reportUnsaved({}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// F6's save fails while the program runs; the end of the session tries again, and says so
// only if it fails again.
TEST_F(UserFiles, APreferencesSaveThatFailedIsTriedAgainAtTheEnd) {
    for (const bool clearedMeanwhile : {true, false}) {
        SCOPED_TRACE(clearedMeanwhile ? "the way cleared before the end" : "still in the way");
        fs::remove_all(folder.path() / "config");
        fs::create_directories(folder.path() / "config");
        start();
        fs::create_directories("config/preferences.ini.tmp");
        tap(kit::key::f6);
        EXPECT_FALSE(fs::exists(preferencesPath));
        if (clearedMeanwhile) fs::remove("config/preferences.ini.tmp");
        const std::vector<Unsaved> unsaved = loop.shutDown();
        if (clearedMeanwhile) {
            EXPECT_EQ(unsaved, std::vector<Unsaved>{});
            EXPECT_NE(readFile(preferencesPath).find("shown = false"), std::string::npos);
        } else {
            ASSERT_EQ(unsaved.size(), 1u);
            EXPECT_EQ(unsaved[0].name, "config/preferences.ini");
            EXPECT_FALSE(fs::exists(preferencesPath));
        }
    }
}

// Nothing changed, nothing lost: in a folder that cannot be written, a session that changed
// nothing ends without a word. Root ignores permission bits, so the run is in a child that
// gave up root.
TEST_F(UserFiles, AReadOnlyFolderWithNothingChangedEndsQuietly) {
    writeFile(settingsPath, settingsText);
    writeFile(preferencesPath, "[decoder]\nshown = off\n");
    fs::permissions(folder.path(), fs::perms(0755));
    fs::permissions(folder.path() / "config", fs::perms(0555));
    auto run = [this](bool change) {
        return inChild([this, change] {
            if (!giveUpRoot()) return 77;
            start();
            if (!loop.started()) return 2;
            if (change) tap(kit::key::keypadPlus);
            frames(5);
            const std::vector<Unsaved> unsaved = loop.shutDown();
            if (!change) return unsaved.empty() ? 0 : 1;
            // A change cannot be kept: the reason is the folder's.
            const std::string reason =
                std::string("cannot create config/config.dat.tmp: ") + std::strerror(EACCES);
            return unsaved == std::vector<Unsaved>{{"config/config.dat", reason}} ? 0 : 1;
        });
    };
    const int unchanged = run(false);
    const int changed = run(true);
    fs::permissions(folder.path() / "config", fs::perms(0755));
    if (exitedWith(unchanged, 77)) GTEST_SKIP() << "cannot give up root here";
    EXPECT_TRUE(exitedWith(unchanged, 0)) << "an unchanged session reported a failed save: " << unchanged;
    EXPECT_TRUE(exitedWith(changed, 0)) << "a changed session did not report its failed save: " << changed;
    EXPECT_EQ(readFile(settingsPath), settingsText);
}

}  // namespace
