// Tape mode through whole frames: marks grow and run under the pen while keying,
// the tape stops and restarts, scrolls and returns, clears, caps and draws its marks.
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "modes/TapeMode.h"
#include "tests/unit/Harness.h"

namespace {

class TapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.started());
        h.app().setMode(Mode::tape);
        ASSERT_NE(app().modeAs<TapeMode>(), nullptr);
        pause();  // a new tape runs for its first second; the cases start from a stopped one
    }

    // Through a const App: the non-const modeAs is the App's own.
    const App& app() { return h.app(); }
    const TapeMode& tape() { return *app().modeAs<TapeMode>(); }
    // Newest first.
    const std::deque<TapeMark>& marks() { return tape().marks(); }

    // The drawing speed in the board's half steps.
    void setDrawSpeed(double speed) {
        h.app().apply({ActionKind::drawSpeedStep, static_cast<int>((speed - h.app().drawSpeed()) / 0.5)});
        ASSERT_DOUBLE_EQ(h.app().drawSpeed(), speed);
    }

    // Z held for `frames` frames, then released for one frame.
    void keyFor(int frames) {
        headless::pressKey(kit::key::z);
        h.frames(frames);
        headless::releaseKey(kit::key::z);
        h.frames(1);
    }

    // Long enough without keying for the tape to stand still.
    void pause() {
        headless::advanceClock(2000);
        h.frames(1);
    }

    // The two rows of mark lines in one drawn frame, in drawing order.
    static std::vector<headless::DrawOp> markRows(const std::vector<headless::DrawOp>& log) {
        std::vector<headless::DrawOp> rows;
        for (const auto& op : log)
            if (op.op == headless::Op::line && op.y1 == op.y2 && (op.y1 == 299 || op.y1 == 300))
                rows.push_back(op);
        return rows;
    }

    AppHarness h;
};

struct HoldCase {
    int frames;
    double speed;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.frames << " frames at " << c.speed; }

class TapeHoldTest : public TapeTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(TapeHoldTest, MarkGrowsFromPenThenRunsAsAWhole) {
    const auto [k, s] = GetParam();
    setDrawSpeed(s);

    headless::pressKey(kit::key::z);
    h.frames(k);
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_DOUBLE_EQ(marks()[0].start, 590.0 - k * s);
    EXPECT_DOUBLE_EQ(marks()[0].end, 590.0);
    EXPECT_TRUE(marks()[0].open);
    EXPECT_TRUE(tape().hasOpenMark());

    // The release frame still stretches the left end once, then closes the mark.
    headless::releaseKey(kit::key::z);
    h.frames(1);
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_DOUBLE_EQ(marks()[0].start, 590.0 - (k + 1) * s);
    EXPECT_DOUBLE_EQ(marks()[0].end, 590.0);
    EXPECT_FALSE(marks()[0].open);
    EXPECT_FALSE(tape().hasOpenMark());

    h.frames(1);
    EXPECT_DOUBLE_EQ(marks()[0].start, 590.0 - (k + 2) * s);
    EXPECT_DOUBLE_EQ(marks()[0].end, 590.0 - s);
    EXPECT_EQ(h.app().tapeMarkCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TapeHoldTest,
                         ::testing::Values(HoldCase{1, 1.0}, HoldCase{3, 2.5}, HoldCase{10, 10.0},
                                           HoldCase{70, 1.5}));

// A press and release that both fall between two frames count as one held frame: the
// tap leaves the same mark as Z held for one frame and sounds the tone for that frame.
TEST_F(TapeTest, QuickKeyTapBetweenFramesMarksOneFrameAndSoundsBetweenItsEvents) {
    setDrawSpeed(2.5);
    const int voice = h.app().tone().voice().handle;
    const int started = headless::sound(voice).timesStarted;
    const int stopped = headless::sound(voice).timesStopped;

    headless::pressKey(kit::key::z);
    EXPECT_TRUE(headless::sound(voice).playing);
    headless::releaseKey(kit::key::z);
    EXPECT_FALSE(headless::sound(voice).playing);
    h.frames(1);
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_DOUBLE_EQ(marks()[0].start, 590.0 - 2.5);
    EXPECT_TRUE(marks()[0].open);
    // The frame that sees the tap does not sound it again.
    EXPECT_FALSE(headless::sound(voice).playing);
    EXPECT_EQ(headless::sound(voice).timesStarted, started + 1);

    const std::vector<headless::DrawOp> rows = markRows(h.drawnFrame());
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_DOUBLE_EQ(marks()[0].start, 590.0 - 5.0);
    EXPECT_DOUBLE_EQ(marks()[0].end, 590.0);
    EXPECT_FALSE(marks()[0].open);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].x1, 585);
    EXPECT_EQ(rows[0].x2, 590);
    EXPECT_FALSE(headless::sound(voice).playing);
    EXPECT_EQ(headless::sound(voice).timesStarted, started + 1);
    EXPECT_EQ(headless::sound(voice).timesStopped, stopped + 1);
}

