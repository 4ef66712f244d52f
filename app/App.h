// The one application object: settings and their derived timing, keying and mouse
// state, the random-send flags, every loaded image, sound and font, and the owners
// of the mode set and the control panel. Every part of the program reaches it
// through theApp.
#pragma once

#include <array>
#include <memory>

#include "platform/kit.h"

class ModeSet;
class ControlPanel;

using ImageTriple = std::array<int, 3>;  // [0] normal, [1] light (hover), [2] dark

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    void createComponents();
    void loadImages();
    void loadSounds();

    // Settings (app/Settings.cpp).
    void loadSettings();
    void saveSettings();
    void setSpeed(int value);
    void setDrawSpeed(double value);
    void setWaveform(int value);
    void setToneHz(int value);

    // Keying and side tone (app/Keying.cpp).
    void update();
    void syncTone();

    // Mode switching (modes/ModeSet.cpp).
    void setMode(int requested);

    // Random-send actions (modes/RandomSendActions.cpp).
    void playPause();
    void stopSending();

    double framesPerSecond = 60.0;
    int keyWasDown = 0;
    int keyDown = 0;
    int toneOn = 0;
    int mode = 0;
    int speedCpm = 0;
    double dotMs = 0.0;
    double dotPixels = 0.0;
    double drawSpeed = 0.0;
    double previousDrawSpeed = 0.0;
    double sendDrawSpeed = 0.0;
    int playMinutes = 0;
    int mouseX = 0;
    int mouseY = 0;
    int sendRunning = 0;
    int sendRestart = 0;
    int demoOn = 0;
    int englishSet = 1;
    int numbersOn = 0;
    int signsOn = 0;
    int wiWeOn = 0;
    int blindOn = 0;
    int sendEditable = 1;
    std::array<int, 6> toneSounds{-1, -1, -1, -1, -1, -1};
    int toneSound = -1;
    int waveform = 0;
    double playbackRate = 44100.0;
    int toneHz = 0;
    int backgroundImage = -1;
    int boardImage = -1;
    ImageTriple leftCursorImages{-1, -1, -1};
    ImageTriple rightCursorImages{-1, -1, -1};
    ImageTriple plusImages{-1, -1, -1};
    ImageTriple minusImages{-1, -1, -1};
    ImageTriple playImages{-1, -1, -1};
    ImageTriple pauseImages{-1, -1, -1};
    ImageTriple stopImages{-1, -1, -1};
    ImageTriple replayImages{-1, -1, -1};
    ImageTriple demoImages{-1, -1, -1};
    ImageTriple englishImages{-1, -1, -1};
    ImageTriple japaneseImages{-1, -1, -1};
    ImageTriple numberImages{-1, -1, -1};
    ImageTriple signImages{-1, -1, -1};
    ImageTriple ieImages{-1, -1, -1};
    ImageTriple blindImages{-1, -1, -1};
    int labelFont = -1;
    kit::Colour black = 0;
    std::unique_ptr<ModeSet> modeSet;
    std::unique_ptr<ControlPanel> panel;
    int tapeMarkCount = 0;
};

extern App* theApp;

// Where the program keeps its files, relative to the working directory.
namespace paths {
inline constexpr const char* settingsFile = "config/config.dat";
inline constexpr const char* iconFile = "resource/icon.png";
}  // namespace paths
