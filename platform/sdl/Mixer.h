// The kit's own mixer: every loaded sound is a voice that loops seamlessly at its own
// playback rate and starts and stops with a short raised-cosine ramp, so nothing clicks.
// Plain C++ with no SDL: the caller locks around it, and tests render it offline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sdlkit {

class Mixer {
public:
    static constexpr int sampleRate = 44100;
    // 4 ms: long enough that a 440 Hz tone starts without a click, short enough to feel instant.
    static constexpr int rampFrames = 176;
    // Timed spans a voice holds at once; the demo schedules a frame or two ahead.
    static constexpr int maxSpans = 16;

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

    // Sounds the voice from output frame `start` for `frames` frames (counted as render
    // counts them), besides whatever play/stop want. A span already begun sounds its rest;
    // with every slot taken the oldest span gives way.
    void addSpan(int voice, std::int64_t start, std::int64_t frames);
    // Forgets the voice's spans: a span sounding fades out at once.
    void cancelSpans(int voice);
    // Moves every voice's spans by `frames`, as when the output fell behind (negative) or ran
    // ahead of the times they were given for. A span not yet begun moves whole; one sounding
    // keeps its start and, moved back, ends sooner, so it is never pushed into the next one
    // and never grows. A span moved into the past sounds its rest.
    void moveSpans(std::int64_t frames);
    int spanCount(int voice) const;
    // Nothing sounds and nothing is waiting to: no voice playing or fading, no span ahead.
    bool quiet() const;
    // Output frames rendered so far: the position of the next frame render writes.
    std::int64_t renderedFrames() const { return rendered_; }

    // The level of the whole mix, 0..1; it moves there over rampFrames so nothing clicks.
    void setGain(double gain);
    double gain() const { return gainTarget_; }

    // Mixes `frames` mono frames into out (overwriting it), clipped to -1..1.
    void render(float* out, int frames);

private:
    struct Span {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    struct Voice {
        std::vector<float> samples;
        std::array<Span, maxSpans> spans{};
        int spanCount = 0;
        bool spanHeld = false;  // the last frame rendered was inside a span
        double position = 0.0;
        double step = 1.0;
        int ramp = 0;          // 0 silent .. rampFrames full level
        bool wanted = false;   // play asked for and not stopped since
        bool restart = false;  // fade out, then start again from the top
    };

    Voice* find(int voice);
    const Voice* find(int voice) const;
    void renderVoice(Voice& v, float* out, int frames) const;
    static bool spanned(const Voice& v, std::int64_t frame);
    static void dropEndedSpans(Voice& v, std::int64_t before);

    std::vector<Voice> voices_;
    std::array<float, rampFrames + 1> rampGain_{};
    std::int64_t rendered_ = 0;
    double gain_ = 1.0;
    double gainTarget_ = 1.0;
};

}  // namespace sdlkit