// Each mark keeps when its press went down, from the key's event rather than the frame
// that saw it, so what reads the keying can find its marks again.
TEST_F(TapeTest, MarkKeepsItsPressTimeFromTheEvent) {
    headless::advanceClock(5);
    const std::int32_t pressedAt = kit::millis();
    headless::pressKey(kit::key::z);
    headless::advanceClock(9);  // the frame comes later
    h.frames(3);
    headless::releaseKey(kit::key::z);
    h.frames(2);
    headless::advanceClock(40);
    const std::int32_t secondAt = kit::millis();
    headless::pressKey(kit::key::z);
    h.frames(2);
    ASSERT_EQ(marks().size(), 2u);
    EXPECT_EQ(marks()[1].downMs, pressedAt);
    EXPECT_EQ(marks()[0].downMs, secondAt);
}

TEST_F(TapeTest, StopsOneSecondAfterLastKeyedFrameAndRunsAgainOnNextPress) {
    setDrawSpeed(1.0);
    headless::setAutoClock(false);
    headless::pressKey(kit::key::z);
    h.frames(1);  // the last keyed frame, at time T
    headless::releaseKey(kit::key::z);
    headless::advanceClock(10);
    h.frames(1);
    const double start = marks().back().start;

    headless::advanceClock(990);  // T + 1000: still live
    h.frames(1);
    EXPECT_DOUBLE_EQ(marks().back().start, start - 1.0);
    headless::advanceClock(1);  // T + 1001: stopped
    h.frames(1);
    headless::advanceClock(5000);
    h.frames(3);
    EXPECT_DOUBLE_EQ(marks().back().start, start - 1.0);
    EXPECT_DOUBLE_EQ(marks().back().end, 590.0 - 1.0);

    headless::pressKey(kit::key::z);
    h.frames(1);
    ASSERT_EQ(marks().size(), 2u);
    EXPECT_DOUBLE_EQ(marks().back().start, start - 2.0);
    EXPECT_DOUBLE_EQ(marks().front().start, 589.0);
}

