// The side tone's voices, gates and tuning.
#include "audio/SideTone.h"

namespace {

// One 440 Hz sample at 44100 Hz per waveform, in Waveform order.
constexpr std::array<const char*, waveformCount> toneFiles{
    "sin.wav", "square.wav", "saw01.wav", "saw02.wav", "pulse01.wav", "pulse02.wav",
};
constexpr double sampleHz = 440.0;
constexpr double sampleRate = 44100.0;

}  // namespace

SideTone::SideTone(const std::filesystem::path& base) {
    for (std::size_t i = 0; i < toneFiles.size(); ++i)
        voices_[i] = SoundId{kit::loadSound((base / "sound" / toneFiles[i]).string())};
    voice_ = voices_[0];
}

SideTone::~SideTone() { kit::deleteAllSounds(); }

int SideTone::playbackRate() const { return static_cast<int>(hz_ / sampleHz * sampleRate); }

void SideTone::setWaveform(Waveform waveform) {
    if (kit::isSoundPlaying(voice_.handle) == 1) kit::stopSound(voice_.handle);
    voice_ = voiceOf(waveform);
    kit::setSoundFrequency(voice_.handle, playbackRate());
    sync();
}

void SideTone::setPitch(int hz) {
    hz_ = hz;
    kit::setSoundFrequency(voice_.handle, playbackRate());
}

void SideTone::setGates(bool user, bool demo) {
    user_ = user;
    demo_ = demo;
    sync();
}

void SideTone::sync() {
    if (wanted()) {
        if (kit::isSoundPlaying(voice_.handle) == 0) kit::playSoundLoop(voice_.handle);
    } else if (kit::isSoundPlaying(voice_.handle) == 1) {
        kit::stopSound(voice_.handle);
    }
}
