// The side tone's voices, gates and tuning.
#include "audio/SideTone.h"

#include <vector>

#include "core/Millis.h"
#include "platform/kit.h"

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
    kit::cancelSoundSpans(voice_.handle);
    voice_ = voiceOf(waveform);
    kit::setSoundFrequency(voice_.handle, playbackRate());
    setUserGate(user_);
    // The demo goes on in the new waveform: its spans move over to the new voice.
    const double now = kit::millis();
    for (const DemoSpan& span : demo_)
        if (millis::offset(span.endMs(), now) > 0.0) kit::playSoundSpan(voice_.handle, span.startMs, span.lengthMs);
}

void SideTone::setPitch(int hz) {
    hz_ = hz;
    kit::setSoundFrequency(voice_.handle, playbackRate());
}

void SideTone::setUserGate(bool open) {
    user_ = open;
    if (user_) {
        if (kit::isSoundPlaying(voice_.handle) == 0) kit::playSoundLoop(voice_.handle);
    } else if (kit::isSoundPlaying(voice_.handle) == 1) {
        kit::stopSound(voice_.handle);
    }
}

void SideTone::scheduleDemo(double startMs, double lengthMs) {
    // Spans a few seconds over are history: the list stays a handful long.
    constexpr double keptMs = 2000.0;
    const double now = kit::millis();
    std::erase_if(demo_, [now](const DemoSpan& s) { return millis::offset(now, s.endMs()) > keptMs; });
    demo_.push_back(DemoSpan{startMs, lengthMs});
    kit::playSoundSpan(voice_.handle, startMs, lengthMs);
}

void SideTone::cancelDemo() {
    kit::cancelSoundSpans(voice_.handle);
    demo_.clear();
}

void SideTone::tick(double atMs) {
    // A waveform the tone is not using, a fifth above it (a sine, or a triangle when the
    // tone is a sine): heard as a sign, not taken for a mark.
    constexpr double tickMs = 40.0;
    const SoundId voice = voiceOf(voice_.handle == voiceOf(Waveform::sine).handle ? Waveform::triangle
                                                                                 : Waveform::sine);
    kit::setSoundFrequency(voice.handle, playbackRate() * 3 / 2);
    kit::playSoundSpan(voice.handle, atMs, tickMs);
}

bool SideTone::demoSoundingAt(double ms) const {
    for (const DemoSpan& s : demo_)
        if (const double in = millis::offset(ms, s.startMs); in >= 0.0 && in < s.lengthMs) return true;
    return false;
}

bool SideTone::demoPendingAfter(double ms) const {
    for (const DemoSpan& s : demo_)
        if (millis::offset(s.endMs(), ms) > 0.0) return true;
    return false;
}

bool SideTone::wanted() const { return user_ || demoPendingAfter(kit::millis()); }
