// The side tone from the straight key's own events, between frames: the gate opens and
// closes as each event happens, the frame still marks the press, a silenced held key stays
// silent, a mouse button keys only over the practice area, and F2's prompt takes the key.
#include <string>

#include "tests/unit/Harness.h"

namespace {

class KeyWatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.started());
        headless::setAutoClock(false);
        h.app().setMode(Mode::tape);
        h.frames(2);
    }
    void TearDown() override { headless::releaseAllKeys(); }
    const headless::SoundState& voice() { return headless::sound(h.app().tone().voice().handle); }

    AppHarness h{nullptr, 1, "[keying]\nkeys = Z, Mouse Left\n"};
};

TEST_F(KeyWatch, TheGateOpensWhenTheEventArrivesNotAtTheNextFrame) {
    headless::advanceClock(5);
    headless::pressKey(kit::key::z);
    EXPECT_TRUE(h.app().tone().userGateOpen());
    EXPECT_TRUE(voice().playing);
    h.frames(1);
    EXPECT_EQ(voice().timesStarted, 1) << "the frame that sees the press does not start it again";
    EXPECT_TRUE(h.app().modeAs<TapeMode>()->hasOpenMark());
    headless::advanceClock(7);
    headless::releaseKey(kit::key::z);
    EXPECT_FALSE(voice().playing);
    h.frames(1);
    EXPECT_FALSE(h.app().modeAs<TapeMode>()->hasOpenMark());
    EXPECT_EQ(voice().timesStarted, 1);
    EXPECT_EQ(voice().timesStopped, 1);
}

TEST_F(KeyWatch, ATapBetweenFramesSoundsOnlyBetweenItsEventsAndStillLeavesAMark) {
    const int marks = h.app().tapeMarkCount();
    headless::pressKey(kit::key::z);
    EXPECT_TRUE(voice().playing);
    headless::releaseKey(kit::key::z);
    EXPECT_FALSE(voice().playing);
    h.frames(1);
    EXPECT_FALSE(voice().playing);
    EXPECT_EQ(h.app().tapeMarkCount(), marks + 1);
    const TapeMark& mark = h.app().modeAs<TapeMode>()->marks().front();
    EXPECT_GT(mark.end - mark.start, 0.0) << "a frame's length at least";
    h.frames(2);
    EXPECT_EQ(voice().timesStarted, 1);
    EXPECT_EQ(voice().timesStopped, 1);
}

TEST_F(KeyWatch, ASilencedHeldKeyStaysSilentUntilItsNextPress) {
    headless::pressKey(kit::key::z);
    h.frames(1);
    ASSERT_TRUE(voice().playing);
    // The demo switch silences both gates.
    h.app().apply(Action{ActionKind::toggleDemo, 0});
    EXPECT_FALSE(voice().playing);
    h.frames(3);
    EXPECT_FALSE(voice().playing);
    headless::releaseKey(kit::key::z);
    h.frames(1);
    headless::pressKey(kit::key::z);
    EXPECT_TRUE(voice().playing);
}

TEST_F(KeyWatch, TheMouseButtonKeysAtOnceOnlyOverThePracticeArea) {
    headless::moveMouse(780, 436);
    headless::setMouseButtons(kit::mouseLeft);
    EXPECT_FALSE(h.app().tone().wanted());
    headless::setMouseButtons(0);
    h.frames(1);
    headless::moveMouse(300, 300);
    headless::setMouseButtons(kit::mouseLeft);
    EXPECT_TRUE(voice().playing);
    headless::setMouseButtons(0);
    EXPECT_FALSE(voice().playing);
}

TEST_F(KeyWatch, NothingSoundsWhileThePromptIsOpen) {
    h.tap(kit::key::f2);
    ASSERT_TRUE(h.app().choosingKey());
    headless::pressKey(kit::key::rctrl);
    EXPECT_FALSE(h.app().tone().wanted());
    h.frames(1);
    EXPECT_FALSE(h.app().choosingKey());
    EXPECT_FALSE(h.app().tone().wanted());
    headless::releaseKey(kit::key::rctrl);
    h.frames(1);
    headless::pressKey(kit::key::rctrl);
    EXPECT_TRUE(voice().playing);
    headless::pressKey(kit::key::z);
    headless::releaseKey(kit::key::z);
    EXPECT_TRUE(voice().playing) << "Z is no longer the key";
}

// A key held as F2 opens the prompt comes up for everyone: the tone stops, the tape's mark
// closes; after the prompt, still held, it keys nothing until its next press.
TEST_F(KeyWatch, AKeyHeldAsThePromptOpensIsUpUntilItsNextPress) {
    headless::pressKey(kit::key::z);
    h.frames(1);
    ASSERT_TRUE(h.app().modeAs<TapeMode>()->hasOpenMark());
    const int marks = h.app().tapeMarkCount();
    h.tap(kit::key::f2);
    ASSERT_TRUE(h.app().choosingKey());
    EXPECT_FALSE(h.app().tone().wanted());
    EXPECT_FALSE(h.app().modeAs<TapeMode>()->hasOpenMark());
    EXPECT_FALSE(h.app().straightKey().held());
    h.tap(kit::key::escape);
    ASSERT_FALSE(h.app().choosingKey());
    h.frames(2);
    EXPECT_FALSE(h.app().tone().wanted());
    EXPECT_FALSE(h.app().straightKey().held());
    headless::releaseKey(kit::key::z);
    h.frames(1);
    EXPECT_EQ(voice().timesStarted, 1);
    headless::pressKey(kit::key::z);
    EXPECT_TRUE(voice().playing);
    h.frames(1);
    EXPECT_EQ(h.app().tapeMarkCount(), marks + 1);
    EXPECT_TRUE(h.app().modeAs<TapeMode>()->hasOpenMark());
}

}  // namespace
