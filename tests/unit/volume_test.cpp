// The sound as the user sets it: F7 / F8 step the volume (held, they repeat) within 0..100 %,
// M mutes and unmutes (and types instead in copy practice), both kept in preferences.ini and
// heard at once; a note says so while muted. The demo sounds in a voice of its own, the set
// interval above the user's tone, while the user's key keeps the tone's pitch.
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Text.h"
#include "tests/unit/Harness.h"

namespace {

// The tests run in the program's own language, Japanese.
constexpr const char* mutedNote = "消音中 (M)";

class SoundTest : public ::testing::Test {
protected:
    void start(const std::string& preferences) {
        harness.reset();  // the last one's folder goes first, and the working folder with it
        harness = std::make_unique<AppHarness>(nullptr, 1, preferences.c_str());
        ASSERT_TRUE(harness->started());
        harness->frames(1);
    }
    App& app() { return harness->app(); }
    const SoundPreferences& sound() { return app().preferences().sound; }
    void tap(int key, int times = 1) {
        for (int i = 0; i < times; ++i) harness->tap(key);
    }
    std::string saved() { return harness->folder.readPreferences(); }
    bool drawn(const std::string& text) {
        for (const headless::DrawOp& op : harness->drawnFrame())
            if (op.text == text) return true;
        return false;
    }

    std::unique_ptr<AppHarness> harness;
};

// ---- volume steps -----------------------------------------------------------------

struct StepCase {
    const char* name;
    const char* written;  // the [sound] entries before start-up
    std::vector<int> keys;
    int volume;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class VolumeSteps : public SoundTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(VolumeSteps, StepByTenWithinTheRangeAndAreKept) {
    const StepCase& c = GetParam();
    start(std::string() + "[sound]\n" + c.written);
    for (int key : c.keys) tap(key);
    EXPECT_EQ(sound().volume, c.volume);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), c.volume / 100.0);
    EXPECT_NE(saved().find("volume = " + std::to_string(c.volume) + "\n"), std::string::npos) << saved();
    // Read back at the next start, and heard at that level from the first frame.
    start(saved());
    EXPECT_EQ(sound().volume, c.volume);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), c.volume / 100.0);
}

namespace k = kit::key;
INSTANTIATE_TEST_SUITE_P(
    Keys, VolumeSteps,
    ::testing::Values(StepCase{"Quieter", "", {k::f7, k::f7, k::f7}, 50},
                      StepCase{"LouderStopsAtAHundred", "", {k::f8, k::f8, k::f8}, 100},
                      StepCase{"QuieterStopsAtNothing", "volume = 10\n", {k::f7, k::f7, k::f7}, 0},
                      StepCase{"UpFromNothing", "volume = 0\n", {k::f8}, 10},
                      StepCase{"DownAndUp", "", {k::f7, k::f8, k::f8}, 90},
                      // A level written by hand steps to the next ten, then on in tens.
                      StepCase{"HandWrittenDown", "volume = 75\n", {k::f7}, 70},
                      StepCase{"HandWrittenUp", "volume = 75\n", {k::f8, k::f8}, 90},
                      StepCase{"HandWrittenNearTheTop", "volume = 97\n", {k::f8}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, TheDefaultIsEightyPercentAndUnmuted) {
    start("");
    EXPECT_EQ(sound().volume, 80);
    EXPECT_FALSE(sound().muted);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), 0.8);
    EXPECT_EQ(sound().demoInterval, 4);
}

// Held, F8 steps on as the board's buttons do, and the file is written once, as it is let go.
TEST_F(SoundTest, AHeldKeyRepeatsAndIsSavedWhenLetGo) {
    start(std::string() + "[sound]\nvolume = 0\n");
    headless::pressKey(k::f8);
    harness->frames(60);  // about a second: the press, a pause, then ten steps a second
    const int held = sound().volume;
    EXPECT_GE(held, 40);
    EXPECT_LT(held, 100);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), held / 100.0) << "heard at every step";
    EXPECT_NE(saved().find("volume = 0\n"), std::string::npos) << "written before the key was let go";
    headless::releaseKey(k::f8);
    harness->frames(1);
    EXPECT_EQ(sound().volume, held);
    EXPECT_NE(saved().find("volume = " + std::to_string(held) + "\n"), std::string::npos) << saved();
}

// ---- mute ---------------------------------------------------------------------------