struct ScrollCase {
    const char* name;
    int wheelNotches;
    int pageKey;  // 0 for none
    double distance;
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class TapeScrollTest : public TapeTest, public ::testing::WithParamInterface<ScrollCase> {
protected:
    // Scrolls the stopped tape as the case says, one frame per input.
    void scroll(const ScrollCase& c) {
        headless::turnWheel(c.wheelNotches);
        h.frames(1);
        if (c.pageKey != 0) h.tap(c.pageKey);
    }
};

TEST_P(TapeScrollTest, KeyingBringsMarksBackWithoutGap) {
    const ScrollCase& c = GetParam();
    setDrawSpeed(2.0);
    keyFor(5);
    pause();
    const double start = marks().back().start;
    const double end = marks().back().end;

    scroll(c);
    EXPECT_DOUBLE_EQ(marks().back().start, start + c.distance);
    EXPECT_DOUBLE_EQ(tape().scrollOffset(), c.distance);

    // The first keyed frame undoes the scrolling, then runs on like an unscrolled tape.
    headless::pressKey(kit::key::z);
    h.frames(1);
    EXPECT_DOUBLE_EQ(marks().back().start, start - 2.0);
    EXPECT_DOUBLE_EQ(marks().back().end, end - 2.0);
    EXPECT_DOUBLE_EQ(tape().scrollOffset(), 0.0);
    h.frames(3);
    EXPECT_DOUBLE_EQ(marks().back().end, end - 8.0);
    EXPECT_DOUBLE_EQ(marks().front().start, 590.0 - 8.0);
    EXPECT_TRUE(tape().atLive());
}

TEST_P(TapeScrollTest, HomeBringsMarksBackAndLeavesTapeStopped) {
    const ScrollCase& c = GetParam();
    keyFor(5);
    pause();
    const double start = marks().back().start;

    scroll(c);
    h.tap(kit::key::home);
    EXPECT_DOUBLE_EQ(marks().back().start, start);
    EXPECT_DOUBLE_EQ(tape().scrollOffset(), 0.0);
    h.frames(5);
    EXPECT_DOUBLE_EQ(marks().back().start, start);
}

// Home pressed and released between two frames still counts as a press.
TEST_P(TapeScrollTest, QuickHomeTapBetweenFramesBringsMarksBack) {
    const ScrollCase& c = GetParam();
    keyFor(5);
    pause();
    const double start = marks().back().start;

    scroll(c);
    ASSERT_NE(tape().scrollOffset(), 0.0);
    headless::pressKey(kit::key::home);
    headless::releaseKey(kit::key::home);
    const std::vector<headless::DrawOp> rows = markRows(h.drawnFrame());
    EXPECT_DOUBLE_EQ(marks().back().start, start);
    EXPECT_DOUBLE_EQ(tape().scrollOffset(), 0.0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].x1, static_cast<int>(start));
}

