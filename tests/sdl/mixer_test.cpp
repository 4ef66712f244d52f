// The mixer rendered offline: pitch follows the playback rate, the loop joins without a
// jump, start and stop ramp without a click, a rate change takes effect at once, and
// timed spans sound for exactly their frames, alone or under the user's loop, and move
// with the output without growing.
#include "platform/sdl/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

using sdlkit::Mixer;

constexpr double amplitude = 0.5;
constexpr int rate = Mixer::sampleRate;

// One second of a 440 Hz tone: exactly 440 cycles, like the tone samples. A cosine starts
// at its peak, so a start without a ramp, or a loop joined wrongly, shows as a big step.
std::vector<float> tone440() {
    std::vector<float> samples(rate);
    for (int i = 0; i < rate; ++i)
        samples[i] = static_cast<float>(amplitude * std::cos(2 * std::numbers::pi * 440.0 * i / rate));
    return samples;
}

// The same tone as a sine: its loop point is where it is steepest, so any slip at the
// join shows as an error against the ideal tone.
std::vector<float> sine440() {
    std::vector<float> samples(rate);
    for (int i = 0; i < rate; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 440.0 * i / rate));
    return samples;
}

std::vector<float> render(Mixer& mixer, int frames) {
    std::vector<float> out(frames);
    mixer.render(out.data(), frames);
    return out;
}

// Pitch from the rising zero crossings over the block.
double measuredHz(const std::vector<float>& block) {
    int crossings = 0;
    for (std::size_t i = 1; i < block.size(); ++i)
        if (block[i - 1] < 0.0f && block[i] >= 0.0f) ++crossings;
    return crossings * static_cast<double>(rate) / static_cast<double>(block.size());
}

double largestStep(const std::vector<float>& block, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double largest = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, block.size()); ++i)
        largest = std::max(largest, static_cast<double>(std::abs(block[i] - block[i - 1])));
    return largest;
}

// The tone's own steepest sample-to-sample step when it sounds at `hz`.
double toneSlope(double hz) { return amplitude * 2 * std::numbers::pi * hz / rate; }
// The most a raised-cosine ramp may add to it.
constexpr double rampSlope = amplitude * std::numbers::pi / (2 * Mixer::rampFrames);
constexpr double slack = 1e-4;

class MixerTest : public ::testing::Test {
protected:
    Mixer mixer;
    int voice = mixer.addVoice(tone440());
};

struct PitchCase {
    double playbackRate;
    double expectedHz;
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.playbackRate << " Hz rate"; }

class MixerPitchTest : public MixerTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(MixerPitchTest, PitchFollowsPlaybackRate) {
    mixer.setRate(voice, GetParam().playbackRate);
    mixer.play(voice);
    render(mixer, 1000);  // past the fade-in
    EXPECT_NEAR(measuredHz(render(mixer, rate)), GetParam().expectedHz, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Rates, MixerPitchTest,
                         ::testing::Values(PitchCase{44100, 440}, PitchCase{66150, 660},
                                           PitchCase{22050, 220}, PitchCase{88200, 880},
                                           PitchCase{47000, 440.0 * 47000 / 44100}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.playbackRate));
                         });

TEST_F(MixerTest, LoopJoinsWithoutAJump) {
    for (double playbackRate : {44100.0, 66150.0, 47000.0}) {
        Mixer m;
        const int v = m.addVoice(sine440());
        m.setRate(v, playbackRate);
        m.play(v);
        // Three passes through the sample, so the loop point is crossed at least twice.
        const auto out = render(m, static_cast<int>(3.0 * rate * rate / playbackRate));
        const double hz = 440.0 * playbackRate / rate;
        EXPECT_LE(largestStep(out, Mixer::rampFrames + 1), toneSlope(hz) + slack) << "rate " << playbackRate;
        // After the fade-in the output is the continuous tone, through every join.
        double worst = 0.0;
        for (std::size_t k = Mixer::rampFrames + 1; k < out.size(); ++k) {
            const double ideal =
                amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(k) / rate);
            worst = std::max(worst, std::abs(out[k] - ideal));
        }
        EXPECT_LT(worst, 1e-3) << "rate " << playbackRate;
    }
}

