// The random-send mode run frame by frame: the text's pool and layout, its run down
// across the reading line with lit marks and the demo tone, keyed marks, scrolling,
// restart, stop, the end of the text, rescaling, and the drawing-speed hand-over.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Millis.h"
#include "core/SettingsFile.h"
#include "core/Random.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMark.h"
#include "tests/unit/CharacterSets.h"
#include "tests/unit/Harness.h"

namespace {

constexpr double eps = 1e-6;
const kit::Colour green = kit::makeColour(0, 255, 0);

// config/config.dat with the settings these tests vary; the rest at their defaults
// (Latin letters only).
SettingsValues config(int minutes, double drawSpeed, int cpm, double sendDrawSpeed) {
    SettingsValues v;
    v.playMinutes = minutes;
    v.drawSpeed = drawSpeed;
    v.speedCpm = cpm;
    v.sendDrawSpeed = sendDrawSpeed;
    return v;
}

// A seed after which the program's first draw picks pool entry `entry` of a pool of `size`.
unsigned seedPicking(std::size_t entry, std::size_t size) {
    for (unsigned seed = 1;; ++seed) {
        std::mt19937 engine(seed);
        if (pickIndex(engine, size) == entry) return seed;
    }
}

bool onLine(const SentMark& m) { return m.top <= readingLineY && m.bottom >= readingLineY; }

class RandomSendTest : public ::testing::Test {
protected:
    // Starts the program with the given settings and enters random send.
    void start(const SettingsValues& values) {
        harness = std::make_unique<AppHarness>(formatSettings(values).c_str());
        ASSERT_TRUE(harness->started());
        app().setMode(Mode::randomSend);
        ASSERT_NE(sendMode(), nullptr);
    }
    // Composes a text whose first character is "Ａ" (Latin letters only) and starts it.
    void playFromA() {
        ASSERT_EQ(RandomSendMode::poolIndices(app().settings()).size(), 26u);
        app().random().seed(seedPicking(0, 26));
        act(ActionKind::playPause);
        ASSERT_TRUE(app().sendRunning());
        ASSERT_EQ(marks().front().charIndex, 0);
    }
    App& app() { return harness->app(); }
    AppHarness& h() { return *harness; }
    void act(ActionKind kind, int step = 0) { app().apply({kind, step}); }
    // Through a const App: the non-const modeAs is the App's own.
    const RandomSendMode* sendMode() { return std::as_const(app()).modeAs<RandomSendMode>(); }
    const RandomSendMode& mode() { return *sendMode(); }
    const std::vector<SentMark>& marks() { return mode().sentMarks(); }
    const std::deque<TapeMark>& keyed() { return mode().keyedMarks(); }
    // The user's voice, and the demo's.
    const headless::SoundState& voice() { return headless::sound(app().tone().voice().handle); }
    const headless::SoundState& demo() { return headless::sound(app().tone().demoVoice().handle); }
    // The head plus every keyed mark, and nothing else, is counted.
    void expectCountExact() { EXPECT_EQ(app().tapeMarkCount(), 1 + static_cast<int>(keyed().size())); }
    // Runs n frames, noting the clock each one ran at.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            lastFrameMs = kit::millis();
            harness->frames(1);
        }
    }
    const std::vector<headless::SoundSpan>& spans() { return demo().spans; }
    std::int32_t lastFrameMs = 0;
    // Runs until the text has run off the window by itself; false if it never did.
    bool runToEnd() {
        for (int frame = 0; frame < 20000 && app().sendRunning(); ++frame) frames(1);
        return !app().sendRunning();
    }
    void clickAt(double x, double y) { harness->click(static_cast<int>(x), static_cast<int>(y)); }
    void clickDrawSpeedPlus() {
        const PanelButton& plus = app().panel().row(SettingRow::Which::drawSpeed)->increaseButton();
        clickAt(plus.centreX(), plus.centreY());
    }

    std::unique_ptr<AppHarness> harness;
};

// ---- composing the text ------------------------------------------------------------

struct PoolCase {
    bool latin, numbers, signs, wiWe;
    std::size_t size;
};

// The table entries of a pool in pool order: the chosen sets one after another, each in its
// own order.
std::vector<int> expectedPool(const PoolCase& c) {
    using namespace charsets;
    std::string labels;
    if (c.latin) {
        labels = latinLetters;
        if (c.signs) labels += latinSigns;
        if (c.numbers) labels += digits;
    } else {
        labels = kana;
        if (c.wiWe) labels += wiWe;
        if (c.signs) labels += kanaSigns;
        if (c.numbers) labels += digits;
    }
    return indicesOf(labels, c.latin ? Alphabet::latin : Alphabet::kana);
}

class PoolTest : public RandomSendTest, public ::testing::WithParamInterface<PoolCase> {};

// 3000 characters: every draw must be the pool entry the engine picks, in the pool's own
// order, and every entry of the pool turns up. (The pool is a local of the composer now,
// so there is nothing left over to free afterwards.)
TEST_P(PoolTest, EachCharacterIsTheDrawnPoolEntry) {
    const PoolCase c = GetParam();
    SettingsValues values = config(10, 1.0, 300, 1.0);
    values.kana = c.latin ? 0 : 1;
    values.numbers = c.numbers;
    values.signs = c.signs;
    values.wiWe = c.wiWe;
    start(values);
    const std::vector<int> pool = expectedPool(c);
    ASSERT_EQ(pool.size(), c.size);
    EXPECT_EQ(RandomSendMode::poolIndices(app().settings()), pool);

    app().random().seed(12345);
    act(ActionKind::playPause);

    std::mt19937 engine(12345);
    std::set<int> seen;
    int count = 0;
    for (const SentMark& m : marks()) {
        if (m.charIndex < 0) continue;
        ASSERT_EQ(m.charIndex, pool[pickIndex(engine, c.size)]) << "character " << count;
        seen.insert(m.charIndex);
        ++count;
    }
    EXPECT_EQ(count, 3000);
    EXPECT_EQ(seen, std::set<int>(pool.begin(), pool.end()));
}

// A seed gives the same text on every machine and library: these letters are what
// std::mt19937's fixed output makes of seed 20261213 (also worked out on its own by the
// e2e suite).
TEST_F(RandomSendTest, ASeedGivesTheSameTextEverywhere) {
    start(config(1, 1.0, 60, 1.0));
    app().random().seed(20261213);
    act(ActionKind::playPause);
    std::string letters;
    for (const SentMark& m : marks())
        if (m.charIndex >= 0 && letters.size() < 10) letters += static_cast<char>('A' + m.charIndex);
    EXPECT_EQ(letters, "GGJWUOUVRO");
}

INSTANTIATE_TEST_SUITE_P(
    AllSixteenSets, PoolTest,
    ::testing::Values(PoolCase{true, false, false, false, 26}, PoolCase{true, false, false, true, 26},
                      PoolCase{true, false, true, false, 35}, PoolCase{true, false, true, true, 35},
                      PoolCase{true, true, false, false, 36}, PoolCase{true, true, false, true, 36},
                      PoolCase{true, true, true, false, 45}, PoolCase{true, true, true, true, 45},
                      PoolCase{false, false, false, false, 48}, PoolCase{false, false, false, true, 50},
                      PoolCase{false, false, true, false, 53}, PoolCase{false, false, true, true, 55},
                      PoolCase{false, true, false, false, 58}, PoolCase{false, true, false, true, 60},
                      PoolCase{false, true, true, false, 63}, PoolCase{false, true, true, true, 65}));

