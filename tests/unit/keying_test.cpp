// The Z key and the side tone through whole frames: the key's edges open and close
// the user's gate, the looped sample starts once and stops on release, the actions
// that silence a held key, the random-send demo's gate, waveform and pitch changes
// while keying, the mouse, and samples that failed to load.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/Harness.h"

namespace {

class KeyingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.started()); }
    void TearDown() override { headless::releaseAllKeys(); }

    void zFrame(bool held) {
        if (held) {
            headless::pressKey(kit::key::z);
        } else {
            headless::releaseKey(kit::key::z);
        }
        h.frames(1);
    }
    const headless::SoundState& tone() { return headless::sound(h.app().tone().voice().handle); }

    AppHarness h;
};

char bit(bool b) { return b ? '1' : '0'; }

// Z per frame: '1' held, '0' up, 't' pressed and released again before the frame.
struct EdgeCase {
    const char* name;
    const char* script;
    const char* held;
    const char* pressed;
    const char* released;
    const char* userGate;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class KeyEdges : public KeyingTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(KeyEdges, FollowTheKeyFrameByFrame) {
    const EdgeCase& c = GetParam();
    std::string held, pressed, released, gate, playing;
    const FrameInput& in = h.app().input();
    for (const char* p = c.script; *p; ++p) {
        if (*p == 't') {
            headless::pressKey(kit::key::z);
            headless::releaseKey(kit::key::z);
            h.frames(1);
        } else {
            zFrame(*p == '1');
        }
        held += bit(in.held(kit::key::z));
        pressed += bit(in.pressed(kit::key::z));
        released += bit(in.released(kit::key::z));
        gate += bit(h.app().tone().userGateOpen());
        playing += bit(tone().playing);
    }
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(gate, c.userGate);
    // The sound follows the gate within the same frame.
    EXPECT_EQ(playing, c.userGate);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyEdges,
    ::testing::Values(EdgeCase{"Idle", "000", "000", "000", "000", "000"},
                      EdgeCase{"PressHoldRelease", "01110", "01110", "01000", "00001", "01110"},
                      EdgeCase{"SingleFrameTaps", "10101", "10101", "10101", "01010", "10101"},
                      EdgeCase{"HeldFromTheFirstFrame", "1111", "1111", "1000", "0000", "1111"},
                      // A tap quicker than a frame is held for that one frame (the old program,
                      // sampling the key once a frame, lost it); it sounded between its own
                      // events, so no frame finds the gate open.
                      EdgeCase{"TapBetweenFrames", "0t00", "0100", "0100", "0010", "0000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyingTest, HeldKeyLoopsOneSampleStartedOnce) {
    for (int i = 0; i < 200; ++i) zFrame(true);
    EXPECT_TRUE(tone().playing);
    EXPECT_EQ(tone().timesStarted, 1);
    EXPECT_EQ(tone().timesStopped, 0);
    zFrame(false);
    EXPECT_FALSE(tone().playing);
    EXPECT_EQ(tone().timesStopped, 1);
    for (int i = 0; i < 5; ++i) zFrame(false);
    EXPECT_EQ(tone().timesStopped, 1);
    EXPECT_EQ(tone().timesStarted, 1);
}

// Every action that silences the tone closes the user's gate too: a held Z stays
// silent until its next press.
struct SilencingCase {
    const char* name;
    Mode mode;  // where Z is pressed
    void (*act)(AppHarness&);
};

void PrintTo(const SilencingCase& c, std::ostream* os) { *os << c.name; }

class Silencing : public KeyingTest, public ::testing::WithParamInterface<SilencingCase> {};

TEST_P(Silencing, HeldKeyStaysSilentUntilItsNextPress) {
    const SilencingCase& c = GetParam();
    h.app().setMode(c.mode);
    zFrame(true);
    ASSERT_TRUE(tone().playing);
    c.act(h);
    zFrame(true);
    EXPECT_FALSE(tone().playing);
    EXPECT_FALSE(h.app().tone().userGateOpen());
    for (int i = 0; i < 10; ++i) zFrame(true);
    EXPECT_FALSE(tone().playing);
    EXPECT_EQ(tone().timesStarted, 1);
    zFrame(false);
    zFrame(true);
    EXPECT_TRUE(h.app().tone().userGateOpen());
    EXPECT_TRUE(tone().playing);
    EXPECT_EQ(tone().timesStarted, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, Silencing,
    ::testing::Values(
        SilencingCase{"DemoToggle", Mode::oscillator,
                      [](AppHarness& h) { h.app().apply({ActionKind::toggleDemo}); }},
        SilencingCase{"EnteringRandomSend", Mode::oscillator,
                      [](AppHarness& h) {
                          h.app().apply({ActionKind::modeStep, +3});
                      }},
        SilencingCase{"LeavingRandomSend", Mode::randomSend,
                      [](AppHarness& h) { h.app().setMode(Mode::tape); }},
        SilencingCase{"PlayPause", Mode::randomSend,
                      [](AppHarness& h) { h.app().apply({ActionKind::playPause}); }},
        SilencingCase{"Stop", Mode::randomSend, [](AppHarness& h) { h.app().apply({ActionKind::stop}); }},
        SilencingCase{"Restart", Mode::randomSend,
                      [](AppHarness& h) { h.app().apply({ActionKind::restart}); }},
        SilencingCase{"Rescale", Mode::randomSend,
                      [](AppHarness& h) {
                          h.app().apply({ActionKind::drawSpeedStep, +1});
                      }},
        SilencingCase{"WheelScroll", Mode::randomSend, [](AppHarness&) { headless::turnWheel(-1); }},
        SilencingCase{"PageDown", Mode::randomSend,
                      [](AppHarness& h) {
                          headless::pressKey(kit::key::pageDown);
                          h.frames(1);
                          headless::releaseKey(kit::key::pageDown);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs frames until `done` holds, at most `limit`; false when it never did.
template <class Done>
bool runUntil(AppHarness& h, Done done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
        h.frames(1);
        if (done()) return true;
    }
    return false;
}

// The random-send demo sounds through timed spans of a voice of its own, never through the
// user's loop: the loop is neither started nor stopped by it, nor given a span.
TEST_F(KeyingTest, DemoSpansSoundTheMarksWithoutTouchingTheLoop) {
    h.app().setMode(Mode::randomSend);
    h.app().apply({ActionKind::toggleDemo});
    h.app().apply({ActionKind::playPause});
    const SideTone& gates = h.app().tone();
    ASSERT_TRUE(runUntil(h, [&] { return gates.demoSoundingAt(kit::millis()); }));
    const headless::SoundState& demo = headless::sound(gates.demoVoice().handle);
    EXPECT_TRUE(demo.spanAt(kit::millis()));
    EXPECT_FALSE(gates.userGateOpen());
    ASSERT_TRUE(runUntil(h, [&] { return !gates.demoSoundingAt(kit::millis()); }));
    EXPECT_FALSE(demo.spanAt(kit::millis()));
    EXPECT_EQ(tone().timesStarted, 0);
    EXPECT_EQ(tone().timesStopped, 0);
    EXPECT_TRUE(tone().spans.empty());
    EXPECT_FALSE(demo.playing);
}

// Changed on purpose: a demo mark ending ends only its span, so the user's held key
// sounds on (the old program silenced it).
TEST_F(KeyingTest, ADemoMarkEndingLeavesAHeldKeySounding) {
    h.app().setMode(Mode::randomSend);
    h.app().apply({ActionKind::toggleDemo});
    h.app().apply({ActionKind::playPause});
    const SideTone& gates = h.app().tone();
    auto demoNow = [&] { return gates.demoSoundingAt(kit::millis()); };
    ASSERT_TRUE(runUntil(h, demoNow));
    ASSERT_TRUE(runUntil(h, [&] { return !demoNow(); }));
    zFrame(true);
    ASSERT_TRUE(tone().playing);
    const int started = tone().timesStarted;
    ASSERT_TRUE(runUntil(h, demoNow));
    ASSERT_TRUE(runUntil(h, [&] { return !demoNow(); }));
    EXPECT_TRUE(gates.userGateOpen());
    EXPECT_TRUE(tone().playing);
    EXPECT_EQ(tone().timesStarted, started);
    zFrame(false);
    EXPECT_FALSE(tone().playing);
}

// Changed on purpose: the new voice starts at once, not at the next frame's tone step.
TEST_F(KeyingTest, WaveformChangeWhileHeldSwitchesSampleAtOnce) {
    zFrame(true);
    const int oldSound = h.app().tone().voice().handle;
    h.app().apply({ActionKind::waveformStep, +1});
    EXPECT_FALSE(headless::sound(oldSound).playing);
    EXPECT_EQ(headless::sound(oldSound).timesStopped, 1);
    const int newSound = h.app().tone().voice().handle;
    ASSERT_NE(newSound, oldSound);
    EXPECT_TRUE(headless::sound(newSound).playing);
    zFrame(true);
    EXPECT_TRUE(headless::sound(newSound).playing);
    EXPECT_EQ(headless::sound(newSound).timesStarted, 1);
    EXPECT_FALSE(headless::sound(oldSound).playing);
    EXPECT_EQ(headless::sound(newSound).frequency, 44100);
}

TEST_F(KeyingTest, ToneChangeWhileSoundingRetunesAtOnce) {
    zFrame(true);
    h.app().apply({ActionKind::toneStep, -220});
    EXPECT_EQ(tone().frequency, 22050);
    EXPECT_TRUE(tone().playing);
    h.app().apply({ActionKind::toneStep, +660});
    EXPECT_EQ(tone().frequency, 88200);
    zFrame(true);
    EXPECT_EQ(tone().timesStarted, 1);
}

TEST_F(KeyingTest, MouseIsReadEveryFrameAndClicksNeverSound) {
    headless::moveMouse(123, 456);
    h.frames(1);
    EXPECT_EQ(h.app().input().mouseX(), 123);
    EXPECT_EQ(h.app().input().mouseY(), 456);
    for (auto [x, y] : {std::pair{300, 300}, std::pair{20, 580}, std::pair{599, 10}}) {
        h.click(x, y);
        EXPECT_FALSE(h.app().tone().wanted());
    }
    EXPECT_EQ(h.app().input().mouseX(), 599);
    EXPECT_EQ(tone().timesStarted, 0);
}

TEST_F(KeyingTest, SamplesLoadInWaveformOrder) {
    const std::vector<std::string> files = {"sound/sin.wav",   "sound/square.wav",  "sound/saw01.wav",
                                            "sound/saw02.wav", "sound/pulse01.wav", "sound/pulse02.wav"};
    for (int i = 0; i < waveformCount; ++i)
        EXPECT_EQ(headless::sound(h.app().tone().voiceOf(static_cast<Waveform>(i)).handle).path,
                  files[static_cast<std::size_t>(i)]);
}

// A sample that failed to load leaves its waveform silent; keying goes on.
TEST(KeyingMissingSample, SilentWaveformStillKeys) {
    struct Guard {
        ~Guard() { headless::clearFailedFiles(); }
    } guard;
    headless::failFile("sound/sin.wav");
    AppHarness h;
    ASSERT_TRUE(h.started());
    const SideTone& tone = h.app().tone();
    EXPECT_FALSE(tone.voiceOf(Waveform::sine).valid());
    EXPECT_FALSE(tone.voice().valid());
    EXPECT_TRUE(tone.voiceOf(Waveform::square).valid());
    headless::pressKey(kit::key::z);
    h.frames(3);
    EXPECT_TRUE(tone.userGateOpen());
    EXPECT_TRUE(h.app().input().held(kit::key::z));
    h.app().apply({ActionKind::waveformStep, +1});
    // Changed on purpose: sounding at once, not from the next frame on.
    EXPECT_TRUE(headless::sound(tone.voiceOf(Waveform::square).handle).playing);
    h.frames(1);
    EXPECT_TRUE(headless::sound(tone.voiceOf(Waveform::square).handle).playing);
    headless::releaseAllKeys();
}

}  // namespace
