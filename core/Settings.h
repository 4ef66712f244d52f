// The user's settings as one value with its own range rules, and the timing that
// follows from them. config/config.dat stores them (core/SettingsFile.h).
#pragma once

#include "core/SettingsFile.h"

enum class Waveform { sine, square, triangle, sawtooth, pulse, narrowPulse };
constexpr int waveformCount = 6;

struct Settings {
    static constexpr int minPlayMinutes = 1, maxPlayMinutes = 10;
    static constexpr double minDrawSpeed = 1.0, maxDrawSpeed = 10.0;
    static constexpr int minToneHz = 110, maxToneHz = 880;
    static constexpr int minSpeedCpm = 5, maxSpeedCpm = 300;

    int playMinutes = 2;
    double drawSpeed = 1.0;  // the note and tape modes'
    Waveform waveform = Waveform::sine;
    int toneHz = 440;
    int speedCpm = 60;
    double sendDrawSpeed = 1.0;  // random send's own, in the same range
    bool latin = true;           // Latin letters, else kana
    bool numbers = false;
    bool signs = false;
    bool wiWe = false;
    bool blind = false;

    // The file's values, each brought into range.
    static Settings fromValues(const SettingsValues& values);
    SettingsValues toValues() const;

    // Length of one dot in milliseconds at the set speed (a character is ten dots on average).
    double dotMs() const { return 60000.0 / (speedCpm * 10); }
};

// The range rules, one per setting. A waveform index past either end comes round.
int clampPlayMinutes(int minutes);
double clampDrawSpeed(double speed);
Waveform wrapWaveform(int index);
int clampToneHz(int hz);
int clampSpeedCpm(int cpm);

// The frames run at this rate. The note page and the tape move by the frame; random send
// moves by its clock, as far in a 60th of a second as the others in a frame.
constexpr double framesPerSecond = 60.0;

// Pixels a dot takes on a tape moving `drawSpeed` pixels a frame at 60 frames a second.
double dotPixels(double dotMs, double drawSpeed);
