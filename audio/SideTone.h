// The one owner of the side tone. The user's key opens a gate: the tone sounds while
// it is held. The demo (random send's, and the texts of copy and echo practice) schedules
// timed spans on the audio clock instead, so its marks and gaps keep their lengths to the
// sample whatever the frames do. Both sound in the chosen waveform, each in a voice of its
// own: the user's at the chosen pitch, the demo's an interval above it, so someone keying
// along hears their own timing apart from the text's.
#pragma once

#include <array>
#include <filesystem>
#include <vector>

#include "core/Assets.h"
#include "core/Settings.h"

// One demo mark: from startMs for lengthMs on the millis() clock.
struct DemoSpan {
    double startMs;
    double lengthMs;
    double endMs() const { return startMs + lengthMs; }
};

class SideTone {
public:
    // Loads the six tone samples from sound/ under `base`; a sample that fails leaves
    // its waveform silent.
    explicit SideTone(const std::filesystem::path& base);
    ~SideTone();
    SideTone(const SideTone&) = delete;
    SideTone& operator=(const SideTone&) = delete;

    void setWaveform(Waveform waveform);
    void setPitch(int hz);
    // The demo's pitch above the user's, in semitones (0: the same pitch).
    void setDemoInterval(int semitones);
    // The level of everything sounded, 0..100 %; muted sounds nothing whatever the level.
    void setVolume(int percent, bool muted);

    void openUserGate() { setUserGate(true); }
    void closeUserGate() { setUserGate(false); }
    // Sounds the demo from startMs for lengthMs (millis() clock), given a little ahead.
    void scheduleDemo(double startMs, double lengthMs);
    // Drops every demo span; one sounding stops at once.
    void cancelDemo();
    // A short tick at atMs (millis() clock) in a voice and pitch of its own, apart from both
    // the user's tone and the demo's: a right answer's sign.
    void tick(double atMs);
    // Closes the user's gate and cancels the demo: a held key sounds again only at its
    // next press.
    void silence() {
        setUserGate(false);
        cancelDemo();
    }

    // While a demo may come, the sound device stays ready, so its first mark starts on a
    // settled clock instead of one just opened.
    void keepAwake(bool on) {
        if (on != awake_) kit::keepSoundAwake(on);
        awake_ = on;
    }

    bool userGateOpen() const { return user_; }
    // The demo spans given since the last cancel (those long over are forgotten).
    const std::vector<DemoSpan>& demoSpans() const { return demo_; }
    // Whether a demo span covers `ms`, or is still to come after it.
    bool demoSoundingAt(double ms) const;
    bool demoPendingAfter(double ms) const;
    // The key's gate open, or a demo span sounding or still to come.
    bool wanted() const;

    // The user's voice, and the demo's: the same waveform loaded twice.
    SoundId voice() const { return voice_; }
    SoundId demoVoice() const { return demoVoice_; }
    SoundId voiceOf(Waveform waveform) const { return voices_[static_cast<std::size_t>(waveform)]; }
    SoundId demoVoiceOf(Waveform waveform) const { return demoVoices_[static_cast<std::size_t>(waveform)]; }
    // The voices' playback rates in Hz: the samples are 440 Hz at 44.1 kHz. The demo's is
    // the user's times 2^(interval/12).
    int playbackRate() const;
    int demoPlaybackRate() const;

private:
    // Starts or stops the voice's loop to match the user's gate; a voice already sounding
    // goes on untouched, so a held tone loops seamlessly.
    void setUserGate(bool open);

    std::array<SoundId, waveformCount> voices_{};
    std::array<SoundId, waveformCount> demoVoices_{};
    SoundId voice_;
    SoundId demoVoice_;
    int hz_ = 440;
    int demoInterval_ = 0;
    bool user_ = false;
    bool awake_ = false;
    std::vector<DemoSpan> demo_;
};