TEST_F(RandomSendTest, TextStartingWithALaysOutDotsDashesAndGaps) {
    start(config(2, 1.0, 20, 1.0));
    EXPECT_NEAR(app().dotPixels(), 18.0, eps);
    playFromA();
    EXPECT_FALSE(app().sendEditable());
    EXPECT_NEAR(mode().startBottom(), 390.0, eps);

    const std::vector<SentMark> m = marks();  // the mark count is this vector's size now
    EXPECT_NEAR(m[0].bottom, 390.0, eps);
    EXPECT_NEAR(m[0].top, 372.0, eps);
    EXPECT_NEAR(m[1].bottom, 354.0, eps);
    EXPECT_NEAR(m[1].top, 300.0, eps);
    EXPECT_EQ(m[1].charIndex, -1);
    EXPECT_NEAR(m[2].bottom, 246.0, eps);
    EXPECT_GE(m[2].charIndex, 0);

    // Dots and dashes; one slot inside a character, three between characters and
    // seven after every fifth.
    int characters = 1;
    for (std::size_t i = 1; i < m.size(); ++i) {
        SCOPED_TRACE("mark " + std::to_string(i));
        const double length = m[i].bottom - m[i].top;
        EXPECT_TRUE(std::abs(length - 18.0) < eps || std::abs(length - 54.0) < eps) << length;
        const double gap = m[i - 1].top - m[i].bottom;
        double expected = 18.0;
        if (m[i].charIndex >= 0) expected = characters++ % 5 == 0 ? 126.0 : 54.0;
        EXPECT_NEAR(gap, expected, eps);
        EXPECT_FALSE(m[i].lit);
    }
    EXPECT_EQ(characters, 40);
}

// The whole text laid out by hand from the International Morse letters: each character's
// own dots and dashes, in five-character groups. (A one-entry pool can no longer be
// planted, so the text the seed gives is laid out instead of seven "Ａ"s.)
TEST_F(RandomSendTest, AppendedCharactersFollowTheGroupRhythm) {
    static const char* const letters[26] = {
        ".-", "-...", "-.-.", "-..",  ".",   "..-.", "--.", "....", "..",   ".---", "-.-",  ".-..", "--",
        "-.", "---",  ".--.", "--.-", ".-.", "...",  "-",   "..-",  "...-", ".--",  "-..-", "-.--", "--.."};
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    const double dot = 18.0;

    std::vector<SentMark> expected;
    double y = 390.0;
    int inGroup = 0;
    for (const SentMark& m : marks()) {
        if (m.charIndex < 0) continue;
        ASSERT_LT(m.charIndex, 26);
        bool first = true;
        for (const char* e = letters[m.charIndex]; *e; ++e) {
            if (!first) y -= dot;  // the slot between two elements
            const double length = *e == '.' ? dot : 3 * dot;
            expected.push_back({y, y - length, false, first ? m.charIndex : -1});
            y -= length;
            first = false;
        }
        y -= (++inGroup % 5 == 0 ? 7 : 3) * dot;
    }
    const std::vector<SentMark>& m = marks();
    ASSERT_EQ(m.size(), expected.size());
    for (std::size_t i = 0; i < m.size(); ++i) {
        SCOPED_TRACE("mark " + std::to_string(i));
        EXPECT_NEAR(m[i].bottom, expected[i].bottom, eps);
        EXPECT_NEAR(m[i].top, expected[i].top, eps);
        EXPECT_EQ(m[i].charIndex, expected[i].charIndex);
    }
}

TEST_F(RandomSendTest, NewCharacterSetAppliesAfterStopAndPlay) {
    start(config(1, 1.0, 60, 1.0));
    act(ActionKind::playPause);
    for (const SentMark& m : marks()) EXPECT_LT(m.charIndex, 26);
    act(ActionKind::chooseKana);
    act(ActionKind::playPause);  // pause: the text stays
    act(ActionKind::playPause);
    for (const SentMark& m : marks()) EXPECT_LT(m.charIndex, 26);
    act(ActionKind::stop);
    EXPECT_FALSE(mode().hasText());
    EXPECT_TRUE(app().sendEditable());
    act(ActionKind::playPause);
    ASSERT_TRUE(mode().hasText());
    for (const SentMark& m : marks()) {
        if (m.charIndex >= 0) {
            EXPECT_TRUE(m.charIndex >= 26 && m.charIndex <= 73) << m.charIndex;
        }
    }
}

// ---- running -------------------------------------------------------------------------

class ReachTest : public RandomSendTest, public ::testing::WithParamInterface<double> {};

TEST_P(ReachTest, FirstMarkReachesTheLineInThe60thFrame) {
    const double s = GetParam();
    start(config(2, 1.0, 20, s));
    EXPECT_EQ(app().drawSpeed(), s);
    playFromA();
    EXPECT_NEAR(marks()[0].bottom, 450 - 60 * s, eps);
    frames(59);
    EXPECT_LT(marks()[0].bottom, 450.0);
    EXPECT_FALSE(marks()[0].lit);
    frames(1);
    EXPECT_NEAR(marks()[0].bottom, 450.0, eps);
    EXPECT_TRUE(marks()[0].lit);
}

INSTANTIATE_TEST_SUITE_P(DrawingSpeeds, ReachTest, ::testing::Values(1.0, 2.0));

// The dot of "Ａ" is lit from frame 60 (bottom on the line) to 78 (top on the line),
// its dash from 96 to 150; with demo each sounds as a span from the moment its lower edge
// reaches the line for exactly its length (300 ms a dot at 20 cpm), given a frame or two
// before it starts. The user's loop is never touched.
TEST_F(RandomSendTest, LitMarksSoundTheDemoTone) {
    start(config(2, 1.0, 20, 1.0));
    act(ActionKind::toggleDemo);
    playFromA();
    struct Step {
        int frame;
        bool dotLit, dashLit;
        std::size_t spansGiven;
    };
    // Each span is given two frames ahead of its start: the dot at 59, the dash at 95.
    const Step steps[] = {{1, false, false, 0},  {58, false, false, 0}, {59, false, false, 1},
                          {60, true, false, 1},  {78, true, false, 1},  {79, false, false, 1},
                          {94, false, false, 1}, {95, false, false, 2}, {96, false, true, 2},
                          {150, false, true, 2}, {151, false, false, 2}};
    int frame = 0;
    double firstFrameMs = 0.0;
    for (const Step& step : steps) {
        frames(step.frame - frame);
        if (frame == 0) firstFrameMs = lastFrameMs;
        frame = step.frame;
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(marks()[0].lit, step.dotLit);
        EXPECT_EQ(marks()[1].lit, step.dashLit);
        EXPECT_EQ(spans().size(), step.spansGiven);
        EXPECT_FALSE(app().tone().userGateOpen());
        EXPECT_FALSE(voice().playing);
    }
    const double frameMs = 1000.0 / 60.0;
    ASSERT_EQ(spans().size(), 2u);
    EXPECT_NEAR(spans()[0].startMs, firstFrameMs + 59 * frameMs, 0.01);
    EXPECT_NEAR(spans()[0].lengthMs, 300.0, 0.01);
    EXPECT_NEAR(spans()[1].startMs, firstFrameMs + 95 * frameMs, 0.01);
    EXPECT_NEAR(spans()[1].lengthMs, 900.0, 0.01);
    EXPECT_EQ(voice().timesStarted, 0);
    EXPECT_FALSE(spans()[0].cancelled || spans()[1].cancelled);
}

TEST_F(RandomSendTest, WithoutDemoLitMarksStaySilent) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    frames(60);
    EXPECT_TRUE(marks()[0].lit);
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_FALSE(voice().playing);
    EXPECT_TRUE(spans().empty());
}

