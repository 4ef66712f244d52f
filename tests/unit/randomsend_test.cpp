// The random-send mode run frame by frame: the text's pool and layout, its run down
// across the reading line with lit marks and the demo tone, keyed marks, scrolling,
// restart, stop, the end of the text, rescaling, and the drawing-speed hand-over.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "modes/ModeSet.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMark.h"
#include "tests/unit/Harness.h"

namespace {

constexpr double eps = 1e-6;

// config/config.dat with the settings these tests vary; the rest at their defaults.
std::string settings(int minutes, double drawSpeed, int cpm, double sendDrawSpeed) {
    std::ostringstream out;
    out << minutes << "\n"
        << drawSpeed << "\n0\n440\n"
        << cpm << "\n"
        << sendDrawSpeed << "\n0\n0\n0\n0\n0\n";
    return out.str();
}

// A seed after which the first draw picks pool entry `entry` of a pool of `size`.
unsigned seedPicking(int entry, int size) {
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % size == entry) return seed;
    }
}

struct Mark {
    double bottom, top;
    int lit, charIndex;
};

class RandomSendTest : public ::testing::Test {
protected:
    // Starts the program with the given settings and enters mode 3.
    void start(const std::string& config) {
        harness = std::make_unique<AppHarness>(config.c_str());
        ASSERT_TRUE(harness->started());
        theApp->setMode(3);
        ASSERT_NE(theApp->modeSet->randomSend, nullptr);
    }
    // Composes a text whose first character is "Ａ" (Latin letters only) and starts it.
    void playFromA() {
        theApp->englishSet = 1;
        theApp->numbersOn = theApp->signsOn = theApp->wiWeOn = 0;
        std::srand(seedPicking(0, 26));
        theApp->playPause();
        ASSERT_EQ(theApp->sendRunning, 1);
        ASSERT_EQ(marks().front().charIndex, 0);
    }
    RandomSendMode& mode() { return *theApp->modeSet->randomSend; }
    std::vector<Mark> marks() {
        std::vector<Mark> out;
        for (SentMark* m = mode().sentMarks->next; m != mode().sentMarks; m = m->next)
            out.push_back({m->bottom, m->top, m->lit, m->charIndex});
        return out;
    }
    std::vector<TapeMark> keyed() {
        std::vector<TapeMark> out;
        for (TapeMark* m = mode().keyedMarks->next; m != mode().keyedMarks; m = m->next) out.push_back(*m);
        return out;
    }
    // The head plus every keyed mark, and nothing else, is alive.
    void expectCountExact() { EXPECT_EQ(theApp->tapeMarkCount, 1 + static_cast<int>(keyed().size())); }
    void frames(int n) { harness->frames(n); }

    std::unique_ptr<AppHarness> harness;
};

// ---- composing the text ------------------------------------------------------------

struct PoolCase {
    int english, numbers, signs, wiWe;
    int size;
};

// The character indices of a pool in pool order, as the sets are concatenated.
std::vector<int> expectedPool(const PoolCase& c) {
    std::vector<int> pool;
    auto add = [&pool](int first, int last) {
        for (int i = first; i <= last; ++i) pool.push_back(i);
    };
    if (c.english) {
        add(0, 25);
        if (c.signs) add(86, 94);
        if (c.numbers) add(76, 85);
    } else {
        add(26, 73);
        if (c.wiWe) add(74, 75);
        if (c.signs) add(95, 99);
        if (c.numbers) add(76, 85);
    }
    return pool;
}

class PoolTest : public RandomSendTest, public ::testing::WithParamInterface<PoolCase> {};

// 3000 characters: every draw must be pool[rand() % size] in the pool's own order,
// and every entry of the pool turns up.
TEST_P(PoolTest, EachCharacterIsTheDrawnPoolEntry) {
    const PoolCase c = GetParam();
    start(settings(10, 1.0, 300, 1.0));
    theApp->englishSet = c.english;
    theApp->numbersOn = c.numbers;
    theApp->signsOn = c.signs;
    theApp->wiWeOn = c.wiWe;
    const std::vector<int> pool = expectedPool(c);
    ASSERT_EQ(static_cast<int>(pool.size()), c.size);

    std::srand(12345);
    mode().generateText();
    EXPECT_EQ(mode().poolSize, 0);
    EXPECT_TRUE(mode().pool.empty());

    std::srand(12345);
    std::set<int> seen;
    int count = 0;
    for (const Mark& m : marks()) {
        if (m.charIndex < 0) continue;
        ASSERT_EQ(m.charIndex, pool[static_cast<std::size_t>(std::rand() % c.size)]) << "character " << count;
        seen.insert(m.charIndex);
        ++count;
    }
    EXPECT_EQ(count, 3000);
    EXPECT_EQ(seen, std::set<int>(pool.begin(), pool.end()));
}