TEST_F(SoundTest, MTogglesMuteWhichIsHeardSavedAndShown) {
    start("");
    EXPECT_FALSE(drawn(mutedNote));
    tap(k::m);
    EXPECT_TRUE(sound().muted);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), 0.0);
    EXPECT_NE(saved().find("[sound]\nmuted = true\n"), std::string::npos) << saved();
    EXPECT_TRUE(drawn(mutedNote));

    // The volume moves while muted, unheard until the sound comes back at the new level.
    tap(k::f7);
    EXPECT_EQ(sound().volume, 70);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), 0.0);

    // Muted at the next start too.
    start(saved());
    EXPECT_TRUE(sound().muted);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), 0.0);
    EXPECT_TRUE(drawn(mutedNote));

    tap(k::m);
    EXPECT_FALSE(sound().muted);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), 0.7);
    EXPECT_NE(saved().find("muted = false\n"), std::string::npos) << saved();
    EXPECT_FALSE(drawn(mutedNote));
}

TEST_F(SoundTest, TheMutedNoteInEnglish) {
    text::activate(text::Language::english, VELKARO_TEST_CATALOGUES);
    start("[sound]\nmuted = true\n");
    const bool shown = drawn("Muted (M)");
    harness.reset();
    text::activate(text::Language::japanese, VELKARO_TEST_CATALOGUES);
    EXPECT_TRUE(shown);
}

// In copy practice M is a letter of the answer: it types and leaves the sound alone; the
// function keys still step the volume.
TEST_F(SoundTest, InCopyPracticeMTypesInstead) {
    start("");
    app().setMode(Mode::copy);
    harness->frames(1);
    tap(k::m);
    EXPECT_FALSE(sound().muted);
    EXPECT_DOUBLE_EQ(headless::soundVolume(), 0.8);
    tap(k::f8);
    EXPECT_EQ(sound().volume, 90);
    // Elsewhere it mutes again.
    app().setMode(Mode::echo);
    harness->frames(1);
    tap(k::m);
    EXPECT_TRUE(sound().muted);
}

// While F2's prompt is open every key is the prompt's: M becomes the straight key's
// candidate (and is refused), not a mute.
TEST_F(SoundTest, F2sPromptKeepsTheKeys) {
    start("");
    tap(k::f2);
    ASSERT_TRUE(app().choosingKey());
    tap(k::m);
    tap(k::f8);
    EXPECT_FALSE(sound().muted);
    EXPECT_EQ(sound().volume, 80);
}

// ---- the demo's voice -------------------------------------------------------------------

struct IntervalCase {
    const char* written;
    int semitones;
};

void PrintTo(const IntervalCase& c, std::ostream* os) { *os << "+" << c.semitones; }

class DemoVoice : public SoundTest, public ::testing::WithParamInterface<IntervalCase> {};

// The demo's marks go to the demo's voice at the interval's rate; the user keying along
// sounds the user's voice at the tone's rate, and neither takes the other's.
TEST_P(DemoVoice, TheDemoSoundsApartFromTheUsersKey) {
    const IntervalCase& c = GetParam();
    start(std::string() + c.written);
    app().setMode(Mode::randomSend);
    app().apply({ActionKind::toggleDemo});
    app().apply({ActionKind::playPause});
    const SideTone& tone = app().tone();
    const headless::SoundState& user = headless::sound(tone.voice().handle);
    const headless::SoundState& demo = headless::sound(tone.demoVoice().handle);
    bool sounded = false;
    for (int i = 0; i < 600 && !sounded; ++i) {
        harness->frames(1);
        sounded = tone.demoSoundingAt(kit::millis());
    }
    ASSERT_TRUE(sounded);
    headless::pressKey(k::z);
    harness->frames(1);

    const int userRate = static_cast<int>(app().settings().toneHz / 440.0 * 44100.0);
    EXPECT_EQ(user.frequency, userRate);
    EXPECT_EQ(demo.frequency, tone.demoPlaybackRate());
    EXPECT_NEAR(demo.frequency, userRate * std::exp2(c.semitones / 12.0), 1.0);
    EXPECT_TRUE(user.playing);
    EXPECT_TRUE(demo.spanAt(kit::millis()));
    EXPECT_FALSE(demo.playing) << "the user's key looped the demo's voice";
    EXPECT_TRUE(user.spans.empty()) << "the demo sounded in the user's voice";
    headless::releaseKey(k::z);
    harness->frames(1);
    EXPECT_FALSE(user.playing);

    // A new tone moves both, the interval kept.
    app().apply({ActionKind::toneStep, 100});
    const int higher = static_cast<int>(app().settings().toneHz / 440.0 * 44100.0);
    EXPECT_EQ(user.frequency, higher);
    EXPECT_NEAR(demo.frequency, higher * std::exp2(c.semitones / 12.0), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Intervals, DemoVoice,
                         ::testing::Values(IntervalCase{"", 4},
                                           IntervalCase{"[sound]\ndemo_interval = 0\n", 0},
                                           IntervalCase{"[sound]\ndemo_interval = 7\n", 7},
                                           IntervalCase{"[sound]\ndemo_interval = 12\n", 12},
                                           // Past the range: passed over, the default stays.
                                           IntervalCase{"[sound]\ndemo_interval = 13\n", 4}));

}  // namespace
