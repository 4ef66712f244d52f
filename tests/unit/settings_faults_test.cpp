// The settings file under faults: a missing or read-only config folder, the file
// being a directory, a full disk and a process killed while saving. The program must
// run on, the file afterwards must be the old settings or the new ones, never a mix, and
// a save that failed is reported with the system's reason.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/Child.h"
#include "tests/unit/Harness.h"

namespace {

struct Values {
    int playMinutes;
    double drawSpeed;
    int waveform, toneHz, speedCpm;
    double sendDrawSpeed;
    int kana, numbers, signs, wiWe, blind;
};

// The file as the program writes it: one value a line, integers "%d", reals "%f".
std::string fileText(const Values& v) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%d\n%f\n%d\n%d\n%d\n%f\n%d\n%d\n%d\n%d\n%d\n", v.playMinutes,
                  v.drawSpeed, v.waveform, v.toneHz, v.speedCpm, v.sendDrawSpeed, v.kana, v.numbers, v.signs,
                  v.wiWe, v.blind);
    return buffer;
}

const Values oldValues{3, 2.5, 1, 500, 80, 1.5, 0, 1, 0, 0, 0};
const std::string oldText = fileText(oldValues);
// What a run that presses keypad plus once writes.
const std::string newText = [] {
    Values v = oldValues;
    v.speedCpm = 81;
    return fileText(v);
}();
const std::string defaultsPlusOne = fileText({2, 1.0, 0, 440, 61, 1.0, 0, 0, 0, 0, 0});

const fs::path settingsPath = fs::path("config") / "config.dat";

// The program in the current folder, which the test prepares before start-up.
class Program {
public:
    ~Program() { stop(); }
    bool start() {
        headless::reset();
        started_ = loop_.startUp("", 1);
        return started_;
    }
    bool frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!loop_.runFrame()) return false;
        return true;
    }
    // One press of keypad plus: the speed goes up by one.
    bool speedUp() {
        headless::pressKey(kit::key::keypadPlus);
        if (!frames(1)) return false;
        headless::releaseKey(kit::key::keypadPlus);
        return frames(1);
    }
    std::vector<Unsaved> stop() {
        std::vector<Unsaved> unsaved;
        if (started_) unsaved = loop_.shutDown();
        started_ = false;
        return unsaved;
    }
    App& app() { return loop_.app(); }
    int speed() { return app().settings().speedCpm; }

private:
    FrameLoop loop_;
    bool started_ = false;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts, presses keypad plus, runs on and shuts down; true when every frame ran. What could
// not be saved goes to `unsaved`.
bool runAndChangeSpeed(int expectedSpeedBefore, std::vector<Unsaved>* unsaved = nullptr) {
    Program program;
    if (!program.start() || program.speed() != expectedSpeedBefore) return false;
    if (!program.speedUp() || program.speed() != expectedSpeedBefore + 1) return false;
    if (!program.frames(30)) return false;
    const std::vector<Unsaved> failed = program.stop();
    if (unsaved) *unsaved = failed;
    return true;
}

