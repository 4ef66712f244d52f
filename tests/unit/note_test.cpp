// Note mode through whole frames: ink on the page surface, the pen's wrap at the
// margin, the wipe of a full page, Space, the cursor and the pen's stop.
#include <ostream>
#include <vector>

#include "modes/NoteMode.h"
#include "tests/unit/Harness.h"

namespace {

using headless::DrawOp;
using headless::Op;

class NoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.started());
        h.app().setMode(Mode::note);
        ASSERT_NE(app().modeAs<NoteMode>(), nullptr);
    }

    // Through a const App: the non-const modeAs is the App's own.
    const App& app() { return h.app(); }
    const NoteMode& note() { return *app().modeAs<NoteMode>(); }
    int page() { return note().page().handle; }

    // The drawing speed in the board's half steps.
    void setDrawSpeed(double speed) {
        h.app().apply({ActionKind::drawSpeedStep, static_cast<int>((speed - app().drawSpeed()) / 0.5)});
        ASSERT_DOUBLE_EQ(app().drawSpeed(), speed);
    }

    // Lines drawn onto the page surface in the log.
    std::vector<DrawOp> ink(const std::vector<DrawOp>& log) {
        std::vector<DrawOp> out;
        for (const auto& op : log) {
            if (op.op == Op::line && op.target == page()) out.push_back(op);
        }
        return out;
    }

    // Index in the log of the first op matching, or -1.
    template <typename Pred>
    static int indexOf(const std::vector<DrawOp>& log, Pred pred) {
        for (size_t i = 0; i < log.size(); ++i) {
            if (pred(log[i])) return static_cast<int>(i);
        }
        return -1;
    }

    // One frame with Z held, returning its ink.
    std::vector<DrawOp> keyedFrame() {
        headless::pressKey(kit::key::z);
        return ink(h.drawnFrame());
    }

    // Z held for n frames; the log keeps only the last one.
    void keyFrames(int n) {
        headless::pressKey(kit::key::z);
        for (int i = 0; i < n; ++i) h.drawnFrame();
    }

    // With Z held from a fresh page: three frames at speed 1 bring the pen to 13, then
    // `lines` full lines at 10 a frame (58 frames each, the pen wraps from 593 to 13) and
    // 57 frames more bring it to 583, and a frame at 5 to 588.
    void keyPenTo588(int lines) {
        setDrawSpeed(1.0);
        keyFrames(3);
        setDrawSpeed(10.0);
        keyFrames(58 * lines + 57);
        setDrawSpeed(5.0);
        keyFrames(1);
        ASSERT_DOUBLE_EQ(note().penX(), 588.0);
        ASSERT_DOUBLE_EQ(note().lineY(), 10.0 + 10.0 * lines);
    }

    AppHarness h;
};

// Both ink rows of one frame: (x1, y) to (x2, y) and the same one row lower.
void expectInk(const std::vector<DrawOp>& rows, int x1, int x2, int y) {
    ASSERT_EQ(rows.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].x1, x1);
        EXPECT_EQ(rows[i].x2, x2);
        EXPECT_EQ(rows[i].y1, y + i);
        EXPECT_EQ(rows[i].y2, y + i);
        EXPECT_EQ(rows[i].colour, kit::makeColour(0, 0, 0));
    }
}

TEST_F(NoteTest, NewPageShowsCursorAndStandsStill) {
    h.frames(5);
    const auto& log = h.drawnFrame();
    EXPECT_TRUE(ink(log).empty());
    EXPECT_DOUBLE_EQ(note().penX(), 10.0);
    EXPECT_DOUBLE_EQ(note().lineY(), 10.0);

    const int pageAt = indexOf(log, [&](const DrawOp& op) {
        return op.op == Op::image && op.handle == page() && op.target == kit::backBuffer;
    });
    const int cursorAt = indexOf(log, [](const DrawOp& op) {
        return op.op == Op::line && op.target == kit::backBuffer && op.x1 == 9 && op.y1 == 9 && op.x2 == 9 &&
               op.y2 == 4;
    });
    ASSERT_NE(pageAt, -1);
    ASSERT_NE(cursorAt, -1);
    EXPECT_LT(pageAt, cursorAt);
    EXPECT_EQ(log[pageAt].x1, 0);
    EXPECT_EQ(log[pageAt].y1, 0);
}

struct InkCase {
    int frames;
    double speed;
};
void PrintTo(const InkCase& c, std::ostream* os) { *os << c.frames << " frames at " << c.speed; }

class NoteInkTest : public NoteTest, public ::testing::WithParamInterface<InkCase> {};

TEST_P(NoteInkTest, HeldKeyInksABandEndingAtThePen) {
    const auto [k, s] = GetParam();
    setDrawSpeed(s);
    int reached = 10;
    for (int i = 1; i <= k; ++i) {
        const auto rows = keyedFrame();
        const int x = static_cast<int>(10.0 + i * s);
        expectInk(rows, reached, x, 10);  // each piece joins the previous one
        reached = x;
    }
    EXPECT_DOUBLE_EQ(note().penX(), 10.0 + k * s);

    // Up again: the pen runs on without ink.
    headless::releaseKey(kit::key::z);
    EXPECT_TRUE(ink(h.drawnFrame()).empty());
    EXPECT_DOUBLE_EQ(note().penX(), 10.0 + (k + 1) * s);
}

