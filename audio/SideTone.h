// The one owner of the side tone. The user's key opens a gate: the tone sounds while
// it is held. The random-send demo schedules timed spans on the audio clock instead, so
// its marks and gaps keep their lengths to the sample whatever the frames do. The tone
// sounds while either wants it, in the chosen waveform and pitch.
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

    SoundId voice() const { return voice_; }
    SoundId voiceOf(Waveform waveform) const { return voices_[static_cast<std::size_t>(waveform)]; }
    // The voice's playback rate in Hz: the samples are 440 Hz at 44.1 kHz.
    int playbackRate() const;

private:
    // Starts or stops the voice's loop to match the user's gate; a voice already sounding
    // goes on untouched, so a held tone loops seamlessly.
    void setUserGate(bool open);

    std::array<SoundId, waveformCount> voices_{};
    SoundId voice_;
    int hz_ = 440;
    bool user_ = false;
    bool awake_ = false;
    std::vector<DemoSpan> demo_;
};
