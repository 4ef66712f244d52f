// Tape mode through whole frames: marks grow and run under the pen while keying,
// the tape stops and restarts, scrolls and returns, clears, caps and draws its marks.
#include <vector>

#include "modes/ModeSet.h"
#include "modes/TapeMark.h"
#include "modes/TapeMode.h"
#include "tests/unit/Harness.h"

namespace {

class TapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.started());
        h.app().setMode(2);
        ASSERT_NE(h.app().modeSet->tape, nullptr);
        pause();  // a new tape runs for its first second; the cases start from a stopped one
    }

    TapeMode& tape() { return *h.app().modeSet->tape; }

    // The marks from the newest to the oldest.
    std::vector<TapeMark*> marks() {
        std::vector<TapeMark*> out;
        for (TapeMark* m = tape().head->next; m != tape().head; m = m->next) out.push_back(m);
        return out;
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

    // A closed mark placed directly on the tape.
    TapeMark* placeMark(double start, double end) {
        tape().addMark();
        TapeMark* m = tape().openMark;
        m->start = start;
        m->end = end;
        m->open = 0;
        tape().openMark = nullptr;
        return m;
    }

    AppHarness h;
};

struct HoldCase {
    int frames;
    double speed;
};

class TapeHoldTest : public TapeTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(TapeHoldTest, MarkGrowsFromPenThenRunsAsAWhole) {
    const auto [k, s] = GetParam();
    h.app().setDrawSpeed(s);

    headless::pressKey(kit::key::z);
    h.frames(k);
    ASSERT_EQ(marks().size(), 1u);
    TapeMark* m = marks()[0];
    EXPECT_DOUBLE_EQ(m->start, 590.0 - k * s);
    EXPECT_DOUBLE_EQ(m->end, 590.0);
    EXPECT_EQ(m->open, 1);
    EXPECT_EQ(tape().openMark, m);

    // The release frame still stretches the left end once, then closes the mark.
    headless::releaseKey(kit::key::z);
    h.frames(1);
    EXPECT_DOUBLE_EQ(m->start, 590.0 - (k + 1) * s);
    EXPECT_DOUBLE_EQ(m->end, 590.0);
    EXPECT_EQ(m->open, 0);
    EXPECT_EQ(tape().openMark, nullptr);

    h.frames(1);
    EXPECT_DOUBLE_EQ(m->start, 590.0 - (k + 2) * s);
    EXPECT_DOUBLE_EQ(m->end, 590.0 - s);
    EXPECT_EQ(h.app().tapeMarkCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TapeHoldTest,
                         ::testing::Values(HoldCase{1, 1.0}, HoldCase{3, 2.5}, HoldCase{10, 10.0},
                                           HoldCase{70, 1.5}));

TEST_F(TapeTest, StopsOneSecondAfterLastKeyedFrameAndRunsAgainOnNextPress) {
    h.app().setDrawSpeed(1.0);
    headless::setAutoClock(false);
    headless::pressKey(kit::key::z);
    h.frames(1);  // the last keyed frame, at time T
    headless::releaseKey(kit::key::z);
    headless::advanceClock(10);
    h.frames(1);
    TapeMark* m = marks()[0];
    const double start = m->start;

    headless::advanceClock(990);  // T + 1000: still live
    h.frames(1);
    EXPECT_DOUBLE_EQ(m->start, start - 1.0);
    headless::advanceClock(1);  // T + 1001: stopped
    h.frames(1);
    headless::advanceClock(5000);
    h.frames(3);
    EXPECT_DOUBLE_EQ(m->start, start - 1.0);
    EXPECT_DOUBLE_EQ(m->end, 590.0 - 1.0);

    headless::pressKey(kit::key::z);
    h.frames(1);
    EXPECT_DOUBLE_EQ(m->start, start - 2.0);
    ASSERT_EQ(marks().size(), 2u);
    EXPECT_DOUBLE_EQ(marks()[0]->start, 589.0);
}

struct ScrollCase {
    const char* name;
    int wheelNotches;
    int pageKey;  // 0 for none
    double distance;
};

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
    h.app().setDrawSpeed(2.0);
    keyFor(5);
    pause();
    TapeMark* old = marks()[0];
    const double start = old->start;
    const double end = old->end;

    scroll(c);
    EXPECT_DOUBLE_EQ(old->start, start + c.distance);
    EXPECT_DOUBLE_EQ(tape().scrollOffset, c.distance);

    // The first keyed frame undoes the scrolling, then runs on like an unscrolled tape.
    headless::pressKey(kit::key::z);
    h.frames(1);
    EXPECT_DOUBLE_EQ(old->start, start - 2.0);
    EXPECT_DOUBLE_EQ(old->end, end - 2.0);
    EXPECT_DOUBLE_EQ(tape().scrollOffset, 0.0);
    h.frames(3);
    EXPECT_DOUBLE_EQ(old->end, end - 8.0);
    EXPECT_DOUBLE_EQ(marks()[0]->start, 590.0 - 8.0);
    EXPECT_EQ(tape().atLive, 1);
}