// The one part that could not be saved is config.dat, for `reason`.
std::vector<Unsaved> onlySettingsUnsaved(const std::string& reason) {
    return {{"config/config.dat", reason}};
}
std::string because(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// After a fault, a plain run in the same folder must read whatever the file holds.
void expectLoadsAgain(const std::string& text) {
    Program program;
    ASSERT_TRUE(program.start());
    if (text == newText) {
        EXPECT_EQ(program.speed(), 81);
    } else {
        EXPECT_EQ(program.speed(), 80);
    }
    EXPECT_EQ(program.app().settings().toneHz, 500);
    EXPECT_TRUE(program.frames(5));
}

TEST(SettingsFaults, ConfigFolderMissingRunsOnDefaults) {
    TempFolder folder;
    fs::remove_all(folder.path() / "config");
    std::vector<Unsaved> unsaved;
    ASSERT_TRUE(runAndChangeSpeed(60, &unsaved));
    EXPECT_EQ(unsaved, onlySettingsUnsaved(because("cannot create config/config.dat.tmp", ENOENT)));
    // Nothing could be written; if the program made the folder after all, the file is whole.
    if (fs::exists(settingsPath)) {
        EXPECT_EQ(readFile(settingsPath), defaultsPlusOne);
    }
    ASSERT_TRUE(runAndChangeSpeed(fs::exists(settingsPath) ? 61 : 60));
}

TEST(SettingsFaults, SettingsFileIsADirectory) {
    TempFolder folder;
    fs::remove(settingsPath);
    fs::create_directories(settingsPath / "inside");
    std::ofstream(settingsPath / "inside" / "keep.txt") << "keep";
    std::vector<Unsaved> unsaved;
    ASSERT_TRUE(runAndChangeSpeed(60, &unsaved));
    EXPECT_EQ(unsaved, onlySettingsUnsaved(
                           because("cannot rename config/config.dat.tmp onto config/config.dat", EISDIR)));
    EXPECT_TRUE(fs::is_directory(settingsPath));
    EXPECT_EQ(readFile(settingsPath / "inside" / "keep.txt"), "keep");
    ASSERT_TRUE(runAndChangeSpeed(60));
}

// The temporary file the save goes through cannot be created: the old file stays whole.
// This is the read-only folder's outcome where permission bits stop nobody (root).
TEST(SettingsFaults, TemporaryFileCannotBeCreated) {
    TempFolder folder;
    folder.writeSettings(oldText);
    fs::create_directories(folder.path() / "config" / "config.dat.tmp" / "inside");
    std::vector<Unsaved> unsaved;
    ASSERT_TRUE(runAndChangeSpeed(80, &unsaved));
    EXPECT_EQ(unsaved, onlySettingsUnsaved(because("cannot create config/config.dat.tmp", EISDIR)));
    const std::string after = readFile(settingsPath);
    EXPECT_EQ(after, oldText);
    EXPECT_TRUE(fs::is_directory(folder.path() / "config" / "config.dat.tmp" / "inside"));
    expectLoadsAgain(after);
}

// A read-only config folder. Root ignores permission bits, so there the run happens in a
// child that has given up root (when it cannot, the case is skipped).
TEST(SettingsFaults, ReadOnlyConfigFolder) {
    TempFolder folder;
    folder.writeSettings(oldText);
    fs::permissions(folder.path(), fs::perms(0755));
    fs::permissions(folder.path() / "config", fs::perms(0555));
    const int status = inChild([] {
        if (!giveUpRoot()) return 77;
        std::vector<Unsaved> unsaved;
        if (!runAndChangeSpeed(80, &unsaved)) return 1;
        return unsaved == onlySettingsUnsaved(because("cannot create config/config.dat.tmp", EACCES)) ? 0 : 3;
    });
    fs::permissions(folder.path() / "config", fs::perms(0755));
    if (exitedWith(status, 77)) GTEST_SKIP() << "cannot give up root here";
    EXPECT_TRUE(exitedWith(status, 0))
        << "the program did not run on (3: the failed save was not reported), status " << status;
    const std::string after = readFile(settingsPath);
    EXPECT_TRUE(after == oldText || after == newText) << after;
    expectLoadsAgain(after);
}

// A full disk (the file size limit): the save fails and the old file stays whole.
TEST(SettingsFaults, DiskFullKeepsTheOldFile) {
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{16}, rlim_t{oldText.size() - 1}}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        TempFolder folder;
        folder.writeSettings(oldText);
        const int status = inChild([limit] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
            Program program;
            if (!program.start() || !program.speedUp()) return 1;
            // Must fail, and say why; the program goes on.
            const ErrorOr<void> saved = program.app().saveSettings();
            if (!saved.isError()) return 3;
            const std::string reason = saved.error().message;
            if (reason != because("cannot write config/config.dat.tmp", EFBIG)) return 3;
            if (!program.frames(10) || program.speed() != 81) return 1;
            return program.stop() == onlySettingsUnsaved(reason) ? 0 : 4;
        });
        EXPECT_TRUE(exitedWith(status, 0))
            << "the program did not run on (3: the failed save reported success "
               "or no reason, 4: the end did not report it), status "
            << status;
        EXPECT_EQ(readFile(settingsPath), oldText);
        expectLoadsAgain(readFile(settingsPath));
    }
}

// Children save two settings in turn as fast as they can and are killed at random
// moments: the file is always one whole version.
TEST(SettingsFaults, KilledWhileSavingLeavesAWholeFile) {
    TempFolder folder;
    folder.writeSettings(oldText);
    Values a = oldValues, b = oldValues;
    a.speedCpm = 150;
    b.speedCpm = 250;
    b.toneHz = 880;
    const std::vector<std::string> whole{oldText, fileText(a), fileText(b)};
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            Program program;
            if (!program.start()) _exit(1);
            if (write(ready[1], "r", 1) != 1) _exit(1);
            App& app = program.app();
            for (long i = 0;; ++i) {
                app.apply({ActionKind::speedStep, (i % 2 ? 250 : 150) - app.settings().speedCpm});
                app.apply({ActionKind::toneStep, (i % 2 ? 880 : 500) - app.settings().toneHz});
                static_cast<void>(app.saveSettings());
            }
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child did not start";
        close(ready[0]);
        usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;
        const std::string after = readFile(settingsPath);
        ASSERT_TRUE(after == whole[0] || after == whole[1] || after == whole[2])
            << "round " << round << ": a partial file:\n"
            << after;
    }
    // Whatever a killed save left behind, the next run reads and writes normally.
    const std::string last = readFile(settingsPath);
    const int speed = last == whole[2] ? 250 : last == whole[1] ? 150 : 80;
    ASSERT_TRUE(runAndChangeSpeed(speed));
    Values expected = last == whole[2] ? b : last == whole[1] ? a : oldValues;
    expected.speedCpm = speed + 1;
    EXPECT_EQ(readFile(settingsPath), fileText(expected));
}

}  // namespace
