// The six looped tone samples: one second of a 440 Hz tone per waveform, built by
// additive synthesis so that no harmonic lies above 10 kHz, all at the same loudness.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

constexpr int sampleRate = 44100;
constexpr int toneHz = 440;
constexpr int sampleCount = sampleRate;  // 440 whole cycles: the loop joins seamlessly

struct ToneSample {
    std::string file;  // name inside sound/
    std::vector<std::int16_t> samples;
};

// The six waveforms in the program's order: sine, square, triangle, sawtooth,
// pulse 25 %, pulse 12.5 %.
std::vector<ToneSample> makeToneSamples();

// 16-bit mono PCM RIFF/WAVE file; false when it could not be written.
bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples);

}  // namespace assetgen
