// The side tone's voices, gates and tuning.
#include "audio/SideTone.h"

#include <algorithm>
#include <cmath>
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
    for (std::size_t i = 0; i < toneFiles.size(); ++i) {
        const std::string file = (base / "sound" / toneFiles[i]).string();
        voices_[i] = SoundId{kit::loadSound(file)};
        // Loaded again only when it loaded once: a missing sample is told about once.
        demoVoices_[i] = voices_[i].handle < 0 ? voices_[i] : SoundId{kit::loadSound(file)};
    }
    voice_ = voices_[0];
    demoVoice_ = demoVoices_[0];
}

SideTone::~SideTone() { kit::deleteAllSounds(); }

int SideTone::playbackRate() const { return static_cast<int>(hz_ / sampleHz * sampleRate); }

int SideTone::demoPlaybackRate() const {
    // Cut as the user's is, so at 0 the two are the same rate.
    return static_cast<int>(hz_ * std::exp2(demoInterval_ / 12.0) / sampleHz * sampleRate);
}

void SideTone::setWaveform(Waveform waveform) {
    if (kit::isSoundPlaying(voice_.handle) == 1) kit::stopSound(voice_.handle);
    kit::cancelSoundSpans(voice_.handle);
    kit::cancelSoundSpans(demoVoice_.handle);
    voice_ = voiceOf(waveform);
    demoVoice_ = demoVoiceOf(waveform);
    kit::setSoundFrequency(voice_.handle, playbackRate());
    kit::setSoundFrequency(demoVoice_.handle, demoPlaybackRate());
    setUserGate(user_);
    // The demo goes on in the new waveform: its spans move over to the new voice.
    const double now = kit::millis();
    for (const DemoSpan& span : demo_)
        if (millis::offset(span.endMs(), now) > 0.0)
            kit::playSoundSpan(demoVoice_.handle, span.startMs, span.lengthMs);
}

void SideTone::setPitch(int hz) {
    hz_ = hz;
    kit::setSoundFrequency(voice_.handle, playbackRate());
    kit::setSoundFrequency(demoVoice_.handle, demoPlaybackRate());
}

void SideTone::setDemoInterval(int semitones) {
    demoInterval_ = semitones;
    kit::setSoundFrequency(demoVoice_.handle, demoPlaybackRate());
}

void SideTone::setVolume(int percent, bool muted) {
    kit::setSoundVolume(muted ? 0.0 : std::clamp(percent, 0, 100) / 100.0);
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
    kit::playSoundSpan(demoVoice_.handle, startMs, lengthMs);
}

void SideTone::cancelDemo() {
    kit::cancelSoundSpans(demoVoice_.handle);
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