TEST_F(RandomSendTest, SentMarksAreDrawnAsOutlinesWithTicksAndLabels) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    frames(59);
    for (const bool blind : {false, true}) {
        SCOPED_TRACE(blind ? "blind" : "not blind");
        if (blind) act(ActionKind::toggleBlind);
        ASSERT_EQ(app().settings().blind, blind);
        // Frame 60 (or 61): the first mark is lit, its bottom at 450 (451).
        const auto& log = harness->drawnFrame();
        const SentMark first = marks()[0];
        const int bottom = static_cast<int>(first.bottom);
        bool outline = false, leftTick = false, rightTick = false, label = false;
        for (const headless::DrawOp& op : log) {
            if (op.op == headless::Op::box && op.x1 == 293 && op.y2 == bottom) {
                outline =
                    op.x2 == 307 && op.y1 == static_cast<int>(first.top) && !op.filled && op.colour == green;
            }
            if (op.op == headless::Op::line && op.y1 == bottom - 1 && op.y2 == bottom - 1) {
                if (op.x1 == 268 && op.x2 == 292 && op.colour == black) leftTick = true;
                if (op.x1 == 332 && op.x2 == 307 && op.colour == black) rightTick = true;
            }
            if (op.op == headless::Op::text && op.text == "Ａ" && op.x1 == 267 && op.y1 == bottom - 25) {
                label = op.handle == app().assets().labelFont.handle && op.colour == black;
            }
            if (op.op == headless::Op::box && op.x1 == 293 && blind)
                ADD_FAILURE() << "outline drawn while blind";
        }
        EXPECT_EQ(outline, !blind);
        EXPECT_TRUE(leftTick);
        EXPECT_TRUE(rightTick);
        EXPECT_TRUE(label);
    }
}

// At a slow speed every character on the window has its label; at a fast one the characters
// come closer than a label is tall, and the labels drawn leave none overlapping another.
TEST_F(RandomSendTest, LabelsNeverOverlapAndAllShowWhenThereIsRoom) {
    struct Case {
        int cpm;
        bool allLabelled;
    };
    for (const Case c : {Case{60, true}, Case{300, false}}) {
        SCOPED_TRACE(c.cpm);
        harness.reset();  // one program at a time: the kit is one
        start(config(2, 1.0, c.cpm, 1.0));
        playFromA();
        frames(600);  // the window full of characters
        ASSERT_TRUE(app().sendRunning());
        std::vector<int> labelTops;
        for (const headless::DrawOp& op : harness->drawnFrame()) {
            if (op.op == headless::Op::text && op.x1 == 267 && op.handle == app().assets().labelFont.handle)
                labelTops.push_back(op.y1);
        }
        int shown = 0;
        for (const SentMark& m : marks())
            if (m.charIndex >= 0 && m.bottom >= 0.0 && m.top <= 600.0) ++shown;
        ASSERT_GT(shown, 5);
        std::sort(labelTops.begin(), labelTops.end());
        for (std::size_t i = 1; i < labelTops.size(); ++i)
            EXPECT_GE(labelTops[i] - labelTops[i - 1], labelFontSize)
                << "labels at " << labelTops[i - 1] << " and " << labelTops[i] << " overlap";
        if (c.allLabelled)
            EXPECT_EQ(static_cast<int>(labelTops.size()), shown);
        else
            EXPECT_TRUE(labelTops.size() > 3u && static_cast<int>(labelTops.size()) < shown)
                << labelTops.size() << " of " << shown << ": thinned, not all gone";
    }
}

// ---- keyed marks ------------------------------------------------------------------------

struct KeyCase {
    double speed;
    int frames;
};

class KeyedTest : public RandomSendTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyedTest, HeldKeyGivesAMarkOfKPlusOneSteps) {
    const auto [s, k] = GetParam();
    start(config(2, 1.0, 20, s));
    playFromA();
    expectCountExact();
    headless::pressKey(kit::key::z);
    frames(k);
    ASSERT_EQ(keyed().size(), 1u);
    EXPECT_TRUE(keyed()[0].open);
    EXPECT_NEAR(keyed()[0].end, 450.0, eps);
    EXPECT_NEAR(keyed()[0].start, 450.0 + k * s, eps);
    expectCountExact();

    headless::releaseKey(kit::key::z);
    frames(1);
    ASSERT_EQ(keyed().size(), 1u);
    EXPECT_FALSE(keyed()[0].open);
    EXPECT_FALSE(mode().hasOpenMark());
    EXPECT_NEAR(keyed()[0].start - keyed()[0].end, (k + 1) * s, eps);
    frames(1);
    EXPECT_NEAR(keyed()[0].end, 450.0 + s, eps);
    EXPECT_NEAR(keyed()[0].start, 450.0 + (k + 2) * s, eps);

    // A second press is the newest mark, first in the list.
    headless::pressKey(kit::key::z);
    frames(1);
    ASSERT_EQ(keyed().size(), 2u);
    EXPECT_TRUE(keyed()[0].open);
    EXPECT_FALSE(keyed()[1].open);
    EXPECT_TRUE(mode().hasOpenMark());
    expectCountExact();
}

INSTANTIATE_TEST_SUITE_P(Speeds, KeyedTest,
                         ::testing::Values(KeyCase{1.0, 1}, KeyCase{1.0, 10}, KeyCase{3.0, 7}));

// What is scored keeps the keying to its events' times: a tap that falls between two frames
// is as long as it was held, and a gap shorter than a frame still parts two marks.
TEST_F(RandomSendTest, KeyedTimesFollowEachEdgeNotTheFrames) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    frames(2);
    headless::advanceClock(3);
    headless::pressKey(kit::key::z);
    headless::advanceClock(5);
    headless::releaseKey(kit::key::z);
    frames(2);
    ASSERT_EQ(mode().keyedTimes().size(), 1u);
    EXPECT_NEAR(mode().keyedTimes()[0].endMs - mode().keyedTimes()[0].startMs, 5.0, eps) << "the tap's own length";

    headless::pressKey(kit::key::z);
    frames(3);
    headless::advanceClock(2);
    headless::releaseKey(kit::key::z);
    headless::advanceClock(4);
    headless::pressKey(kit::key::z);
    frames(2);
    headless::releaseKey(kit::key::z);
    frames(1);
    const std::vector<TimedMark>& times = mode().keyedTimes();
    ASSERT_EQ(times.size(), 3u) << "the short gap parts two marks";
    EXPECT_NEAR(times[2].startMs - times[1].endMs, 4.0, eps);
}

TEST_F(RandomSendTest, KeyedMarksAreHalfTransparentBars) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    headless::pressKey(kit::key::z);
    frames(5);
    headless::releaseKey(kit::key::z);
    frames(1);
    const auto& log = harness->drawnFrame();  // the bar now spans 451..457
    std::size_t bar = log.size();
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].op == headless::Op::box && log[i].filled && log[i].x1 == 294) bar = i;
    ASSERT_LT(bar, log.size());
    EXPECT_EQ(log[bar].x1, 294);
    EXPECT_EQ(log[bar].y1, 451);
    EXPECT_EQ(log[bar].x2, 306);
    EXPECT_EQ(log[bar].y2, 457);
    EXPECT_EQ(log[bar].colour, black);
    EXPECT_EQ(log[bar].blend, kit::Blend::alpha);
    EXPECT_EQ(log[bar].opacity, 128);
    ASSERT_LT(bar + 1, log.size());
    EXPECT_EQ(log[bar + 1].blend, kit::Blend::none);  // the reading line is opaque again
}

TEST_F(RandomSendTest, PausedKeyAddsNothingButAReleaseStillCloses) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    act(ActionKind::playPause);
    ASSERT_FALSE(app().sendRunning());
    headless::pressKey(kit::key::z);
    frames(3);
    EXPECT_TRUE(keyed().empty());
    expectCountExact();
    headless::releaseKey(kit::key::z);
    frames(1);

    act(ActionKind::playPause);
    headless::pressKey(kit::key::z);
    frames(2);
    act(ActionKind::playPause);  // pause with the key held
    const std::vector<SentMark> before = marks();
    headless::releaseKey(kit::key::z);
    frames(1);
    ASSERT_EQ(keyed().size(), 1u);
    EXPECT_FALSE(keyed()[0].open);
    EXPECT_NEAR(keyed()[0].start, 452.0, eps);  // nothing moved while paused
    EXPECT_FALSE(mode().hasOpenMark());
    EXPECT_NEAR(marks()[0].bottom, before[0].bottom, eps);
    expectCountExact();
}

// ---- the two gates of the side tone -------------------------------------------------------

