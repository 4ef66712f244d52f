// The kit's own mixer: every loaded sound is a voice that loops seamlessly at its own
// playback rate and starts and stops with a short raised-cosine ramp, so nothing clicks.
// Plain C++ with no SDL: the caller locks around it, and tests render it offline.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace sdlkit {

class Mixer {
public:
    static constexpr int sampleRate = 44100;
    // 4 ms: long enough that a 440 Hz tone starts without a click, short enough to feel instant.
    static constexpr int rampFrames = 176;

    Mixer();

    // Takes a mono sample at sampleRate; returns its voice number (numbers are never reused).
    int addVoice(std::vector<float> samples);
    // Frees one voice or every voice; their numbers stay unused.
    void removeVoice(int voice);
    void removeAll();
    bool hasVoice(int voice) const;

    // Starts from the first sample with a fade-in. A voice still sounding fades out first,
    // then starts from the top, so the jump back never clicks.
    void play(int voice);
    // Fades out; isPlaying answers false at once.
    void stop(int voice);
    // What play/stop asked for last (the fade-out may still be sounding).
    bool isPlaying(int voice) const;
    // Whether the voice still adds anything to the output (a fade included).
    bool isSounding(int voice) const;
    // Playback sample rate in Hz: the sample advances hz / sampleRate per output frame.
    void setRate(int voice, double hz);

    // Mixes `frames` mono frames into out (overwriting it), clipped to -1..1.
    void render(float* out, int frames);

private:
    struct Voice {
        std::vector<float> samples;
        double position = 0.0;
        double step = 1.0;
        int ramp = 0;          // 0 silent .. rampFrames full level
        bool wanted = false;   // play asked for and not stopped since
        bool restart = false;  // fade out, then start again from the top
    };

    Voice* find(int voice);
    const Voice* find(int voice) const;
    void renderVoice(Voice& v, float* out, int frames) const;

    std::vector<Voice> voices_;
    std::array<float, rampFrames + 1> rampGain_{};
};

}  // namespace sdlkit
