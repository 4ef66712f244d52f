// The real program started for a benchmark in a throw-away working folder, with chosen
// settings; the pictures and samples of the build folder are linked in when present.
// Used by both benchmark executables, so it touches neither kit directly.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/App.h"
#include "app/FrameLoop.h"

namespace bench {

namespace fs = std::filesystem;

// config/config.dat: minutes, drawing speed, speed (cpm), random-send drawing speed,
// character set and options; waveform 0 and 440 Hz.
struct Settings {
    int minutes = 2;
    double drawSpeed = 1.0;
    int cpm = 60;
    double sendDrawSpeed = 1.0;
    int kana = 0, numbers = 0, signs = 0, wiWe = 0, blind = 0;

    std::string text() const {
        std::ostringstream out;
        out << minutes << '\n'
            << drawSpeed << "\n0\n440\n"
            << cpm << '\n'
            << sendDrawSpeed << '\n'
            << kana << '\n'
            << numbers << '\n'
            << signs << '\n'
            << wiWe << '\n'
            << blind << '\n';
        return out.str();
    }
};

// The folder this executable lives in (the build folder, with resource/ and sound/).
inline fs::path executableFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// Starts the program in a fresh temporary folder; stops it and removes the folder on
// destruction. started() is false when the kit could not start.
class Program {
public:
    explicit Program(const Settings& settings) {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "velkaro-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        fs::create_directories(dir_ / "config");
        std::ofstream(dir_ / "config" / "config.dat", std::ios::binary) << settings.text();
        const fs::path build = executableFolder();
        std::error_code ec;
        for (const char* data : {"resource", "sound"})
            if (fs::exists(build / data)) fs::create_directory_symlink(build / data, dir_ / data, ec);
        fs::current_path(dir_);
        started_ = loop_.startUp("", 1);  // a fixed seed: the same random text on every run
    }
    ~Program() {
        loop_.shutDown();
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(dir_, ec);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }
    FrameLoop& loop() { return loop_; }
    // The program, read-only: benchmarks reach their state through actions and input.
    const App& app() { return loop_.app(); }
    void apply(const Action& action) { loop_.app().apply(action); }
    void setMode(Mode mode) { loop_.app().setMode(mode); }

private:
    fs::path previous_;
    fs::path dir_;
    FrameLoop loop_;
    bool started_ = false;
};

// The largest text: 300 characters per minute for 10 minutes, from the biggest pool
// (kana with digits, signs and the two old kana, whose codes are the longest).
inline Settings largestText(double sendDrawSpeed = 1.0) {
    Settings s;
    s.minutes = 10;
    s.cpm = 300;
    s.sendDrawSpeed = sendDrawSpeed;
    s.kana = s.numbers = s.signs = s.wiWe = 1;
    return s;
}

}  // namespace bench