// The demo and the key sound through gates of their own: the demo's mark ending does
// not cut a held key, and a key let go does not cut the demo's mark. Where they overlap
// the tone goes on without a restart. (The demo used to clear the one tone flag.)
TEST_F(RandomSendTest, DemoAndKeyNeverCutEachOther) {
    start(config(2, 1.0, 20, 1.0));
    act(ActionKind::toggleDemo);
    playFromA();
    const int startedBefore = voice().timesStarted;
    const int stoppedBefore = voice().timesStopped;
    frames(69);  // inside the dot (lit in frames 60..78)
    headless::pressKey(kit::key::z);
    frames(1);
    EXPECT_TRUE(app().tone().demoSoundingAt(lastFrameMs));
    EXPECT_TRUE(app().tone().userGateOpen());
    frames(9);  // frame 79: the dot has left the line
    EXPECT_FALSE(marks()[0].lit);
    EXPECT_FALSE(app().tone().demoSoundingAt(lastFrameMs));
    EXPECT_TRUE(voice().playing) << "the demo's mark ending cut the held key";
    headless::releaseKey(kit::key::z);
    frames(6);  // frame 85, in the gap
    EXPECT_FALSE(voice().playing);

    frames(15);  // frame 100: the dash (lit in frames 96..150) sounds
    ASSERT_TRUE(marks()[1].lit);
    headless::pressKey(kit::key::z);
    frames(5);
    headless::releaseKey(kit::key::z);
    frames(1);  // frame 106
    EXPECT_FALSE(app().tone().userGateOpen());
    EXPECT_FALSE(voice().playing);
    EXPECT_TRUE(demo().spanAt(lastFrameMs)) << "the key let go cut the demo's mark";
    frames(43);  // frame 149
    EXPECT_TRUE(demo().spanAt(lastFrameMs));
    frames(2);  // frame 151: the span ended as the dash's top reached the line
    EXPECT_FALSE(demo().spanAt(lastFrameMs));
    // The loop follows the key alone (two presses); the demo's spans were never cut.
    EXPECT_EQ(voice().timesStarted - startedBefore, 2);
    EXPECT_EQ(voice().timesStopped - stoppedBefore, 2);
    for (const headless::SoundSpan& span : spans()) EXPECT_FALSE(span.cancelled);
}

// ---- scrolling, restart, stop, end -------------------------------------------------------

TEST_F(RandomSendTest, WheelScrollsByNotchesAndPauses) {
    start(config(2, 1.0, 20, 2.0));
    playFromA();
    frames(10);
    const double bottom = marks()[0].bottom;
    headless::turnWheelUnits(60);  // half a notch moves nothing
    frames(1);
    EXPECT_TRUE(app().sendRunning());
    EXPECT_NEAR(marks()[0].bottom, bottom + 2, eps);

    headless::pressKey(kit::key::z);
    frames(1);
    ASSERT_TRUE(app().tone().userGateOpen());
    headless::turnWheelUnits(60);  // completes the notch begun before
    frames(1);
    EXPECT_FALSE(app().sendRunning());
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_FALSE(voice().playing);
    EXPECT_NEAR(marks()[0].bottom, bottom + 4 + 100, eps);
    EXPECT_NEAR(keyed()[0].start, 452.0 + 100, eps);  // keyed marks scroll with the tape
    EXPECT_NEAR(mode().scrollOffset(), 100.0, eps);

    headless::turnWheel(-3);
    frames(1);
    EXPECT_NEAR(marks()[0].bottom, bottom + 4 - 200, eps);
    EXPECT_NEAR(mode().scrollOffset(), -200.0, eps);
}

// Page Down acts on its first frame and every fourth frame while held; Home undoes
// all scrolling since the text was laid out.
TEST_F(RandomSendTest, PageKeysRepeatAndHomeReturns) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    const double bottom = marks()[0].bottom;
    headless::pressKey(kit::key::pageDown);
    frames(9);  // steps in frames 1, 5 and 9
    headless::releaseKey(kit::key::pageDown);
    frames(1);
    EXPECT_FALSE(app().sendRunning());
    EXPECT_NEAR(marks()[0].bottom, bottom - 150, eps);
    headless::pressKey(kit::key::pageUp);
    frames(4);  // step in frame 1 only
    headless::releaseKey(kit::key::pageUp);
    frames(1);
    EXPECT_NEAR(marks()[0].bottom, bottom - 100, eps);
    EXPECT_NEAR(mode().scrollOffset(), -100.0, eps);

    act(ActionKind::playPause);
    headless::pressKey(kit::key::home);
    frames(3);  // once per press
    EXPECT_NEAR(marks()[0].bottom, bottom, eps);
    EXPECT_NEAR(mode().scrollOffset(), 0.0, eps);
    EXPECT_FALSE(app().sendRunning());
    headless::releaseKey(kit::key::home);
    frames(1);

    act(ActionKind::playPause);  // Home with nothing scrolled neither moves nor pauses
    headless::pressKey(kit::key::home);
    frames(1);
    EXPECT_TRUE(app().sendRunning());
    EXPECT_NEAR(marks()[0].bottom, bottom + 1, eps);
}

TEST_F(RandomSendTest, RestartReturnsTheSameTextToItsStartPaused) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    const std::vector<SentMark> original = marks();
    frames(30);
    headless::pressKey(kit::key::z);
    frames(2);
    headless::turnWheel(1);
    frames(1);
    act(ActionKind::playPause);
    frames(5);
    ASSERT_EQ(keyed().size(), 1u);

    act(ActionKind::restart);
    EXPECT_TRUE(mode().restartPending());
    frames(1);
    EXPECT_FALSE(mode().restartPending());
    EXPECT_FALSE(app().sendRunning());
    EXPECT_TRUE(keyed().empty());
    EXPECT_FALSE(mode().hasOpenMark());
    expectCountExact();
    const std::vector<SentMark>& now = marks();
    ASSERT_EQ(now.size(), original.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_NEAR(now[i].bottom, original[i].bottom, eps);
        EXPECT_NEAR(now[i].top, original[i].top, eps);
    }
    // The scroll offset belongs to the layout the restart put back (it used to stay 50).
    EXPECT_NEAR(mode().scrollOffset(), 0.0, eps);
}

TEST_F(RandomSendTest, StopWhileKeyingDiscardsTextAndOpenMark) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    frames(3);
    headless::pressKey(kit::key::z);
    frames(4);
    headless::releaseKey(kit::key::z);
    frames(1);
    headless::pressKey(kit::key::z);
    frames(2);
    ASSERT_EQ(keyed().size(), 2u);
    ASSERT_TRUE(mode().hasOpenMark());
    ASSERT_TRUE(app().tone().userGateOpen());

    act(ActionKind::stop);
    EXPECT_FALSE(app().sendRunning());
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_FALSE(voice().playing);
    EXPECT_TRUE(app().sendEditable());
    EXPECT_FALSE(mode().hasText());
    EXPECT_TRUE(keyed().empty());
    EXPECT_FALSE(mode().hasOpenMark());
    EXPECT_EQ(app().tapeMarkCount(), 1);
    headless::releaseKey(kit::key::z);
    frames(2);
    EXPECT_TRUE(keyed().empty());
    EXPECT_EQ(app().tapeMarkCount(), 1);

    act(ActionKind::playPause);  // a new text
    EXPECT_TRUE(mode().hasText());
    EXPECT_FALSE(app().sendEditable());
}

// A short fast text runs off the window by itself; play there is undone in the same
// frame, restart brings it back.
TEST_F(RandomSendTest, EndOfTextStopsAndPlayCannotResume) {
    start(config(1, 1.0, 5, 10.0));
    act(ActionKind::toggleDemo);
    act(ActionKind::playPause);
    ASSERT_TRUE(runToEnd());
    const std::vector<SentMark> ended = marks();
    EXPECT_GE(ended.back().top, 600.0);
    EXPECT_LT(ended.back().top, 610.0);
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_FALSE(voice().playing);

    act(ActionKind::playPause);
    EXPECT_TRUE(app().sendRunning());
    frames(1);
    EXPECT_FALSE(app().sendRunning());
    EXPECT_NEAR(marks().back().top, ended.back().top, eps);

    act(ActionKind::restart);
    frames(1);
    EXPECT_NEAR(marks()[0].bottom, mode().startBottom(), eps);
    act(ActionKind::playPause);
    frames(1);
    EXPECT_TRUE(app().sendRunning());
}

