// The settings' range rules and their conversion to and from the file's values.
#include "core/Settings.h"

namespace {

// Callers pass a setting's own min and max as low and high, so a value already in range comes back
// unchanged.
int clampInt(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

int clampPlayMinutes(int minutes) {
    return clampInt(minutes, Settings::minPlayMinutes, Settings::maxPlayMinutes);
}

double clampDrawSpeed(double speed) {
    if (speed <= Settings::minDrawSpeed) return Settings::minDrawSpeed;
    if (speed >= Settings::maxDrawSpeed) return Settings::maxDrawSpeed;
    return speed;
}

Waveform wrapWaveform(int index) {
    // Out-of-range indexes wrap round instead of clamping: 6 or more gives sine, the first, and
    // any negative gives narrowPulse, the last.
    if (index >= waveformCount) return Waveform::sine;
    if (index < 0) return Waveform::narrowPulse;
    return static_cast<Waveform>(index);
}

int clampToneHz(int hz) { return clampInt(hz, Settings::minToneHz, Settings::maxToneHz); }

int clampSpeedCpm(int cpm) { return clampInt(cpm, Settings::minSpeedCpm, Settings::maxSpeedCpm); }

// A frame lasts 1000/60 ms, so a dot spans that many frames of drawSpeed pixels each: at 60 cpm a
// dot is 100 ms, 6 frames, 6 pixels at speed 1.
double dotPixels(double dotMs, double drawSpeed) { return dotMs * drawSpeed / (1000.0 / framesPerSecond); }

Settings Settings::fromValues(const SettingsValues& values) {
    Settings s;
    s.playMinutes = clampPlayMinutes(values.playMinutes);
    s.drawSpeed = clampDrawSpeed(values.drawSpeed);
    s.waveform = wrapWaveform(values.waveform);
    s.toneHz = clampToneHz(values.toneHz);
    s.speedCpm = clampSpeedCpm(values.speedCpm);
    s.sendDrawSpeed = clampDrawSpeed(values.sendDrawSpeed);
    // The file keeps the kana choice, so 0 means Latin, and any other value, not only 1, means
    // kana.
    s.latin = values.kana == 0;
    s.numbers = values.numbers != 0;
    s.signs = values.signs != 0;
    s.wiWe = values.wiWe != 0;
    s.blind = values.blind != 0;
    return s;
}

SettingsValues Settings::toValues() const {
    SettingsValues v;
    v.playMinutes = playMinutes;
    v.drawSpeed = drawSpeed;
    v.waveform = static_cast<int>(waveform);
    v.toneHz = toneHz;
    v.speedCpm = speedCpm;
    v.sendDrawSpeed = sendDrawSpeed;
    // Booleans are written back as 0 or 1, so a kana value of 2 read from the file is saved as 1.
    v.kana = latin ? 0 : 1;
    v.numbers = numbers ? 1 : 0;
    v.signs = signs ? 1 : 0;
    v.wiWe = wiWe ? 1 : 0;
    v.blind = blind ? 1 : 0;
    return v;
}