INSTANTIATE_TEST_SUITE_P(Scrolls, TapeScrollTest,
                         ::testing::Values(ScrollCase{"WheelForward", 2, 0, 100.0},
                                           ScrollCase{"WheelBack", -1, 0, -50.0},
                                           ScrollCase{"PageUp", 0, kit::key::pageUp, 50.0},
                                           ScrollCase{"WheelAndPageDown", 3, kit::key::pageDown, 100.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TapeTest, PageUpHeldRepeatsOnFramesOneFiveNine) {
    keyFor(3);
    pause();
    h.frames(7);  // the repeat counter runs on before the key goes down
    headless::pressKey(kit::key::pageUp);
    std::vector<double> moves;
    for (int i = 0; i < 9; ++i) {
        const double before = marks().front().start;
        h.frames(1);
        moves.push_back(marks().front().start - before);
    }
    EXPECT_EQ(moves, (std::vector<double>{50, 0, 0, 0, 50, 0, 0, 0, 50}));
}

TEST_F(TapeTest, WheelMovesWholeNotchesOnly) {
    keyFor(3);
    pause();
    const double start = marks().front().start;
    const double end = marks().front().end;
    headless::turnWheelUnits(60);
    h.frames(1);
    EXPECT_DOUBLE_EQ(marks().front().start, start);
    headless::turnWheelUnits(60);
    h.frames(1);
    EXPECT_DOUBLE_EQ(marks().front().start, start + 50.0);
    EXPECT_DOUBLE_EQ(marks().front().end, end + 50.0);
}

TEST_F(TapeTest, ScrollingStopsARunningTape) {
    keyFor(3);
    headless::turnWheel(1);
    h.frames(1);
    const double start = marks().front().start;
    h.frames(5);
    EXPECT_DOUBLE_EQ(marks().front().start, start);
}

struct LimitCase {
    int marksBefore;
    std::size_t marksAfter;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.marksBefore << " marks before"; }

class TapeLimitTest : public TapeTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TapeLimitTest, KeyPressOverTheLimitClearsFirst) {
    const auto [before, after] = GetParam();
    for (int i = 0; i < before; ++i) {
        keyFor(1);
        headless::clearDrawLog();  // thousands of frames: keep the log small
    }
    ASSERT_EQ(h.app().tapeMarkCount(), before + 1);

    headless::pressKey(kit::key::z);
    h.frames(1);
    EXPECT_EQ(marks().size(), after);
    EXPECT_EQ(h.app().tapeMarkCount(), static_cast<int>(after) + 1);
    EXPECT_TRUE(tape().hasOpenMark());
    EXPECT_DOUBLE_EQ(marks().front().end, 590.0);
}

INSTANTIATE_TEST_SUITE_P(Limit, TapeLimitTest,
                         ::testing::Values(LimitCase{static_cast<int>(TapeMode::markLimit) - 1,
                                                     TapeMode::markLimit},
                                           LimitCase{static_cast<int>(TapeMode::markLimit), 1}));

TEST_F(TapeTest, SpaceWhileKeyingClearsEverythingAndReleaseChangesNothing) {
    keyFor(2);
    headless::pressKey(kit::key::z);
    h.frames(2);
    ASSERT_EQ(marks().size(), 2u);

    h.tap(kit::key::space);  // Z still held
    EXPECT_TRUE(marks().empty());
    EXPECT_FALSE(tape().hasOpenMark());
    EXPECT_EQ(h.app().tapeMarkCount(), 1);

    headless::releaseKey(kit::key::z);
    h.frames(1);
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(h.app().tapeMarkCount(), 1);

    headless::pressKey(kit::key::z);
    h.frames(1);
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_DOUBLE_EQ(marks()[0].end, 590.0);
    EXPECT_TRUE(marks()[0].open);
}

// A mark keyed for `held` frames at `speed`, run on for `runOn` live frames, then, with
// the tape stopped, scrolled by `notches`: it ends up at start..end.
struct DrawCase {
    double speed;
    int held, runOn, notches;
    double start, end;
    bool drawn;
    int x1, x2;
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.start << ".." << c.end; }

class TapeDrawTest : public TapeTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(TapeDrawTest, OnlyMarksOverlappingThePracticeAreaAreDrawn) {
    const DrawCase& c = GetParam();
    setDrawSpeed(c.speed);
    keyFor(c.held);
    h.frames(c.runOn);
    pause();
    headless::turnWheel(c.notches);
    h.frames(1);
    ASSERT_EQ(marks().size(), 1u);
    ASSERT_DOUBLE_EQ(marks()[0].start, c.start);
    ASSERT_DOUBLE_EQ(marks()[0].end, c.end);

    const std::vector<headless::DrawOp> rows = markRows(h.drawnFrame());
    if (!c.drawn) {
        EXPECT_TRUE(rows.empty());
        return;
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].y1, 300);
    EXPECT_EQ(rows[1].y1, 299);
    for (const auto& op : rows) {
        EXPECT_EQ(op.x1, c.x1);
        EXPECT_EQ(op.x2, c.x2);
        EXPECT_EQ(op.colour, kit::makeColour(0, 0, 0));
        EXPECT_EQ(op.target, kit::backBuffer);
    }
}

INSTANTIATE_TEST_SUITE_P(Visibility, TapeDrawTest,
                         ::testing::Values(DrawCase{4.5, 6, 9, -11, -32.0, -0.5, false, 0, 0},
                                           DrawCase{4.5, 6, 24, 3, 600.5, 632.0, false, 0, 0},
                                           DrawCase{7.5, 4, 12, -10, -37.5, 0.0, true, -37, 0},
                                           DrawCase{10.0, 1, 2, 1, 600.0, 620.0, true, 600, 620},
                                           DrawCase{8.5, 3, 3, 1, 580.5, 614.5, true, 580, 614}));

TEST_F(TapeTest, LeavingTheModeDeletesEveryMark) {
    keyFor(3);
    headless::pressKey(kit::key::z);
    h.frames(2);
    ASSERT_EQ(h.app().tapeMarkCount(), 3);
    h.app().setMode(Mode::oscillator);
    EXPECT_EQ(h.app().tapeMarkCount(), 0);
    headless::releaseKey(kit::key::z);
    h.frames(2);
    EXPECT_EQ(h.app().tapeMarkCount(), 0);
}

}  // namespace