// How a user ends a held tone after the text has run out.
struct AfterEndCase {
    const char* name;
    bool demo;
    bool restart;  // else stop (Escape)
};

class AfterEndTest : public RandomSendTest, public ::testing::WithParamInterface<AfterEndCase> {};

// The tone is cut once, in the frame the end is reached, even under a held key; a key
// pressed afterwards sounds for as long as it is held (it used to be cut again every
// frame, a one-frame blip), until stop or restart.
TEST_P(AfterEndTest, KeyAfterTheEndSoundsWhileHeld) {
    const AfterEndCase c = GetParam();
    start(config(1, 1.0, 5, 10.0));
    if (c.demo) act(ActionKind::toggleDemo);
    act(ActionKind::playPause);
    // Hold the key through the last frames of the run.
    while (app().sendRunning() && marks().back().top < 600.0 - 5 * 10.0) frames(1);
    headless::pressKey(kit::key::z);
    frames(1);
    ASSERT_TRUE(app().sendRunning());
    ASSERT_TRUE(voice().playing);
    const int stoppedBefore = voice().timesStopped;
    int endFrame = 0;
    while (app().sendRunning() && endFrame < 20) {
        frames(1);
        ++endFrame;
        if (app().sendRunning()) {
            EXPECT_TRUE(voice().playing) << "running frame " << endFrame;
        }
    }
    ASSERT_FALSE(app().sendRunning());
    EXPECT_FALSE(voice().playing) << "not cut in the frame the end was reached";
    EXPECT_FALSE(app().tone().userGateOpen());
    EXPECT_EQ(voice().timesStopped - stoppedBefore, 1);
    const int startedAtEnd = voice().timesStarted;
    frames(10);  // still held: silent, and nothing cut or started again
    EXPECT_FALSE(voice().playing);
    EXPECT_EQ(voice().timesStopped - stoppedBefore, 1);
    EXPECT_EQ(voice().timesStarted, startedAtEnd);

    headless::releaseKey(kit::key::z);
    frames(1);
    headless::pressKey(kit::key::z);
    for (int frame = 1; frame <= 30; ++frame) {
        frames(1);
        ASSERT_TRUE(voice().playing) << "held frame " << frame;
        ASSERT_TRUE(app().tone().userGateOpen()) << "held frame " << frame;
    }
    EXPECT_EQ(voice().timesStarted - startedAtEnd, 1);
    EXPECT_EQ(voice().timesStopped - stoppedBefore, 1);

    if (c.restart) {
        clickAt(700, 100);
    } else {
        headless::pressKey(kit::key::escape);
        frames(1);
    }
    EXPECT_FALSE(voice().playing);
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_EQ(mode().hasText(), c.restart);
    frames(5);  // the key still held sounds again only at its next press
    EXPECT_FALSE(voice().playing);
}

INSTANTIATE_TEST_SUITE_P(
    Enders, AfterEndTest,
    ::testing::Values(AfterEndCase{"Stop", false, false}, AfterEndCase{"Restart", false, true},
                      AfterEndCase{"StopWithDemo", true, false}, AfterEndCase{"RestartWithDemo", true, true}),
    [](const ::testing::TestParamInfo<AfterEndCase>& info) { return std::string(info.param.name); });

// ---- moves of the whole text: scroll offset and lit marks ----------------------------------

// Something a user does that lays the text out anew.
enum class Relayout { restart, stopAndPlay, drawSpeed };

struct RelayoutCase {
    const char* name;
    Relayout move;
};

class RelayoutTest : public RandomSendTest, public ::testing::WithParamInterface<RelayoutCase> {};

// Home after a new layout leaves the text where that layout put it: the scroll made
// before belongs to the old layout (Home used to shift the new one by the old distance).
TEST_P(RelayoutTest, HomeAfterANewLayoutDoesNotMoveIt) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    frames(20);
    h().tap(kit::key::pageDown);
    h().tap(kit::key::pageDown);
    ASSERT_NEAR(mode().scrollOffset(), -100.0, eps);

    switch (GetParam().move) {
        case Relayout::restart:
            clickAt(700, 100);
            break;
        case Relayout::stopAndPlay:
            clickAt(670, 100);
            clickAt(730, 100);
            break;
        case Relayout::drawSpeed:
            clickDrawSpeedPlus();
            ASSERT_EQ(app().drawSpeed(), 1.5);
            break;
    }
    ASSERT_TRUE(mode().hasText());
    EXPECT_NEAR(mode().scrollOffset(), 0.0, eps);
    const bool running = app().sendRunning();
    const double laidOut = marks()[0].bottom;
    const double speed = app().drawSpeed();

    headless::pressKey(kit::key::home);
    frames(1);
    headless::releaseKey(kit::key::home);
    // Nothing scrolled: Home neither moves the text nor pauses it.
    EXPECT_EQ(app().sendRunning(), running);
    EXPECT_NEAR(marks()[0].bottom, laidOut + (running ? speed : 0.0), eps);
    EXPECT_NEAR(mode().scrollOffset(), 0.0, eps);
}

INSTANTIATE_TEST_SUITE_P(Moves, RelayoutTest,
                         ::testing::Values(RelayoutCase{"Restart", Relayout::restart},
                                           RelayoutCase{"StopAndPlay", Relayout::stopAndPlay},
                                           RelayoutCase{"DrawSpeed", Relayout::drawSpeed}),
                         [](const ::testing::TestParamInfo<RelayoutCase>& info) {
                             return std::string(info.param.name);
                         });

// A move of the whole text made while the dot of "Ａ" is lit on the line.
enum class Move { restart, drawSpeed, pageDown, pageUp, wheelBack };

struct LitCase {
    const char* name;
    Move move;
    bool markLandsOnLine;
};

class LitAfterMoveTest : public RandomSendTest, public ::testing::WithParamInterface<LitCase> {};

// After the move, every mark is outlined green exactly when it stands on the reading
// line: nothing stays green where the move took it, and a mark the move brought onto
// the line is green at once (lit used to change only while the text ran).
TEST_P(LitAfterMoveTest, GreenOnlyOnTheReadingLine) {
    const LitCase c = GetParam();
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    frames(65);  // the dot stands at 437..455, the dash at 365..419
    ASSERT_TRUE(marks()[0].lit);

    switch (c.move) {
        case Move::restart:
            clickAt(700, 100);
            break;
        case Move::drawSpeed:
            clickDrawSpeedPlus();
            break;
        case Move::pageDown:
            h().tap(kit::key::pageDown);
            break;
        case Move::pageUp:  // brings the dash onto the line
            h().tap(kit::key::pageUp);
            break;
        case Move::wheelBack:
            headless::turnWheel(-1);
            frames(1);
            break;
    }
    ASSERT_FALSE(app().sendRunning());
    const auto& log = harness->drawnFrame();

    std::map<int, kit::Colour> outlines;  // by upper edge
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::box && op.x1 == 293 && !op.filled) outlines[op.y1] = op.colour;
    int onTheLine = 0;
    for (std::size_t i = 0; i < marks().size(); ++i) {
        const SentMark& m = marks()[i];
        if (m.bottom < 0.0 || m.top > 600.0) continue;
        SCOPED_TRACE("mark " + std::to_string(i));
        EXPECT_EQ(m.lit, onLine(m));
        onTheLine += onLine(m) ? 1 : 0;
        const auto outline = outlines.find(static_cast<int>(m.top));
        ASSERT_NE(outline, outlines.end());
        EXPECT_EQ(outline->second, onLine(m) ? green : black);
    }
    EXPECT_EQ(onTheLine, c.markLandsOnLine ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, LitAfterMoveTest,
    ::testing::Values(LitCase{"Restart", Move::restart, false}, LitCase{"DrawSpeed", Move::drawSpeed, false},
                      LitCase{"PageDown", Move::pageDown, false}, LitCase{"PageUp", Move::pageUp, true},
                      LitCase{"WheelBack", Move::wheelBack, false}),
    [](const ::testing::TestParamInfo<LitCase>& info) { return std::string(info.param.name); });