INSTANTIATE_TEST_SUITE_P(AllSixteenSets, PoolTest,
                         ::testing::Values(PoolCase{1, 0, 0, 0, 26}, PoolCase{1, 0, 0, 1, 26},
                                           PoolCase{1, 0, 1, 0, 35}, PoolCase{1, 0, 1, 1, 35},
                                           PoolCase{1, 1, 0, 0, 36}, PoolCase{1, 1, 0, 1, 36},
                                           PoolCase{1, 1, 1, 0, 45}, PoolCase{1, 1, 1, 1, 45},
                                           PoolCase{0, 0, 0, 0, 48}, PoolCase{0, 0, 0, 1, 50},
                                           PoolCase{0, 0, 1, 0, 53}, PoolCase{0, 0, 1, 1, 55},
                                           PoolCase{0, 1, 0, 0, 58}, PoolCase{0, 1, 0, 1, 60},
                                           PoolCase{0, 1, 1, 0, 63}, PoolCase{0, 1, 1, 1, 65}));

TEST_F(RandomSendTest, TextStartingWithALaysOutDotsDashesAndGaps) {
    start(settings(2, 1.0, 20, 1.0));
    EXPECT_NEAR(theApp->dotPixels, 18.0, eps);
    playFromA();
    EXPECT_EQ(theApp->sendEditable, 0);
    EXPECT_NEAR(mode().startBottom, 390.0, eps);

    const std::vector<Mark> m = marks();
    EXPECT_EQ(mode().markCount, static_cast<int>(m.size()));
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
        EXPECT_EQ(m[i].lit, 0);
    }
    EXPECT_EQ(characters, 40);
}

// A one-entry pool gives a text of "Ａ" only, laid out by hand from the table.
TEST_F(RandomSendTest, AppendedCharactersFollowTheGroupRhythm) {
    start(settings(2, 1.0, 20, 1.0));
    RandomSendMode& send = mode();
    send.pool.assign(1, MorseCode{});
    fillCode(send.pool[0], 0);
    send.poolSize = 1;
    send.nextY = 390.0;
    for (int i = 0; i < 7; ++i) send.appendRandomCharacter();
    // Each "Ａ" is 5 slots (90 px); gaps 54 px, and 126 px after the fifth.
    const double starts[] = {390, 246, 102, -42, -186, -402, -546};
    const std::vector<Mark> m = marks();
    ASSERT_EQ(m.size(), 14u);
    EXPECT_EQ(send.markCount, 14);
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE("character " + std::to_string(c));
        EXPECT_NEAR(m[2 * c].bottom, starts[c], eps);
        EXPECT_NEAR(m[2 * c].top, starts[c] - 18, eps);
        EXPECT_NEAR(m[2 * c + 1].bottom, starts[c] - 36, eps);
        EXPECT_NEAR(m[2 * c + 1].top, starts[c] - 90, eps);
        EXPECT_EQ(m[2 * c].charIndex, 0);
        EXPECT_EQ(m[2 * c + 1].charIndex, -1);
    }
    EXPECT_EQ(send.groupCount, 2);
    EXPECT_NEAR(send.nextY, -546 - 90 - 54, eps);
}

TEST_F(RandomSendTest, NewCharacterSetAppliesAfterStopAndPlay) {
    start(settings(1, 1.0, 60, 1.0));
    theApp->englishSet = 1;
    theApp->playPause();
    for (const Mark& m : marks()) EXPECT_LT(m.charIndex, 26);
    theApp->englishSet = 0;
    theApp->playPause();  // pause: the text stays
    theApp->playPause();
    for (const Mark& m : marks()) EXPECT_LT(m.charIndex, 26);
    theApp->stopSending();
    EXPECT_EQ(mode().markCount, 0);
    EXPECT_EQ(theApp->sendEditable, 1);
    theApp->playPause();
    for (const Mark& m : marks()) {
        if (m.charIndex >= 0) {
            EXPECT_TRUE(m.charIndex >= 26 && m.charIndex <= 73) << m.charIndex;
        }
    }
}

// ---- running -------------------------------------------------------------------------

class ReachTest : public RandomSendTest, public ::testing::WithParamInterface<double> {};