TEST_F(MixerTest, StartRampsUpWithoutAClick) {
    mixer.play(voice);
    const auto out = render(mixer, 2000);
    EXPECT_LE(std::abs(out[0]), rampSlope + slack);
    EXPECT_LE(largestStep(out), toneSlope(440) + rampSlope + slack);
    // Full level once the ramp is over.
    double peak = 0.0;
    for (std::size_t i = Mixer::rampFrames; i < out.size(); ++i)
        peak = std::max(peak, std::abs(double(out[i])));
    EXPECT_NEAR(peak, amplitude, 1e-3);
}

TEST_F(MixerTest, StopAnswersAtOnceAndFadesToSilenceWithinTheRamp) {
    mixer.play(voice);
    render(mixer, 1234);
    EXPECT_TRUE(mixer.isPlaying(voice));
    mixer.stop(voice);
    EXPECT_FALSE(mixer.isPlaying(voice));
    EXPECT_TRUE(mixer.isSounding(voice)) << "still fading out";
    const auto out = render(mixer, 2000);
    EXPECT_LE(largestStep(out), toneSlope(440) + rampSlope + slack);
    for (std::size_t i = Mixer::rampFrames + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << "frame " << i;
    EXPECT_FALSE(mixer.isSounding(voice));
}

TEST_F(MixerTest, StopDuringFadeInTurnsBackSmoothly) {
    mixer.play(voice);
    auto out = render(mixer, Mixer::rampFrames / 2);
    mixer.stop(voice);
    const auto rest = render(mixer, 1000);
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_LE(largestStep(out), toneSlope(440) + rampSlope + slack);
    EXPECT_EQ(out.back(), 0.0f);
}

TEST_F(MixerTest, PlayWhileFadingOutRestartsFromTheTop) {
    mixer.play(voice);
    auto out = render(mixer, 3000);
    mixer.stop(voice);
    auto fading = render(mixer, 50);
    mixer.play(voice);
    EXPECT_TRUE(mixer.isPlaying(voice));
    const auto after = render(mixer, 4000);
    out.insert(out.end(), fading.begin(), fading.end());
    out.insert(out.end(), after.begin(), after.end());
    EXPECT_LE(largestStep(out), toneSlope(440) + rampSlope + slack);

    // Once faded out and in again, the output is the tone from its first sample on.
    Mixer fresh;
    const int v = fresh.addVoice(tone440());
    fresh.play(v);
    const auto reference = render(fresh, 4000);
    bool found = false;
    for (int delay = 0; delay <= Mixer::rampFrames + 1 && !found; ++delay) {
        bool same = true;
        for (int i = delay; i < 4000 && same; ++i) same = std::abs(after[i] - reference[i - delay]) < 1e-6f;
        found = same;
    }
    EXPECT_TRUE(found);
}

TEST_F(MixerTest, RateChangeWhilePlayingTakesEffectAtOnce) {
    mixer.play(voice);
    const auto before = render(mixer, 4410);
    mixer.setRate(voice, 88200);
    const auto after = render(mixer, 4410);
    EXPECT_NEAR(measuredHz(after), 880, 11);  // 88 cycles in 0.1 s
    std::vector<float> joined(before.end() - 10, before.end());
    joined.insert(joined.end(), after.begin(), after.begin() + 10);
    EXPECT_LE(largestStep(joined), toneSlope(880) + slack) << "no jump where the rate changes";
}

// The volume: a new level is reached within one ramp, without a step in the wave; out of
// range is brought in; silence is silence.
TEST_F(MixerTest, GainGlidesToItsLevelWithoutAClick) {
    mixer.play(voice);
    auto out = render(mixer, 2000);
    mixer.setGain(0.3);
    const auto quieter = render(mixer, 2000);
    out.insert(out.end(), quieter.begin(), quieter.end());
    EXPECT_LE(largestStep(out), toneSlope(440) + amplitude / Mixer::rampFrames + slack);
    double peak = 0.0;
    for (std::size_t i = Mixer::rampFrames; i < quieter.size(); ++i)
        peak = std::max(peak, std::abs(double(quieter[i])));
    EXPECT_NEAR(peak, 0.3 * amplitude, 1e-3);

    mixer.setGain(-1.0);
    EXPECT_EQ(mixer.gain(), 0.0);
    const auto silent = render(mixer, 1000);
    for (std::size_t i = Mixer::rampFrames; i < silent.size(); ++i)
        ASSERT_EQ(silent[i], 0.0f) << "frame " << i;
    EXPECT_TRUE(mixer.isPlaying(voice)) << "a muted voice goes on, unheard";

    mixer.setGain(7.0);
    EXPECT_EQ(mixer.gain(), 1.0);
    const auto back = render(mixer, 2000);
    peak = 0.0;
    for (std::size_t i = Mixer::rampFrames; i < back.size(); ++i)
        peak = std::max(peak, std::abs(double(back[i])));
    EXPECT_NEAR(peak, amplitude, 1e-3);
}

TEST_F(MixerTest, VoicesAddUpAndClip) {
    const int second = mixer.addVoice(std::vector<float>(100, 0.75f));
    mixer.play(second);
    EXPECT_NEAR(render(mixer, 500).back(), 0.75f, 1e-6);
    const int third = mixer.addVoice(std::vector<float>(100, 0.75f));
    mixer.play(third);
    EXPECT_EQ(render(mixer, 500).back(), 1.0f);
}

TEST_F(MixerTest, UnknownAndRemovedVoicesAreIgnored) {
    for (int bad : {-1, 1, 99}) {
        mixer.play(bad);
        mixer.stop(bad);
        mixer.setRate(bad, 1000);
        EXPECT_FALSE(mixer.hasVoice(bad));
        EXPECT_FALSE(mixer.isPlaying(bad));
    }
    mixer.play(voice);
    mixer.removeAll();
    EXPECT_FALSE(mixer.hasVoice(voice));
    EXPECT_EQ(render(mixer, 10).back(), 0.0f);
    EXPECT_NE(mixer.addVoice(tone440()), voice) << "numbers are not reused";
}

// ---- timed spans ---------------------------------------------------------------------

// A level sample: the output is the voice's gain itself, so a span's length reads off it.
class SpanTest : public ::testing::Test {
protected:
    static constexpr float level = 0.5f;
    // Renders in device-sized blocks, as the audio callback does.
    std::vector<float> renderBlocks(int frames, int block = 128) {
        std::vector<float> out(static_cast<std::size_t>(frames));
        for (int at = 0; at < frames; at += block)
            mixer.render(out.data() + at, std::min(block, frames - at));
        return out;
    }
    // Frames at half the level or more: a ramp's half point lies rampFrames / 2 into it at
    // either end, so a span of n frames gives n of them.
    static int loudFrames(const std::vector<float>& out, std::size_t from = 0, std::size_t to = SIZE_MAX) {
        int n = 0;
        for (std::size_t i = from; i < std::min(to, out.size()); ++i) n += out[i] >= level / 2 ? 1 : 0;
        return n;
    }

    Mixer mixer;
    int voice = mixer.addVoice(std::vector<float>(100, level));
};

struct SpanCase {
    const char* name;
    std::int64_t start;
    std::int64_t frames;
};

class SpanLengthTest : public SpanTest, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(SpanLengthTest, SoundsExactlyItsFrames) {
    const SpanCase c = GetParam();
    mixer.addSpan(voice, c.start, c.frames);
    const std::vector<float> out = renderBlocks(static_cast<int>(c.start + c.frames) + 2000);
    EXPECT_NEAR(loudFrames(out), c.frames, 1);
    const auto first = std::find_if(out.begin(), out.end(), [](float v) { return v > 0.0f; }) - out.begin();
    EXPECT_EQ(first, c.start + 1) << "the fade-in begins at the span's first frame";
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_EQ(mixer.spanCount(voice), 0) << "a span over is dropped";
}

INSTANTIATE_TEST_SUITE_P(Lengths, SpanLengthTest,
                         ::testing::Values(SpanCase{"Dot20ms", 1000, 882}, SpanCase{"Dash60ms", 777, 2646},
                                           SpanCase{"Dot200ms", 64, 8820},
                                           SpanCase{"InsideOneBlock", 130, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shorter than two ramps, a span does not reach full level but still sounds, and is over
// within a ramp of its end.
TEST_F(SpanTest, AShortSpanSoundsQuieterRatherThanVanishing) {
    mixer.addSpan(voice, 500, Mixer::rampFrames);
    const std::vector<float> out = renderBlocks(2000);
    const float peak = *std::max_element(out.begin(), out.end());
    EXPECT_GT(peak, 0.9f * level);
    mixer.addSpan(voice, 2500, Mixer::rampFrames / 4);
    const std::vector<float> shorter = renderBlocks(2000);
    const float shortPeak = *std::max_element(shorter.begin(), shorter.end());
    EXPECT_GT(shortPeak, 0.05f * level);
    EXPECT_LT(shortPeak, 0.5f * level);
    EXPECT_TRUE(std::all_of(shorter.begin() + 500 + Mixer::rampFrames / 2, shorter.end(),
                            [](float v) { return v == 0.0f; }));
}

// At 300 characters a minute (20 ms dots) a dot, a one-dot gap and a dot stay two tones
// with true silence between them.
TEST_F(SpanTest, AOneDotGapStaysSilentAt20msDots) {
    constexpr int dot = 882;
    mixer.addSpan(voice, 1000, dot);
    mixer.addSpan(voice, 1000 + 2 * dot, dot);
    const std::vector<float> out = renderBlocks(1000 + 4 * dot);
    EXPECT_NEAR(loudFrames(out, 0, 1000 + 3 * dot / 2), dot, 1);
    EXPECT_NEAR(loudFrames(out, 1000 + 3 * dot / 2), dot, 1);
    const auto silent = std::count(out.begin() + 1000 + dot, out.begin() + 1000 + 2 * dot, 0.0f);
    EXPECT_GE(silent, dot - Mixer::rampFrames);
}

// A span that began before it was given sounds its rest; one over is ignored.
TEST_F(SpanTest, ALateSpanSoundsItsRest) {
    renderBlocks(1000);
    mixer.addSpan(voice, 900, 600);
    mixer.addSpan(voice, 100, 200);
    const std::vector<float> out = renderBlocks(2000);
    EXPECT_NEAR(loudFrames(out), 500, 1);  // from the first frame rendered after it came
}

// The output fell behind (a negative move) or ran ahead of the times the spans were given
// for: a span not yet begun moves whole, one sounding keeps its start and never grows, so
// it ends sooner rather than running into the next.
struct MoveCase {
    const char* name;
    std::int64_t start;
    std::int64_t frames;
    std::int64_t move;
    std::int64_t firstLoud;  // -1: nothing sounds after the move
    std::int64_t lastLoud;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class SpanMoveTest : public SpanTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(SpanMoveTest, MovesWithTheOutput) {
    constexpr int before = 1000;
    const MoveCase c = GetParam();
    mixer.addSpan(voice, c.start, c.frames);
    renderBlocks(before);
    mixer.moveSpans(c.move);
    const std::vector<float> out = renderBlocks(4000);
    const auto loud = [](float v) { return v >= level / 2; };
    const auto first = std::find_if(out.begin(), out.end(), loud);
    if (c.firstLoud < 0) {
        EXPECT_EQ(first, out.end());
        EXPECT_EQ(mixer.spanCount(voice), 0);
        return;
    }
    ASSERT_NE(first, out.end());
    const auto last = std::find_if(out.rbegin(), out.rend(), loud);
    EXPECT_NEAR(before + (first - out.begin()), c.firstLoud, 1);
    EXPECT_NEAR(before + (out.rend() - last) - 1, c.lastLoud, 1);
    EXPECT_EQ(loudFrames(out), std::count_if(first, last.base(), loud)) << "one tone, unbroken";
}

// A span's loud frames run from half a ramp after its start to half a ramp after its end.
constexpr std::int64_t half = Mixer::rampFrames / 2;
INSTANTIATE_TEST_SUITE_P(
    Moves, SpanMoveTest,
    ::testing::Values(MoveCase{"AheadMovesBackWhole", 2000, 882, -500, 1500 + half, 2382 + half},
                      MoveCase{"AheadMovesOnWhole", 2000, 882, 500, 2500 + half, 3382 + half},
                      MoveCase{"SoundingMovedBackEndsSooner", 500, 2000, -300, 1000, 2200 + half},
                      MoveCase{"SoundingMovedOnKeepsItsEnd", 500, 2000, 300, 1000, 2500 + half},
                      MoveCase{"SoundingMovedPastItsEndFadesAtOnce", 500, 800, -400, 1000, 1000 + half},
                      MoveCase{"AheadMovedPartlyPastSoundsItsRest", 1200, 600, -400, 1000 + half,
                               1400 + half},
                      MoveCase{"AheadMovedWhollyPastIsDropped", 1200, 300, -600, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpanTest, CancelFadesOutAtOnce) {
    mixer.addSpan(voice, 0, 10000);
    renderBlocks(2000);
    mixer.cancelSpans(voice);
    EXPECT_EQ(mixer.spanCount(voice), 0);
    const std::vector<float> out = renderBlocks(Mixer::rampFrames + 100);
    EXPECT_LT(out[1], level);
    for (int i = 1; i <= Mixer::rampFrames; ++i) EXPECT_LE(out[i], out[i - 1]);
    EXPECT_EQ(out[Mixer::rampFrames], 0.0f);
    EXPECT_EQ(out.back(), 0.0f);
}

// The device may be closed only while the mixer is quiet: a playing loop, its fade-out and
// a span still ahead all keep it busy; a span over or cancelled does not.
TEST_F(SpanTest, QuietOnlyWhenNothingSoundsOrWaits) {
    EXPECT_TRUE(mixer.quiet()) << "a fresh mixer";
    mixer.play(voice);
    EXPECT_FALSE(mixer.quiet()) << "a loop playing";
    renderBlocks(1000);
    mixer.stop(voice);
    EXPECT_FALSE(mixer.quiet()) << "the loop's fade-out still sounds";
    renderBlocks(Mixer::rampFrames + 1);
    EXPECT_TRUE(mixer.quiet()) << "faded out";
    mixer.addSpan(voice, mixer.renderedFrames() + 44100, 882);
    EXPECT_FALSE(mixer.quiet()) << "a span a second ahead";
    mixer.cancelSpans(voice);
    EXPECT_TRUE(mixer.quiet()) << "the span cancelled before it began";
    mixer.addSpan(voice, mixer.renderedFrames(), 500);
    renderBlocks(500);
    EXPECT_FALSE(mixer.quiet()) << "the span's own fade-out";
    renderBlocks(Mixer::rampFrames + 1);
    EXPECT_TRUE(mixer.quiet()) << "the span over";
}

// The tone sounds while either the user's loop or a span wants it: a key pressed inside a
// span neither restarts nor dips it, a key let go inside one does not cut it, and a span
// ending under a held key does not cut the key.
TEST_F(SpanTest, UserLoopAndSpanSoundTogether) {
    mixer.addSpan(voice, 0, 2000);
    renderBlocks(1000);
    mixer.play(voice);
    std::vector<float> out = renderBlocks(3000);  // the span ends at 1000 in here, the key holds
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == level; }));
    mixer.addSpan(voice, mixer.renderedFrames() + 500, 1000);
    renderBlocks(700);
    mixer.stop(voice);  // let go inside the span: it sounds on until its end
    out = renderBlocks(1000);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 800, [](float v) { return v == level; }));
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_FALSE(mixer.isPlaying(voice));
}

}  // namespace