TEST_P(TapeScrollTest, HomeBringsMarksBackAndLeavesTapeStopped) {
    const ScrollCase& c = GetParam();
    keyFor(5);
    pause();
    TapeMark* old = marks()[0];
    const double start = old->start;

    scroll(c);
    h.tap(kit::key::home);
    EXPECT_DOUBLE_EQ(old->start, start);
    EXPECT_DOUBLE_EQ(tape().scrollOffset, 0.0);
    h.frames(5);
    EXPECT_DOUBLE_EQ(old->start, start);
}

INSTANTIATE_TEST_SUITE_P(Scrolls, TapeScrollTest,
                         ::testing::Values(ScrollCase{"WheelForward", 2, 0, 100.0},
                                           ScrollCase{"WheelBack", -1, 0, -50.0},
                                           ScrollCase{"PageUp", 0, kit::key::pageUp, 50.0},
                                           ScrollCase{"WheelAndPageDown", 3, kit::key::pageDown, 100.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TapeTest, PageUpHeldRepeatsOnFramesOneFiveNine) {
    TapeMark* m = placeMark(100.0, 120.0);
    h.frames(7);  // the repeat counter runs on before the key goes down
    headless::pressKey(kit::key::pageUp);
    std::vector<double> moves;
    for (int i = 0; i < 9; ++i) {
        const double before = m->start;
        h.frames(1);
        moves.push_back(m->start - before);
    }
    EXPECT_EQ(moves, (std::vector<double>{50, 0, 0, 0, 50, 0, 0, 0, 50}));
}

TEST_F(TapeTest, WheelMovesWholeNotchesOnly) {
    TapeMark* m = placeMark(100.0, 120.0);
    headless::turnWheelUnits(60);
    h.frames(1);
    EXPECT_DOUBLE_EQ(m->start, 100.0);
    headless::turnWheelUnits(60);
    h.frames(1);
    EXPECT_DOUBLE_EQ(m->start, 150.0);
    EXPECT_DOUBLE_EQ(m->end, 170.0);
}

TEST_F(TapeTest, ScrollingStopsARunningTape) {
    keyFor(3);
    TapeMark* m = marks()[0];
    headless::turnWheel(1);
    h.frames(1);
    const double start = m->start;
    h.frames(5);
    EXPECT_DOUBLE_EQ(m->start, start);
}

struct LimitCase {
    int marksBefore;
    size_t marksAfter;
};

class TapeLimitTest : public TapeTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TapeLimitTest, KeyPressOverTheLimitClearsFirst) {
    const auto [before, after] = GetParam();
    for (int i = 0; i < before; ++i) placeMark(-100.0, -90.0);
    ASSERT_EQ(h.app().tapeMarkCount, before + 1);

    headless::pressKey(kit::key::z);
    h.frames(1);
    EXPECT_EQ(marks().size(), after);
    EXPECT_EQ(h.app().tapeMarkCount, static_cast<int>(after) + 1);
    EXPECT_EQ(marks()[0], tape().openMark);
    EXPECT_DOUBLE_EQ(marks()[0]->end, 590.0);
}

INSTANTIATE_TEST_SUITE_P(Limit, TapeLimitTest,
                         ::testing::Values(LimitCase{9999, 10000}, LimitCase{10000, 1}));

TEST_F(TapeTest, SpaceWhileKeyingClearsEverythingAndReleaseChangesNothing) {
    keyFor(2);
    headless::pressKey(kit::key::z);
    h.frames(2);
    ASSERT_EQ(marks().size(), 2u);

    h.tap(kit::key::space);  // Z still held
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(tape().openMark, nullptr);
    EXPECT_EQ(h.app().tapeMarkCount, 1);

    headless::releaseKey(kit::key::z);
    h.frames(1);
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(h.app().tapeMarkCount, 1);

    headless::pressKey(kit::key::z);
    h.frames(1);
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_DOUBLE_EQ(marks()[0]->end, 590.0);
    EXPECT_EQ(marks()[0]->open, 1);
}

struct DrawCase {
    double start, end;
    bool drawn;
    int x1, x2;
};

class TapeDrawTest : public TapeTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(TapeDrawTest, OnlyMarksOverlappingThePracticeAreaAreDrawn) {
    const DrawCase& c = GetParam();
    placeMark(c.start, c.end);
    std::vector<headless::DrawOp> rows;
    for (const auto& op : h.drawnFrame()) {
        if (op.op == headless::Op::line && op.y1 == op.y2 && (op.y1 == 299 || op.y1 == 300))
            rows.push_back(op);
    }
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
                         ::testing::Values(DrawCase{-30.0, -0.5, false, 0, 0},
                                           DrawCase{600.5, 640.0, false, 0, 0},
                                           DrawCase{-30.7, 0.0, true, -30, 0},
                                           DrawCase{600.0, 620.0, true, 600, 620},
                                           DrawCase{580.9, 612.2, true, 580, 612}));

TEST_F(TapeTest, LeavingTheModeDeletesEveryMark) {
    keyFor(3);
    headless::pressKey(kit::key::z);
    h.frames(2);
    ASSERT_EQ(h.app().tapeMarkCount, 3);
    h.app().setMode(0);
    EXPECT_EQ(h.app().tapeMarkCount, 0);
    headless::releaseKey(kit::key::z);
    h.frames(2);
    EXPECT_EQ(h.app().tapeMarkCount, 0);
}

}  // namespace