// Paused in the middle of the lit dash and resumed: the pause cuts the dash's span, and
// resuming sounds the rest of the dash from the resuming frame, exactly as long as the
// dash still takes to leave the line (frames 111..150 of the running text: 39 frames).
TEST_F(RandomSendTest, ResumedInsideALitMarkTheDemoSoundsItsRest) {
    start(config(2, 1.0, 20, 1.0));
    act(ActionKind::toggleDemo);
    playFromA();
    frames(110);  // the dash is lit in frames 96..150
    ASSERT_TRUE(marks()[1].lit);
    ASSERT_EQ(spans().size(), 2u);

    h().tap(kit::key::space);
    ASSERT_FALSE(app().sendRunning());
    EXPECT_TRUE(spans()[1].cancelled);
    EXPECT_FALSE(spans()[0].cancelled) << "a span already over stays";
    EXPECT_TRUE(marks()[1].lit);
    frames(10);
    EXPECT_EQ(spans().size(), 2u) << "nothing is given while paused";

    headless::pressKey(kit::key::space);
    frames(1);
    headless::releaseKey(kit::key::space);
    ASSERT_TRUE(app().sendRunning());
    ASSERT_EQ(spans().size(), 3u);
    EXPECT_NEAR(spans()[2].startMs, lastFrameMs, 0.01);
    EXPECT_NEAR(spans()[2].lengthMs, 39 * 1000.0 / 60.0, 0.01);
    EXPECT_EQ(voice().timesStarted, 0);
}

// ---- the demo's schedule -------------------------------------------------------------

struct ScheduleCase {
    int cpm;
    double drawSpeed;
    std::int32_t clockAt = 0;  // the millis() clock when play is pressed
};

void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.cpm << " cpm at " << c.drawSpeed << " from " << c.clockAt << " ms";
}

class ScheduleTest : public RandomSendTest, public ::testing::WithParamInterface<ScheduleCase> {};