INSTANTIATE_TEST_SUITE_P(Bands, NoteInkTest,
                         ::testing::Values(InkCase{1, 1.0}, InkCase{4, 2.5}, InkCase{6, 10.0},
                                           InkCase{9, 1.5}));

TEST_F(NoteTest, CarriageReturnContinuesOnTheNextLine) {
    ASSERT_NO_FATAL_FAILURE(keyPenTo588(0));
    const auto rows = keyedFrame();
    expectInk(rows, 10, 13, 20);
    EXPECT_DOUBLE_EQ(note().penX(), 13.0);
    EXPECT_DOUBLE_EQ(note().previousX(), 10.0);
    EXPECT_DOUBLE_EQ(note().lineY(), 20.0);
}

TEST_F(NoteTest, FullPageIsWipedBeforeThatFramesInk) {
    ASSERT_NO_FATAL_FAILURE(keyPenTo588(58));  // on the last line, y 590
    headless::pressKey(kit::key::z);
    const auto log = h.drawnFrame();
    EXPECT_DOUBLE_EQ(note().lineY(), 10.0);

    const int background = app().assets().background.handle;
    const int wipeAt = indexOf(log, [&](const DrawOp& op) {
        return op.op == Op::image && op.target == page() && op.handle == background;
    });
    const int inkAt =
        indexOf(log, [&](const DrawOp& op) { return op.op == Op::line && op.target == page(); });
    const int shownAt = indexOf(log, [&](const DrawOp& op) {
        return op.op == Op::image && op.target == kit::backBuffer && op.handle == page();
    });
    ASSERT_NE(wipeAt, -1);
    ASSERT_NE(inkAt, -1);
    EXPECT_LT(wipeAt, inkAt);
    EXPECT_LT(inkAt, shownAt);
    expectInk(ink(log), 10, 13, 10);

    // The wipe happens once; the next frame only adds ink.
    const auto next = h.drawnFrame();
    EXPECT_EQ(indexOf(next, [&](const DrawOp& op) { return op.op == Op::image && op.target == page(); }), -1);
    EXPECT_FALSE(ink(next).empty());
}

TEST_F(NoteTest, SpaceHoldsThePenAtTheStartEvenWhileKeying) {
    setDrawSpeed(3.0);
    headless::pressKey(kit::key::z);
    h.frames(4);
    ASSERT_GT(note().penX(), 10.0);

    headless::pressKey(kit::key::space);
    for (int i = 0; i < 4; ++i) {
        const auto log = h.drawnFrame();
        EXPECT_DOUBLE_EQ(note().penX(), 10.0);
        EXPECT_DOUBLE_EQ(note().previousX(), 10.0);
        EXPECT_DOUBLE_EQ(note().lineY(), 10.0);
        EXPECT_NE(indexOf(log, [&](const DrawOp& op) { return op.op == Op::image && op.target == page(); }),
                  -1);
    }

    // Released with Z up too, the pen stays stopped at the start.
    headless::releaseKey(kit::key::z);
    h.frames(1);
    headless::releaseKey(kit::key::space);
    h.frames(10);
    EXPECT_DOUBLE_EQ(note().penX(), 10.0);
}

TEST_F(NoteTest, PenStopsOneSecondAfterLastKeyedFrame) {
    setDrawSpeed(1.0);
    headless::setAutoClock(false);
    headless::pressKey(kit::key::z);
    h.frames(1);  // the last keyed frame, at time T
    headless::releaseKey(kit::key::z);
    headless::advanceClock(600);
    h.frames(1);
    headless::advanceClock(400);  // T + 1000: still live
    h.frames(1);
    EXPECT_DOUBLE_EQ(note().penX(), 13.0);
    headless::advanceClock(1);  // T + 1001: stopped
    h.frames(1);
    headless::advanceClock(60000);
    h.frames(3);
    EXPECT_DOUBLE_EQ(note().penX(), 13.0);

    headless::pressKey(kit::key::z);
    expectInk(ink(h.drawnFrame()), 13, 14, 10);
}

TEST_F(NoteTest, LeavingTheModeFreesThePageAndReturnGivesAFreshOne) {
    const int images = headless::imageCount();
    headless::pressKey(kit::key::z);
    h.frames(5);
    headless::releaseKey(kit::key::z);
    h.app().setMode(Mode::oscillator);
    EXPECT_EQ(headless::imageCount(), images - 1);

    h.app().setMode(Mode::note);
    h.frames(1);
    EXPECT_DOUBLE_EQ(note().penX(), 10.0);
    EXPECT_DOUBLE_EQ(note().lineY(), 10.0);
    EXPECT_EQ(headless::imageCount(), images);
}

}  // namespace
