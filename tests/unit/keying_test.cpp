// The Z key and the side tone through whole frames: edges drive toneOn, the looped
// sample starts once and stops on release, waveform and pitch changes while keying,
// the mouse, and samples that failed to load.
#include <string>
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
    const headless::SoundState& tone() { return headless::sound(h.app().toneSound); }

    AppHarness h;
};

// Z held or not per frame ('1' / '0'), and the keying state expected after each frame.
struct EdgeCase {
    const char* name;
    const char* held;
    const char* keyWasDown;
    const char* keyDown;
    const char* toneOn;
};

class KeyEdges : public KeyingTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(KeyEdges, FollowTheKeyFrameByFrame) {
    const EdgeCase& c = GetParam();
    std::string wasDown, down, tone, playing;
    for (const char* p = c.held; *p; ++p) {
        zFrame(*p == '1');
        wasDown += static_cast<char>('0' + h.app().keyWasDown);
        down += static_cast<char>('0' + h.app().keyDown);
        tone += static_cast<char>('0' + h.app().toneOn);
        playing += this->tone().playing ? '1' : '0';
    }
    EXPECT_EQ(wasDown, c.keyWasDown);
    EXPECT_EQ(down, c.keyDown);
    EXPECT_EQ(tone, c.toneOn);
    // The sound follows toneOn within the same frame.
    EXPECT_EQ(playing, c.toneOn);
}

INSTANTIATE_TEST_SUITE_P(Sequences, KeyEdges,
                         ::testing::Values(EdgeCase{"Idle", "000", "000", "000", "000"},
                                           EdgeCase{"PressHoldRelease", "01110", "00111", "01110", "01110"},
                                           EdgeCase{"SingleFrameTaps", "10101", "01010", "10101", "10101"},
                                           EdgeCase{"HeldFromTheFirstFrame", "1111", "0111", "1111", "1111"}),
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

// As a panel action does: toneOn cleared while Z is held silences it until the next press.
TEST_F(KeyingTest, ToneClearedWhileHeldStaysOffUntilTheNextPress) {
    zFrame(true);
    h.app().toneOn = 0;
    zFrame(true);
    EXPECT_FALSE(tone().playing);
    for (int i = 0; i < 10; ++i) zFrame(true);
    EXPECT_EQ(h.app().toneOn, 0);
    EXPECT_EQ(tone().timesStarted, 1);
    zFrame(false);
    zFrame(true);
    EXPECT_EQ(h.app().toneOn, 1);
    EXPECT_TRUE(tone().playing);
    EXPECT_EQ(tone().timesStarted, 2);
}

TEST_F(KeyingTest, WaveformChangeWhileHeldSwitchesSampleNextFrame) {
    zFrame(true);
    const int oldSound = h.app().toneSound;
    h.app().setWaveform(h.app().waveform + 1);
    EXPECT_FALSE(headless::sound(oldSound).playing);
    EXPECT_EQ(headless::sound(oldSound).timesStopped, 1);
    const int newSound = h.app().toneSound;
    ASSERT_NE(newSound, oldSound);
    EXPECT_FALSE(headless::sound(newSound).playing);
    zFrame(true);
    EXPECT_TRUE(headless::sound(newSound).playing);
    EXPECT_EQ(headless::sound(newSound).timesStarted, 1);
    EXPECT_FALSE(headless::sound(oldSound).playing);
    EXPECT_EQ(headless::sound(newSound).frequency, 44100);
}

TEST_F(KeyingTest, ToneChangeWhileSoundingRetunesAtOnce) {
    zFrame(true);
    h.app().setToneHz(220);
    EXPECT_EQ(tone().frequency, 22050);
    EXPECT_TRUE(tone().playing);
    h.app().setToneHz(880);
    EXPECT_EQ(tone().frequency, 88200);
    zFrame(true);
    EXPECT_EQ(tone().timesStarted, 1);
}

// The random-send demo's path: toneOn set and synced within the frame.
TEST_F(KeyingTest, SyncToneStartsAndStopsAtOnce) {
    h.app().toneOn = 1;
    h.app().syncTone();
    EXPECT_TRUE(tone().playing);
    h.app().syncTone();
    EXPECT_EQ(tone().timesStarted, 1);
    h.app().toneOn = 0;
    h.app().syncTone();
    EXPECT_FALSE(tone().playing);
}

TEST_F(KeyingTest, MouseIsReadEveryFrameAndClicksNeverSound) {
    headless::moveMouse(123, 456);
    h.frames(1);
    EXPECT_EQ(h.app().mouseX, 123);
    EXPECT_EQ(h.app().mouseY, 456);
    for (auto [x, y] : {std::pair{300, 300}, std::pair{20, 580}, std::pair{599, 10}}) {
        h.click(x, y);
        EXPECT_EQ(h.app().toneOn, 0);
    }
    EXPECT_EQ(h.app().mouseX, 599);
    EXPECT_EQ(tone().timesStarted, 0);
}

TEST_F(KeyingTest, SamplesLoadInWaveformOrder) {
    const std::vector<std::string> files = {"sound/sin.wav",   "sound/square.wav",  "sound/saw01.wav",
                                            "sound/saw02.wav", "sound/pulse01.wav", "sound/pulse02.wav"};
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(headless::sound(h.app().toneSounds[i]).path, files[i]);
}

// A sample that failed to load leaves its waveform silent; keying goes on.
TEST(KeyingMissingSample, SilentWaveformStillKeys) {
    struct Guard {
        ~Guard() { headless::clearFailedFiles(); }
    } guard;
    headless::failFile("sound/sin.wav");
    AppHarness h;
    ASSERT_TRUE(h.started());
    EXPECT_EQ(h.app().toneSounds[0], -1);
    EXPECT_EQ(h.app().toneSound, -1);
    EXPECT_NE(h.app().toneSounds[1], -1);
    headless::pressKey(kit::key::z);
    h.frames(3);
    EXPECT_EQ(h.app().toneOn, 1);
    EXPECT_EQ(h.app().keyDown, 1);
    h.app().setWaveform(1);
    h.frames(1);
    EXPECT_TRUE(headless::sound(h.app().toneSounds[1]).playing);
    headless::releaseAllKeys();
}

}  // namespace