// However the frames fall, every mark sounds exactly its slots times dotMs and every gap
// keeps its slots too (the frame-locked demo made marks a frame longer, gaps a frame
// shorter, and lost marks at 300 cpm). Each span starts as its mark's lower edge reaches
// the line: after the frame before it is first lit, no later than that frame.
TEST_P(ScheduleTest, SpansKeepEveryLengthAndGap) {
    const ScheduleCase c = GetParam();
    start(config(2, 1.0, c.cpm, c.drawSpeed));
    act(ActionKind::toggleDemo);
    act(ActionKind::playPause);
    const double dotMs = app().settings().dotMs();
    const double dotPx = dotPixels(dotMs, c.drawSpeed);
    std::vector<double> firstLitAt(marks().size(), -1.0), frameBefore(marks().size(), -1.0);
    double previousFrameMs = kit::millis() - 17.0;
    const int run = 360 * std::max(1, 60 / c.cpm);  // a dozen marks or more
    for (int frame = 0; frame < run; ++frame) {
        frames(1);
        for (std::size_t i = 0; i < marks().size(); ++i)
            if (marks()[i].lit && firstLitAt[i] < 0) {
                firstLitAt[i] = lastFrameMs;
                frameBefore[i] = previousFrameMs;
            }
        previousFrameMs = lastFrameMs;
    }
    const std::vector<headless::SoundSpan>& given = spans();
    ASSERT_GE(given.size(), 8u);
    ASSERT_LE(given.size(), marks().size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE("mark " + std::to_string(i));
        const SentMark& m = marks()[i];
        const double slots = (m.bottom - m.top) / dotPx;
        EXPECT_NEAR(slots, std::round(slots), 1e-6);
        EXPECT_NEAR(given[i].lengthMs, std::round(slots) * dotMs, 0.01);
        EXPECT_FALSE(given[i].cancelled);
        if (firstLitAt[i] >= 0) {
            EXPECT_GT(millis::offset(given[i].startMs, frameBefore[i]), -1.0);
            EXPECT_LE(millis::offset(given[i].startMs, firstLitAt[i]), 1.0);
        }
        if (i + 1 < given.size()) {
            const double gapSlots = std::round((m.top - marks()[i + 1].bottom) / dotPx);
            EXPECT_NEAR(millis::offset(given[i + 1].startMs, given[i].endMs()), gapSlots * dotMs, 0.01);
        }
    }
    // Each mark once: the last one given is about to reach the line, the next one is not.
    EXPECT_LT(millis::offset(given.back().startMs, lastFrameMs), 2 * 1000.0 / 60.0 + 1.0);
    if (given.size() < marks().size()) {
        EXPECT_LT(firstLitAt[given.size()], 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, ScheduleTest,
                         ::testing::Values(ScheduleCase{60, 1.0}, ScheduleCase{60, 4.0},
                                           ScheduleCase{150, 1.0}, ScheduleCase{150, 2.5},
                                           ScheduleCase{300, 1.0}, ScheduleCase{300, 3.0},
                                           ScheduleCase{300, 10.0}, ScheduleCase{5, 1.0},
                                           ScheduleCase{150, 1.0, 2147483647 - 2500}),
                         [](const auto& info) {
                             const ScheduleCase& c = info.param;
                             return std::to_string(c.cpm) + "cpmAt" +
                                    std::to_string(static_cast<int>(c.drawSpeed * 10)) +
                                    (c.clockAt != 0 ? "AcrossTheClockWrap" : "");
                         });

enum class Cut { pause, stop, restart, wheel, rescale, leave, demoOff };

struct CutCase {
    const char* name;
    Cut cut;
};

class CutTest : public RandomSendTest, public ::testing::WithParamInterface<CutCase> {};

// Whatever stops the tape or the demo in the middle of a sounding dash cuts its span at
// once, and nothing more is given until the tape runs again.
TEST_P(CutTest, CutsTheSoundingSpanAtOnce) {
    start(config(2, 1.0, 20, 1.0));
    act(ActionKind::toggleDemo);
    playFromA();
    frames(110);  // the dash is lit in frames 96..150
    ASSERT_TRUE(demo().spanAt(kit::millis()));
    switch (GetParam().cut) {
        case Cut::pause:
            act(ActionKind::playPause);
            break;
        case Cut::stop:
            act(ActionKind::stop);
            break;
        case Cut::restart:
            act(ActionKind::restart);
            break;
        case Cut::wheel:
            headless::turnWheel(1);
            frames(1);
            break;
        case Cut::rescale:
            act(ActionKind::drawSpeedStep, +1);
            break;
        case Cut::leave:
            act(ActionKind::modeStep, +1);
            break;
        case Cut::demoOff:
            act(ActionKind::toggleDemo);
            break;
    }
    const std::size_t given = spans().size();
    EXPECT_FALSE(demo().spanAt(kit::millis()));
    EXPECT_FALSE(app().tone().wanted());
    for (const headless::SoundSpan& span : spans())
        if (span.endMs() > kit::millis()) {
            EXPECT_TRUE(span.cancelled);
        }
    frames(120);
    EXPECT_EQ(spans().size(), given);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutTest,
                         ::testing::Values(CutCase{"Pause", Cut::pause}, CutCase{"Stop", Cut::stop},
                                           CutCase{"Restart", Cut::restart}, CutCase{"Wheel", Cut::wheel},
                                           CutCase{"Rescale", Cut::rescale}, CutCase{"Leave", Cut::leave},
                                           CutCase{"DemoOff", Cut::demoOff}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame a few ms late re-anchors the schedule: the marks given after it keep their
// lengths and gaps. A long stall starts the schedule again from the line, the mark on it
// sounding its rest from the stalled frame.
TEST_F(RandomSendTest, LateFramesMoveOnlyLaterMarks) {
    start(config(2, 1.0, 60, 1.0));
    act(ActionKind::toggleDemo);
    playFromA();
    frames(70);
    const std::size_t before = spans().size();
    ASSERT_GE(before, 1u);
    headless::advanceClock(10);
    frames(120);
    ASSERT_GT(spans().size(), before + 2);
    const double dotPx = dotPixels(100.0, 1.0);
    for (std::size_t i = before; i < spans().size(); ++i) {
        const SentMark& m = marks()[i];
        EXPECT_FALSE(spans()[i].cancelled);
        EXPECT_NEAR(spans()[i].lengthMs, std::round((m.bottom - m.top) / dotPx) * 100.0, 0.01);
        if (i + 1 < spans().size()) {
            const double gapSlots = std::round((m.top - marks()[i + 1].bottom) / dotPx);
            EXPECT_NEAR(spans()[i + 1].startMs - spans()[i].endMs(), gapSlots * 100.0, 0.01);
        }
    }
}

TEST_F(RandomSendTest, ALongStallSoundsTheRestOfTheMarkOnTheLine) {
    start(config(2, 1.0, 20, 1.0));
    act(ActionKind::toggleDemo);
    playFromA();
    frames(110);  // the dash is lit in frames 96..150
    ASSERT_TRUE(marks()[1].lit);
    headless::advanceClock(2000);
    const int cancelledBefore = demo().timesCancelled;
    frames(1);  // frame 111
    ASSERT_TRUE(marks()[1].lit);
    EXPECT_EQ(demo().timesCancelled, cancelledBefore + 1);
    ASSERT_EQ(spans().size(), 3u);
    EXPECT_NEAR(spans()[2].startMs, lastFrameMs, 0.01);
    EXPECT_NEAR(spans()[2].lengthMs, 39 * 1000.0 / 60.0, 0.01);
}

// A frame up to 250 ms late finds the tape moved on by the time passed, the demo's schedule
// going on; one later than that is a stall: the tape stood, moves one frame's step on, and
// the demo starts again from the line.
struct LateCase {
    std::int32_t lateMs;
    bool stall;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.lateMs << " ms late"; }

class LateFrameTest : public RandomSendTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateFrameTest, TheTapeMovesOnByTheTimeUnlessItStalled) {
    const LateCase c = GetParam();
    start(config(2, 1.0, 20, 1.0));
    act(ActionKind::toggleDemo);
    playFromA();
    frames(1);
    const double setOffMs = lastFrameMs - 1000.0 / 60.0;  // the first frame took one step
    frames(109);
    const double before = marks()[0].bottom;
    const int cancelledBefore = demo().timesCancelled;
    headless::advanceClock(c.lateMs);
    frames(1);
    // Moved on, the tape stands where it is at the late frame's own time.
    const double runOn = mode().startBottom() + (lastFrameMs - setOffMs) * 60.0 / 1000.0;
    EXPECT_NEAR(marks()[0].bottom, c.stall ? before + 1.0 : runOn, eps);
    EXPECT_EQ(demo().timesCancelled - cancelledBefore, c.stall ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lateness, LateFrameTest,
                         ::testing::Values(LateCase{10, false}, LateCase{100, false}, LateCase{240, false},
                                           LateCase{260, true}, LateCase{2000, true}),
                         [](const auto& info) { return std::to_string(info.param.lateMs) + "msLate"; });

// ---- frame rates -----------------------------------------------------------------------

// Frames at a pace of their own: the gaps between them (ms), over and over. Each pattern
// fits half a second exactly, so every run below ends on a frame.
struct FrameSchedule {
    const char* name;
    std::vector<int> gapsMs;
};

void PrintTo(const FrameSchedule& s, std::ostream* os) { *os << s.name; }

// Sixty a second but for one gap of `gapMs` (a multiple of 50) in every half second.
std::vector<int> sixtyWithAGapOf(int gapMs) {
    std::vector<int> gaps{gapMs};
    for (int ms = gapMs; ms < 500; ms += 50) gaps.insert(gaps.end(), {17, 17, 16});
    return gaps;
}

class FrameRateTest : public RandomSendTest, public ::testing::WithParamInterface<FrameSchedule> {
protected:
    // Starts random send on the scripted clock and runs one frame: the tape sets off from it.
    void startOnScriptedClock(const SettingsValues& values) {
        start(values);
        headless::setAutoClock(false);
        frames(1);
        playedAt = kit::millis();
    }
    // Runs the schedule from its start for `ms`; `between(to)` runs before each frame and may
    // move the clock on, up to the frame's time `to`.
    template <typename Between>
    void runFor(int ms, Between between) {
        const std::vector<int>& gaps = GetParam().gapsMs;
        for (int passed = 0, i = 0; passed < ms; i = (i + 1) % static_cast<int>(gaps.size())) {
            passed += gaps[static_cast<std::size_t>(i)];
            const std::int32_t to = millis::add(kit::millis(), gaps[static_cast<std::size_t>(i)]);
            between(to);
            headless::advanceClock(millis::between(to, kit::millis()));
            frames(1);
        }
    }
    void runFor(int ms) {
        runFor(ms, [](std::int32_t) {});
    }
    std::int32_t playedAt = 0;
};

// The tape moves by the time passed, not by the frames drawn: after five seconds of play,
// with a second's pause in the middle, it stands where it stands at sixty frames a second
// (300 steps). It used to move a fixed step a frame: 17 % short at fifty a second.
TEST_P(FrameRateTest, TheTapeKeepsItsSpeedAtAnyFrameRate) {
    for (const double speed : {1.0, 2.5, 10.0}) {
        SCOPED_TRACE("drawing speed " + std::to_string(speed));
        startOnScriptedClock(config(2, 1.0, 60, speed));
        act(ActionKind::playPause);
        runFor(2500);
        act(ActionKind::playPause);
        const double pausedAt = marks()[0].bottom;
        runFor(1000);
        EXPECT_NEAR(marks()[0].bottom, pausedAt, eps);
        act(ActionKind::playPause);
        runFor(2500);
        EXPECT_NEAR(marks()[0].bottom, mode().startBottom() + 300 * speed, 1.0);
    }
}

// With the demo on, keyed exactly as it sounds: each mark is lit just while its span sounds,
// crosses the line at the time a sixty-a-second tape would, and the keying scores perfect.
TEST_P(FrameRateTest, DemoMarksAndScoringKeepOneClock) {
    startOnScriptedClock(config(2, 1.0, 50, 1.0));
    act(ActionKind::toggleDemo);
    act(ActionKind::playPause);
    const std::vector<SentMark> laidOut = marks();
    const double pixelsPerMs = app().drawSpeed() * 60.0 / 1000.0;

    // The key goes down as a span starts and up as it ends, to the millisecond.
    std::size_t next = 0;
    bool down = false;
    const auto keyAlong = [&](std::int32_t to) {
        while (next < spans().size()) {
            const headless::SoundSpan& span = spans()[next];
            const auto at = static_cast<std::int32_t>(std::llround(down ? span.endMs() : span.startMs));
            if (millis::between(at, to) > 0) break;
            if (millis::between(at, kit::millis()) > 0)
                headless::advanceClock(millis::between(at, kit::millis()));
            if (down) {
                headless::releaseKey(kit::key::z);
                ++next;
            } else {
                headless::pressKey(kit::key::z);
            }
            down = !down;
        }
    };
    constexpr double edgeMs = 1.0;  // a frame this near a span's edge may show the mark either way
    runFor(12000, [&](std::int32_t to) {
        keyAlong(to);
        const double now = kit::millis();
        for (std::size_t i = 0; i < spans().size(); ++i) {
            const headless::SoundSpan& span = spans()[i];
            const double in = millis::offset(now, span.startMs);
            const double left = millis::offset(span.endMs(), now);
            if (in > edgeMs && left > edgeMs) {
                EXPECT_TRUE(marks()[i].lit) << "mark " << i << " sounds off the line at " << now;
            }
            if (in < -edgeMs || left < -edgeMs) {
                EXPECT_FALSE(marks()[i].lit) << "mark " << i << " on the line, silent, at " << now;
            }
        }
    });
    ASSERT_GE(spans().size(), 20u);
    for (std::size_t i = 0; i < spans().size(); ++i) {
        SCOPED_TRACE("mark " + std::to_string(i));
        const SentMark& m = marks()[i];
        EXPECT_FALSE(spans()[i].cancelled);
        if (std::isnan(m.offMs)) continue;
        // Never paused, the tape's time is the clock's.
        EXPECT_NEAR(spans()[i].startMs, m.onMs, 0.01);
        EXPECT_NEAR(spans()[i].endMs(), m.offMs, 0.01);
        EXPECT_NEAR(m.onMs, playedAt + (readingLineY - laidOut[i].bottom) / pixelsPerMs, 1.0);
    }

    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    const TextScore& card = *app().resultCard();
    EXPECT_GE(card.charsTotal, 6);
    EXPECT_EQ(card.charsRight, card.charsTotal);
    EXPECT_LT(card.offsetRmsDots, 0.02);
    EXPECT_LT(card.lengthRmsDots, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Schedules, FrameRateTest,
                         ::testing::Values(FrameSchedule{"Sixty", {17, 17, 16}}, FrameSchedule{"Fifty", {20}},
                                           FrameSchedule{"Thirty", {33, 33, 34}},
                                           FrameSchedule{"StalledFortyInEveryHundred", {20, 20, 60}},
                                           FrameSchedule{"Irregular", {10, 25, 15, 30, 20}},
                                           FrameSchedule{"AGapOfATenthEveryHalfSecond", sixtyWithAGapOf(100)}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- drawing speed ------------------------------------------------------------------------

TEST_F(RandomSendTest, SpeedChangeMidTextRescalesFromTheStart) {
    start(config(2, 1.0, 20, 1.0));
    playFromA();
    const std::vector<SentMark> original = marks();
    frames(300);
    headless::pressKey(kit::key::z);
    frames(3);
    ASSERT_EQ(keyed().size(), 1u);
    ASSERT_TRUE(app().tone().userGateOpen());

    act(ActionKind::drawSpeedStep, +2);  // 1.0 -> 2.0
    EXPECT_EQ(app().drawSpeed(), 2.0);
    EXPECT_FALSE(app().sendRunning());
    EXPECT_FALSE(mode().restartPending());
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_TRUE(keyed().empty());
    EXPECT_FALSE(mode().hasOpenMark());
    expectCountExact();
    EXPECT_NEAR(mode().startBottom(), 330.0, eps);

    const std::vector<SentMark> scaled = marks();
    ASSERT_EQ(scaled.size(), original.size());
    EXPECT_NEAR(scaled[0].bottom, 330.0, eps);
    EXPECT_NEAR(scaled[1].bottom, 330.0 - 36 - 36, eps);  // "Ａ": dot, gap, dash doubled
    for (std::size_t i = 0; i < scaled.size(); ++i) {
        SCOPED_TRACE("mark " + std::to_string(i));
        EXPECT_NEAR(scaled[i].bottom - scaled[i].top, 2 * (original[i].bottom - original[i].top), eps);
        if (i > 0) {
            EXPECT_NEAR(scaled[i - 1].top - scaled[i].bottom, 2 * (original[i - 1].top - original[i].bottom),
                        eps);
        }
    }

    // The released key finds no mark; playing on runs the rescaled text at 2 px a frame,
    // and a new text starts where the rescaled one did.
    headless::releaseKey(kit::key::z);
    act(ActionKind::playPause);
    frames(60);
    EXPECT_NEAR(marks()[0].bottom, 450.0, eps);
    EXPECT_TRUE(marks()[0].lit);
    EXPECT_TRUE(keyed().empty());
    act(ActionKind::stop);
    act(ActionKind::playPause);
    EXPECT_NEAR(marks()[0].bottom, 330.0, eps);
}

TEST_F(RandomSendTest, UnchangedSpeedStillRestartsTheText) {
    start(config(2, 1.0, 20, 10.0));
    playFromA();
    const std::vector<SentMark> original = marks();
    frames(20);
    act(ActionKind::drawSpeedStep, +1);  // clamped at 10
    EXPECT_EQ(app().drawSpeed(), 10.0);
    EXPECT_FALSE(app().sendRunning());
    EXPECT_NEAR(marks()[0].bottom, original[0].bottom, eps);
    EXPECT_NEAR(marks().back().top, original.back().top, eps);
}

TEST_F(RandomSendTest, RandomSendKeepsADrawingSpeedOfItsOwn) {
    harness = std::make_unique<AppHarness>(formatSettings(config(2, 3.0, 20, 2.0)).c_str());
    EXPECT_EQ(app().drawSpeed(), 3.0);
    app().setMode(Mode::randomSend);
    EXPECT_EQ(app().drawSpeed(), 2.0);
    EXPECT_EQ(app().settings().drawSpeed, 3.0);  // the other modes' speed waits meanwhile
    EXPECT_NEAR(app().dotPixels(), 36.0, eps);
    EXPECT_EQ(app().tapeMarkCount(), 1);

    act(ActionKind::drawSpeedStep, +1);
    EXPECT_EQ(app().drawSpeed(), 2.5);
    EXPECT_EQ(app().settings().drawSpeed, 3.0);
    act(ActionKind::playPause);
    headless::pressKey(kit::key::z);
    frames(5);
    act(ActionKind::restart);  // a pending restart must not outlive the mode
    app().setMode(Mode::oscillator);
    EXPECT_EQ(sendMode(), nullptr);
    EXPECT_EQ(app().drawSpeed(), 3.0);
    EXPECT_EQ(app().settings().sendDrawSpeed, 2.5);
    EXPECT_NEAR(app().dotPixels(), 54.0, eps);
    EXPECT_FALSE(app().sendRunning());
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_TRUE(app().sendEditable());
    EXPECT_EQ(app().tapeMarkCount(), 0);
    headless::releaseKey(kit::key::z);
    frames(2);

    app().setMode(Mode::randomSend);  // back again: its own speed, no text, no restart
    EXPECT_EQ(app().drawSpeed(), 2.5);
    EXPECT_FALSE(mode().hasText());
    EXPECT_FALSE(mode().restartPending());
    EXPECT_EQ(app().tapeMarkCount(), 1);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Line 2 gets the other modes' speed and line 6 random send's, whichever mode is left at exit.
TEST_F(RandomSendTest, ExitInRandomSendSavesBothSpeeds) {
    harness = std::make_unique<AppHarness>(formatSettings(config(2, 4.0, 20, 0.0)).c_str());
    app().setMode(Mode::randomSend);
    EXPECT_EQ(app().drawSpeed(), 1.0);  // a stored 0 becomes 1 only on entry
    act(ActionKind::drawSpeedStep, +1);
    act(ActionKind::playPause);
    frames(3);
    harness->stop();
    const std::vector<std::string> saved = lines(harness->folder.readSettings());
    ASSERT_EQ(saved.size(), 11u);
    EXPECT_EQ(saved[1], "4.000000");
    EXPECT_EQ(saved[5], "1.500000");
}

TEST_F(RandomSendTest, ExitAfterLeavingRandomSendSavesBothSpeeds) {
    harness = std::make_unique<AppHarness>(formatSettings(config(2, 4.0, 20, 2.0)).c_str());
    app().setMode(Mode::randomSend);
    act(ActionKind::drawSpeedStep, +10);  // 2.0 -> 7.0
    app().setMode(Mode::tape);
    act(ActionKind::drawSpeedStep, +2);  // 4.0 -> 5.0
    harness->stop();
    const std::vector<std::string> saved = lines(harness->folder.readSettings());
    ASSERT_EQ(saved.size(), 11u);
    EXPECT_EQ(saved[1], "5.000000");
    EXPECT_EQ(saved[5], "7.000000");
}

}  // namespace
