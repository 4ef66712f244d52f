// Runs the real program on the headless kit, frame by frame, in a fresh temporary
// working folder (so each test has its own config/config.dat).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/App.h"
#include "app/FrameLoop.h"
#include "platform/headless/headless.h"

namespace fs = std::filesystem;

// A temporary working folder with an empty config/ that the test may fill first.
class TempFolder {
public:
    TempFolder() {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "velkaro-test-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        fs::create_directories(dir_ / "config");
        fs::current_path(dir_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(dir_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return dir_; }
    void writeSettings(const std::string& text) const {
        std::ofstream(dir_ / "config" / "config.dat", std::ios::binary) << text;
    }
    std::string readSettings() const { return read("config.dat"); }
    void writePreferences(const std::string& text) const {
        std::ofstream(dir_ / "config" / "preferences.ini", std::ios::binary) << text;
    }
    std::string readPreferences() const { return read("preferences.ini"); }
    bool hasPreferences() const { return fs::exists(dir_ / "config" / "preferences.ini"); }

private:
    std::string read(const char* name) const {
        std::ifstream in(dir_ / "config" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path previous_;
    fs::path dir_;
};

// The program started on the headless kit. Construct, script input, call frames(n),
// inspect app() (its narrow queries) and headless::drawLog(); stop() (or the destructor)
// shuts down.
class AppHarness {
public:
    // settings: contents of config/config.dat before start-up; nullptr leaves none.
    // seed: the random generator's seed, so a test knows which text it gets.
    // preferences: contents of config/preferences.ini before start-up; nullptr leaves none.
    explicit AppHarness(const char* settings = nullptr, unsigned seed = 1,
                        const char* preferences = nullptr) {
        headless::reset();
        if (settings) folder.writeSettings(settings);
        if (preferences) folder.writePreferences(preferences);
        started_ = loop.startUp("", seed);
    }
    ~AppHarness() { stop(); }
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Runs n frames; each presents and moves the clock on by 1/60 s.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(loop.runFrame());
    }
    // Clears the draw log and runs one frame, so the log holds just that frame.
    const std::vector<headless::DrawOp>& drawnFrame() {
        headless::clearDrawLog();
        frames(1);
        return headless::drawLog();
    }
    void stop() {
        if (started_) loop.shutDown();
        started_ = false;
    }
    // Press and release of the left mouse button at (x, y), one frame each.
    void click(int x, int y) {
        headless::moveMouse(x, y);
        headless::setMouseButtons(kit::mouseLeft);
        frames(1);
        headless::setMouseButtons(0);
        frames(1);
    }
    // A key held for one frame, then released for one frame.
    void tap(int code) {
        headless::pressKey(code);
        frames(1);
        headless::releaseKey(code);
        frames(1);
    }
    App& app() { return loop.app(); }
    bool started() const { return started_; }

    TempFolder folder;  // first: the loop's shut-down still saves into it
    FrameLoop loop;

private:
    bool started_ = false;
};