TEST_P(ReachTest, FirstMarkReachesTheLineInThe60thFrame) {
    const double s = GetParam();
    start(settings(2, 1.0, 20, s));
    EXPECT_EQ(theApp->drawSpeed, s);
    playFromA();
    EXPECT_NEAR(marks()[0].bottom, 450 - 60 * s, eps);
    frames(59);
    EXPECT_LT(marks()[0].bottom, 450.0);
    EXPECT_EQ(marks()[0].lit, 0);
    frames(1);
    EXPECT_NEAR(marks()[0].bottom, 450.0, eps);
    EXPECT_EQ(marks()[0].lit, 1);
}

INSTANTIATE_TEST_SUITE_P(DrawingSpeeds, ReachTest, ::testing::Values(1.0, 2.0));

// The dot of "Ａ" is lit from frame 60 (bottom on the line) to 78 (top on the line),
// its dash from 96 to 150; with demo the tone sounds exactly then.
TEST_F(RandomSendTest, LitMarksSoundTheDemoTone) {
    start(settings(2, 1.0, 20, 1.0));
    theApp->demoOn = 1;
    playFromA();
    const headless::SoundState& tone = headless::sound(theApp->toneSound);
    const int startedBefore = tone.timesStarted;
    struct Step {
        int frame, dotLit, dashLit;
        bool playing;
        int started;
    };
    const Step steps[] = {{59, 0, 0, false, 0}, {60, 1, 0, true, 1},  {78, 1, 0, true, 1},
                          {79, 0, 0, false, 1}, {95, 0, 0, false, 1}, {96, 0, 1, true, 2},
                          {150, 0, 1, true, 2}, {151, 0, 0, false, 2}};
    int frame = 0;
    for (const Step& step : steps) {
        frames(step.frame - frame);
        frame = step.frame;
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(marks()[0].lit, step.dotLit);
        EXPECT_EQ(marks()[1].lit, step.dashLit);
        EXPECT_EQ(theApp->toneOn, step.playing ? 1 : 0);
        EXPECT_EQ(tone.playing, step.playing);
        EXPECT_EQ(tone.timesStarted - startedBefore, step.started);
    }
}

TEST_F(RandomSendTest, WithoutDemoLitMarksStaySilent) {
    start(settings(2, 1.0, 20, 1.0));
    playFromA();
    frames(60);
    EXPECT_EQ(marks()[0].lit, 1);
    EXPECT_EQ(theApp->toneOn, 0);
    EXPECT_FALSE(headless::sound(theApp->toneSound).playing);
}

