// The one owner of the side tone. Two gates open it: the user's key and the
// random-send demo. The tone sounds while either gate is open, in the chosen
// waveform and pitch; every change takes effect at once.
#pragma once

#include <array>
#include <filesystem>

#include "core/Assets.h"
#include "core/Settings.h"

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

    void openUserGate() { setGates(true, demo_); }
    void closeUserGate() { setGates(false, demo_); }
    void openDemoGate() { setGates(user_, true); }
    void closeDemoGate() { setGates(user_, false); }
    // Closes both gates: a held key sounds again only at its next press.
    void silence() { setGates(false, false); }

    bool userGateOpen() const { return user_; }
    bool demoGateOpen() const { return demo_; }
    bool wanted() const { return user_ || demo_; }

    SoundId voice() const { return voice_; }
    SoundId voiceOf(Waveform waveform) const { return voices_[static_cast<std::size_t>(waveform)]; }
    // The voice's playback rate in Hz: the samples are 440 Hz at 44.1 kHz.
    int playbackRate() const;

private:
    void setGates(bool user, bool demo);
    // Starts or stops the voice to match the gates; a voice already sounding goes on
    // untouched, so a held tone loops seamlessly.
    void sync();

    std::array<SoundId, waveformCount> voices_{};
    SoundId voice_;
    int hz_ = 440;
    bool user_ = false;
    bool demo_ = false;
};
