// Start-up, one frame and shut-down of the program, split so that a test can run
// the real frame loop frame by frame on the headless kit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"

class FrameLoop {
public:
    FrameLoop() = default;
    ~FrameLoop() { static_cast<void>(shutDown()); }
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Opens the window and builds the App over the data folder `base` ("" = the working
    // folder), keeping the user's files in `kept`, with the preferences as read from
    // kept.preferences. False, with nothing left open, when the kit could not start.
    bool startUp(const std::filesystem::path& base, const KeptFiles& kept, PreferencesFile preferences,
                 unsigned randomSeed);
    // The same, with the user's files in base's config/, the preferences read from there.
    bool startUp(const std::filesystem::path& base, unsigned randomSeed) {
        const KeptFiles kept = KeptFiles::under(base);
        return startUp(base, kept, PreferencesFile(kept.preferences.string()), randomSeed);
    }
    // Handles window messages and, unless the program must quit, runs one frame.
    // False once the program must quit (no frame was run then).
    bool runFrame();
    // Saves what the program keeps, destroys the App and shuts the kit down; what could not
    // be saved, with the reasons (nothing when repeated, for nothing more is saved then).
    std::vector<Unsaved> shutDown();

    App& app() { return *app_; }
    bool started() const { return app_ != nullptr; }
    bool fpsShown() const { return fps_.shown; }
    double fpsValue() const { return fps_.value; }

private:
    struct FpsState {
        bool shown = false;
        int frames = -1;  // -1 until the first frame opens the first interval
        std::int32_t intervalStartMs = 0;
        double value = 0.0;
    };
    void countFrameForFps();
    // Runs the App's save step; remembers what it could not save.
    void saveKept();
    // The kit lost the display and ends the process when this returns: one line on stderr
    // says what became of the save.
    void onDisplayLost(const std::string& what);
    static void saveAtExit();

    std::unique_ptr<App> app_;
    std::vector<Unsaved> unsaved_;  // what the last save could not save
    FpsState fps_;
};

// The end of a session: says in one line on standard error what could not be saved, for
// the changes in it are lost; the process's exit status, 1 then, else 0.
int reportUnsaved(const std::vector<Unsaved>& unsaved);