TEST_F(RandomSendTest, SentMarksAreDrawnAsOutlinesWithTicksAndLabels) {
    start(settings(2, 1.0, 20, 1.0));
    playFromA();
    frames(59);
    const kit::Colour black = kit::makeColour(0, 0, 0);
    const kit::Colour green = kit::makeColour(0, 255, 0);
    for (int blind = 0; blind <= 1; ++blind) {
        SCOPED_TRACE(blind ? "blind" : "not blind");
        theApp->blindOn = blind;
        // Frame 60 (or 61): the first mark is lit, its bottom at 450 (451).
        const auto& log = harness->drawnFrame();
        const Mark first = marks()[0];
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
                label = op.handle == theApp->labelFont && op.colour == theApp->black;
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

// ---- keyed marks ------------------------------------------------------------------------

struct KeyCase {
    double speed;
    int frames;
};

class KeyedTest : public RandomSendTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyedTest, HeldKeyGivesAMarkOfKPlusOneSteps) {
    const auto [s, k] = GetParam();
    start(settings(2, 1.0, 20, s));
    playFromA();
    expectCountExact();
    headless::pressKey(kit::key::z);
    frames(k);
    ASSERT_EQ(keyed().size(), 1u);
    EXPECT_EQ(keyed()[0].open, 1);
    EXPECT_NEAR(keyed()[0].end, 450.0, eps);
    EXPECT_NEAR(keyed()[0].start, 450.0 + k * s, eps);
    expectCountExact();

    headless::releaseKey(kit::key::z);
    frames(1);
    ASSERT_EQ(keyed().size(), 1u);
    EXPECT_EQ(keyed()[0].open, 0);
    EXPECT_EQ(mode().openMark, nullptr);
    EXPECT_NEAR(keyed()[0].start - keyed()[0].end, (k + 1) * s, eps);
    frames(1);
    EXPECT_NEAR(keyed()[0].end, 450.0 + s, eps);
    EXPECT_NEAR(keyed()[0].start, 450.0 + (k + 2) * s, eps);

    // A second press is the newest mark, first in the list.
    headless::pressKey(kit::key::z);
    frames(1);
    ASSERT_EQ(keyed().size(), 2u);
    EXPECT_EQ(keyed()[0].open, 1);
    EXPECT_EQ(mode().openMark, mode().keyedMarks->next);
    expectCountExact();
}

INSTANTIATE_TEST_SUITE_P(Speeds, KeyedTest,
                         ::testing::Values(KeyCase{1.0, 1}, KeyCase{1.0, 10}, KeyCase{3.0, 7}));

TEST_F(RandomSendTest, KeyedMarksAreHalfTransparentBars) {
    start(settings(2, 1.0, 20, 1.0));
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
    EXPECT_EQ(log[bar].colour, kit::makeColour(0, 0, 0));
    EXPECT_EQ(log[bar].blendKind, kit::blendAlpha);
    EXPECT_EQ(log[bar].blendParam, 128);
    ASSERT_LT(bar + 1, log.size());
    EXPECT_EQ(log[bar + 1].blendKind, kit::blendNone);  // the reading line is opaque again
}

TEST_F(RandomSendTest, PausedKeyAddsNothingButAReleaseStillCloses) {
    start(settings(2, 1.0, 20, 1.0));
    playFromA();
    theApp->playPause();
    ASSERT_EQ(theApp->sendRunning, 0);
    headless::pressKey(kit::key::z);
    frames(3);
    EXPECT_TRUE(keyed().empty());
    expectCountExact();
    headless::releaseKey(kit::key::z);
    frames(1);

    theApp->playPause();
    headless::pressKey(kit::key::z);
    frames(2);
    theApp->playPause();  // pause with the key held
    const std::vector<Mark> before = marks();
    headless::releaseKey(kit::key::z);
    frames(1);
    ASSERT_EQ(keyed().size(), 1u);
    EXPECT_EQ(keyed()[0].open, 0);
    EXPECT_NEAR(keyed()[0].start, 452.0, eps);  // nothing moved while paused
    EXPECT_EQ(mode().openMark, nullptr);
    EXPECT_NEAR(marks()[0].bottom, before[0].bottom, eps);
    expectCountExact();
}

// ---- scrolling, restart, stop, end -------------------------------------------------------

TEST_F(RandomSendTest, WheelScrollsByNotchesAndPauses) {
    start(settings(2, 1.0, 20, 2.0));
    playFromA();
    frames(10);
    const double bottom = marks()[0].bottom;
    headless::turnWheelUnits(60);  // half a notch moves nothing
    frames(1);
    EXPECT_EQ(theApp->sendRunning, 1);
    EXPECT_NEAR(marks()[0].bottom, bottom + 2, eps);

    headless::pressKey(kit::key::z);
    frames(1);
    headless::turnWheelUnits(60);  // completes the notch begun before
    frames(1);
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_EQ(theApp->toneOn, 0);
    EXPECT_NEAR(marks()[0].bottom, bottom + 4 + 100, eps);
    EXPECT_NEAR(keyed()[0].start, 452.0 + 100, eps);  // keyed marks scroll with the tape
    EXPECT_NEAR(mode().scrollOffset, 100.0, eps);

    headless::turnWheel(-3);
    frames(1);
    EXPECT_NEAR(marks()[0].bottom, bottom + 4 - 200, eps);
    EXPECT_NEAR(mode().scrollOffset, -200.0, eps);
}

// Page Down acts on its first frame and every fourth frame while held; Home undoes
// all scrolling since entry.
TEST_F(RandomSendTest, PageKeysRepeatAndHomeReturns) {
    start(settings(2, 1.0, 20, 1.0));
    playFromA();
    const double bottom = marks()[0].bottom;
    headless::pressKey(kit::key::pageDown);
    frames(9);  // steps in frames 1, 5 and 9
    headless::releaseKey(kit::key::pageDown);
    frames(1);
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_NEAR(marks()[0].bottom, bottom - 150, eps);
    headless::pressKey(kit::key::pageUp);
    frames(4);  // step in frame 1 only
    headless::releaseKey(kit::key::pageUp);
    frames(1);
    EXPECT_NEAR(marks()[0].bottom, bottom - 100, eps);
    EXPECT_NEAR(mode().scrollOffset, -100.0, eps);

    theApp->playPause();
    headless::pressKey(kit::key::home);
    frames(3);  // once per press
    EXPECT_NEAR(marks()[0].bottom, bottom, eps);
    EXPECT_NEAR(mode().scrollOffset, 0.0, eps);
    EXPECT_EQ(theApp->sendRunning, 0);
    headless::releaseKey(kit::key::home);
    frames(1);

    theApp->playPause();  // Home with nothing scrolled neither moves nor pauses
    headless::pressKey(kit::key::home);
    frames(1);
    EXPECT_EQ(theApp->sendRunning, 1);
    EXPECT_NEAR(marks()[0].bottom, bottom + 1, eps);
}

TEST_F(RandomSendTest, RestartReturnsTheSameTextToItsStartPaused) {
    start(settings(2, 1.0, 20, 1.0));
    playFromA();
    const std::vector<Mark> original = marks();
    frames(30);
    headless::pressKey(kit::key::z);
    frames(2);
    headless::turnWheel(1);
    frames(1);
    theApp->playPause();
    frames(5);
    ASSERT_EQ(keyed().size(), 1u);

    theApp->sendRestart = 1;
    frames(1);
    EXPECT_EQ(theApp->sendRestart, 0);
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_TRUE(keyed().empty());
    EXPECT_EQ(mode().openMark, nullptr);
    expectCountExact();
    const std::vector<Mark> now = marks();
    ASSERT_EQ(now.size(), original.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_NEAR(now[i].bottom, original[i].bottom, eps);
        EXPECT_NEAR(now[i].top, original[i].top, eps);
    }
    EXPECT_NEAR(mode().scrollOffset, 50.0, eps);  // restart is not a scroll
}

TEST_F(RandomSendTest, StopWhileKeyingDiscardsTextAndOpenMark) {
    start(settings(2, 1.0, 20, 1.0));
    playFromA();
    frames(3);
    headless::pressKey(kit::key::z);
    frames(4);
    headless::releaseKey(kit::key::z);
    frames(1);
    headless::pressKey(kit::key::z);
    frames(2);
    ASSERT_EQ(keyed().size(), 2u);
    ASSERT_NE(mode().openMark, nullptr);

    theApp->stopSending();
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_EQ(theApp->toneOn, 0);
    EXPECT_EQ(theApp->sendEditable, 1);
    EXPECT_EQ(mode().markCount, 0);
    EXPECT_TRUE(marks().empty());
    EXPECT_TRUE(keyed().empty());
    EXPECT_EQ(mode().openMark, nullptr);
    EXPECT_EQ(theApp->tapeMarkCount, 1);
    headless::releaseKey(kit::key::z);
    frames(2);
    EXPECT_TRUE(keyed().empty());
    EXPECT_EQ(theApp->tapeMarkCount, 1);

    theApp->playPause();  // a new text
    EXPECT_GT(mode().markCount, 0);
    EXPECT_EQ(theApp->sendEditable, 0);
}

// A short fast text runs off the window by itself; play there is undone in the same
// frame, restart brings it back.
TEST_F(RandomSendTest, EndOfTextStopsAndPlayCannotResume) {
    start(settings(1, 1.0, 5, 10.0));
    theApp->demoOn = 1;
    theApp->playPause();
    int frame = 0;
    while (theApp->sendRunning == 1 && frame < 20000) {
        frames(1);
        ++frame;
    }
    ASSERT_EQ(theApp->sendRunning, 0);
    const std::vector<Mark> ended = marks();
    EXPECT_GE(ended.back().top, 600.0);
    EXPECT_LT(ended.back().top, 610.0);
    EXPECT_EQ(theApp->toneOn, 0);
    EXPECT_FALSE(headless::sound(theApp->toneSound).playing);

    theApp->playPause();
    EXPECT_EQ(theApp->sendRunning, 1);
    frames(1);
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_NEAR(marks().back().top, ended.back().top, eps);

    theApp->sendRestart = 1;
    frames(1);
    EXPECT_NEAR(marks()[0].bottom, mode().startBottom, eps);
    theApp->playPause();
    frames(1);
    EXPECT_EQ(theApp->sendRunning, 1);
}

// ---- drawing speed ------------------------------------------------------------------------

TEST_F(RandomSendTest, SpeedChangeMidTextRescalesFromTheStart) {
    start(settings(2, 1.0, 20, 1.0));
    playFromA();
    const std::vector<Mark> original = marks();
    frames(300);
    headless::pressKey(kit::key::z);
    frames(3);
    ASSERT_EQ(keyed().size(), 1u);

    theApp->setDrawSpeed(2.0);
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_EQ(theApp->sendRestart, 0);
    EXPECT_EQ(theApp->toneOn, 0);
    EXPECT_TRUE(keyed().empty());
    EXPECT_EQ(mode().openMark, nullptr);
    expectCountExact();
    EXPECT_NEAR(mode().startBottom, 330.0, eps);
    EXPECT_NEAR(mode().nextY, 330.0, eps);

    const std::vector<Mark> scaled = marks();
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

    // The released key finds no mark; playing on runs the rescaled text at 2 px a frame.
    headless::releaseKey(kit::key::z);
    theApp->playPause();
    frames(60);
    EXPECT_NEAR(marks()[0].bottom, 450.0, eps);
    EXPECT_EQ(marks()[0].lit, 1);
}

TEST_F(RandomSendTest, UnchangedSpeedStillRestartsTheText) {
    start(settings(2, 1.0, 20, 10.0));
    playFromA();
    const std::vector<Mark> original = marks();
    frames(20);
    theApp->setDrawSpeed(theApp->drawSpeed + 0.5);  // clamped at 10
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_NEAR(marks()[0].bottom, original[0].bottom, eps);
    EXPECT_NEAR(marks().back().top, original.back().top, eps);
}

TEST_F(RandomSendTest, ModeThreeKeepsADrawingSpeedOfItsOwn) {
    harness = std::make_unique<AppHarness>(settings(2, 3.0, 20, 2.0).c_str());
    EXPECT_EQ(theApp->drawSpeed, 3.0);
    theApp->setMode(3);
    EXPECT_EQ(theApp->drawSpeed, 2.0);
    EXPECT_EQ(theApp->previousDrawSpeed, 2.0);
    EXPECT_EQ(mode().savedDrawSpeed, 3.0);
    EXPECT_NEAR(theApp->dotPixels, 36.0, eps);
    EXPECT_EQ(theApp->tapeMarkCount, 1);

    theApp->setDrawSpeed(2.5);
    theApp->playPause();
    headless::pressKey(kit::key::z);
    frames(5);
    theApp->sendRestart = 1;  // a pending restart must not outlive the mode
    theApp->setMode(0);
    EXPECT_EQ(theApp->modeSet->randomSend, nullptr);
    EXPECT_EQ(theApp->drawSpeed, 3.0);
    EXPECT_EQ(theApp->previousDrawSpeed, 3.0);
    EXPECT_EQ(theApp->sendDrawSpeed, 2.5);
    EXPECT_NEAR(theApp->dotPixels, 54.0, eps);
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_EQ(theApp->sendRestart, 0);
    EXPECT_EQ(theApp->toneOn, 0);
    EXPECT_EQ(theApp->sendEditable, 1);
    EXPECT_EQ(theApp->tapeMarkCount, 0);
    headless::releaseKey(kit::key::z);
    frames(2);

    theApp->setMode(3);  // back again: its own speed, no text
    EXPECT_EQ(theApp->drawSpeed, 2.5);
    EXPECT_EQ(mode().markCount, 0);
    EXPECT_EQ(theApp->tapeMarkCount, 1);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Line 2 gets the other modes' speed and line 6 mode 3's, whichever mode is left at exit.
TEST_F(RandomSendTest, ExitInModeThreeSavesBothSpeeds) {
    harness = std::make_unique<AppHarness>(settings(2, 4.0, 20, 0.0).c_str());
    theApp->setMode(3);
    EXPECT_EQ(theApp->drawSpeed, 1.0);  // a stored 0 becomes 1 only on entry
    theApp->setDrawSpeed(1.5);
    theApp->playPause();
    frames(3);
    harness->stop();
    const std::vector<std::string> saved = lines(harness->folder.readSettings());
    ASSERT_EQ(saved.size(), 11u);
    EXPECT_EQ(saved[1], "4.000000");
    EXPECT_EQ(saved[5], "1.500000");
}

TEST_F(RandomSendTest, ExitAfterLeavingModeThreeSavesBothSpeeds) {
    harness = std::make_unique<AppHarness>(settings(2, 4.0, 20, 2.0).c_str());
    theApp->setMode(3);
    theApp->setDrawSpeed(7.0);
    theApp->setMode(2);
    theApp->setDrawSpeed(5.0);
    harness->stop();
    const std::vector<std::string> saved = lines(harness->folder.readSettings());
    ASSERT_EQ(saved.size(), 11u);
    EXPECT_EQ(saved[1], "5.000000");
    EXPECT_EQ(saved[5], "7.000000");
}

}  // namespace
