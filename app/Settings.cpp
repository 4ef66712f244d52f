// The user's settings on the App: loading and saving config/config.dat, the setters
// that keep each setting in range, and the timing values derived from them.
#include <optional>
#include <string>

#include "app/App.h"
#include "app/SettingsFile.h"
#include "modes/ModeSet.h"
#include "modes/RandomSendMode.h"

namespace {

constexpr int minPlayMinutes = 1, maxPlayMinutes = 10;
constexpr double minDrawSpeed = 1.0, maxDrawSpeed = 10.0;
constexpr int maxWaveform = 5;
constexpr int minToneHz = 110, maxToneHz = 880;
constexpr int minSpeedCpm = 5, maxSpeedCpm = 300;
constexpr double sampleHz = 440.0;  // pitch of every tone sample
constexpr double sampleRate = 44100.0;
constexpr int saveAttempts = 2;

int clampInt(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

void App::loadSettings() {
    SettingsValues values;
    if (std::optional<std::string> text = readSettingsFile(paths::settingsFile)) {
        values = parseSettings(*text);
    } else {
        // First run: leave a file with the defaults; without a config folder nothing is written.
        replaceSettingsFile(paths::settingsFile, formatSettings(values));
    }

    playMinutes = clampInt(values.playMinutes, minPlayMinutes, maxPlayMinutes);
    setDrawSpeed(values.drawSpeed);
    previousDrawSpeed = drawSpeed;
    setWaveform(values.waveform);
    toneHz = clampInt(values.toneHz, minToneHz, maxToneHz);
    playbackRate = toneHz / sampleHz * sampleRate;
    kit::setSoundFrequency(toneSound, static_cast<int>(playbackRate));
    speedCpm = clampInt(values.speedCpm, minSpeedCpm, maxSpeedCpm);
    englishSet = values.kana == 0 ? 1 : 0;
    numbersOn = values.numbers != 0 ? 1 : 0;
    signsOn = values.signs != 0 ? 1 : 0;
    wiWeOn = values.wiWe != 0 ? 1 : 0;
    blindOn = values.blind != 0 ? 1 : 0;
    dotMs = 60000.0 / (speedCpm * 10);
    dotPixels = dotMs * drawSpeed / (1000.0 / framesPerSecond);
    sendDrawSpeed = values.sendDrawSpeed;
}

void App::saveSettings() {
    SettingsValues values;
    values.playMinutes = playMinutes;
    values.drawSpeed = drawSpeed;
    values.waveform = waveform;
    values.toneHz = toneHz;
    values.speedCpm = speedCpm;
    values.sendDrawSpeed = sendDrawSpeed;
    values.kana = englishSet != 1 ? 1 : 0;
    values.numbers = numbersOn == 1 ? 1 : 0;
    values.signs = signsOn == 1 ? 1 : 0;
    values.wiWe = wiWeOn == 1 ? 1 : 0;
    values.blind = blindOn == 1 ? 1 : 0;
    const std::string text = formatSettings(values);
    for (int attempt = 0; attempt < saveAttempts; ++attempt) {
        if (replaceSettingsFile(paths::settingsFile, text)) return;
    }
}

void App::setSpeed(int value) {
    speedCpm = clampInt(value, minSpeedCpm, maxSpeedCpm);
    dotMs = 60000.0 / (speedCpm * 10);
    dotPixels = dotMs * drawSpeed / (1000.0 / framesPerSecond);
}

void App::setDrawSpeed(double value) {
    previousDrawSpeed = drawSpeed;
    drawSpeed = value;
    if (drawSpeed <= minDrawSpeed) {
        drawSpeed = minDrawSpeed;
    } else if (drawSpeed >= maxDrawSpeed) {
        drawSpeed = maxDrawSpeed;
    }
    dotPixels = dotMs * drawSpeed / (1000.0 / framesPerSecond);
    // The random-send tape is laid out for one speed; it is laid out again (and stopped).
    if (modeSet && modeSet->randomSend) modeSet->randomSend->rescale();
}

void App::setWaveform(int value) {
    waveform = value;
    if (waveform > maxWaveform) {
        waveform = 0;
    } else if (waveform < 0) {
        waveform = maxWaveform;
    }
    if (kit::isSoundPlaying(toneSound) == 1) kit::stopSound(toneSound);
    toneSound = toneSounds[static_cast<std::size_t>(waveform)];
    // The new sample starts at the next frame's tone step when the tone is wanted.
    kit::setSoundFrequency(toneSound, static_cast<int>(playbackRate));
}

void App::setToneHz(int value) {
    toneHz = clampInt(value, minToneHz, maxToneHz);
    playbackRate = toneHz / sampleHz * sampleRate;
    kit::setSoundFrequency(toneSound, static_cast<int>(playbackRate));
}
