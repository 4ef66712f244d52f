// The frame loop and the program's life: the drawing order of a frame in each mode,
// F5 and the frame-rate readout, quitting, a kit that will not start, and missing
// pictures.
#include <string>
#include <utility>
#include <vector>

#include "modes/ModeSet.h"
#include "modes/NoteMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMark.h"
#include "modes/TapeMode.h"
#include "tests/unit/Harness.h"

namespace {

using headless::DrawOp;
using headless::Op;

bool sameOp(const DrawOp& a, const DrawOp& b) {
    return a.op == b.op && a.target == b.target && a.handle == b.handle && a.x1 == b.x1 && a.y1 == b.y1 &&
           a.x2 == b.x2 && a.y2 == b.y2 && a.colour == b.colour && a.filled == b.filled && a.text == b.text;
}

template <typename Pred>
int indexOf(const std::vector<DrawOp>& log, Pred pred) {
    for (size_t i = 0; i < log.size(); ++i)
        if (pred(log[i])) return static_cast<int>(i);
    return -1;
}

int imageAt(const std::vector<DrawOp>& log, int handle, int x, int y) {
    return indexOf(log, [&](const DrawOp& op) {
        return op.op == Op::image && op.handle == handle && op.x1 == x && op.y1 == y;
    });
}

int lineAt(const std::vector<DrawOp>& log, int x1, int y1, int x2, int y2) {
    return indexOf(log, [&](const DrawOp& op) {
        return op.op == Op::line && op.x1 == x1 && op.y1 == y1 && op.x2 == x2 && op.y2 == y2 &&
               op.colour == kit::makeColour(0, 0, 0) && op.target == kit::backBuffer;
    });
}

// The ops a draw call makes, recorded on their own.
template <typename Draw>
std::vector<DrawOp> opsOf(Draw draw) {
    headless::clearDrawLog();
    draw();
    return headless::drawLog();
}

void expectOpsBetween(const std::vector<DrawOp>& log, int from, const std::vector<DrawOp>& expected) {
    ASSERT_LE(from + expected.size(), log.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(sameOp(log[from + i], expected[i])) << "op " << i;
}

TEST(FrameOrder, OscillatorFrameDrawsBackgroundThenBoardAndPresents) {
    AppHarness h;
    const int presents = headless::presentCount();
    const std::vector<DrawOp> log = h.drawnFrame();
    EXPECT_EQ(headless::presentCount(), presents + 1);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(imageAt(log, h.app().backgroundImage, 0, 0), 0);
    const int board = imageAt(log, h.app().boardImage, 600, 0);
    EXPECT_GT(board, 0);
    EXPECT_EQ(lineAt(log, 589, 298, 589, 289), -1);
    EXPECT_EQ(lineAt(log, 0, 450, 600, 450), -1);
    EXPECT_EQ(indexOf(log, [](const DrawOp& op) { return op.op == Op::formattedText; }), -1);
}

TEST(FrameOrder, NotePageIsDrawnBetweenBackgroundAndBoard) {
    AppHarness h;
    h.app().setMode(1);
    ASSERT_NE(h.app().modeSet->note, nullptr);
    const std::vector<DrawOp> log = h.drawnFrame();
    const int page = imageAt(log, h.app().modeSet->note->page, 0, 0);
    EXPECT_GT(page, imageAt(log, h.app().backgroundImage, 0, 0));
    EXPECT_LT(page, imageAt(log, h.app().boardImage, 600, 0));
}

TEST(FrameOrder, TapeTickThenMarksNewestFirst) {
    AppHarness h;
    h.app().setMode(2);
    ASSERT_NE(h.app().modeSet->tape, nullptr);
    TapeMark* head = h.app().modeSet->tape->head;
    ASSERT_NE(head, nullptr);
    TapeMark* older = TapeMark::create(100.0, 140.0, 0);
    TapeMark::insertAfter(head, older);
    TapeMark* newer = TapeMark::create(300.0, 320.0, 0);
    TapeMark::insertAfter(head, newer);
    // The frame's update may move the tape, so the expectation is taken after it.
    const std::vector<DrawOp> log = h.drawnFrame();
    const std::vector<DrawOp> expected = opsOf([&] {
        TapeMode::drawMark(*newer);
        TapeMode::drawMark(*older);
    });
    ASSERT_FALSE(expected.empty());
    const int tick = lineAt(log, 589, 298, 589, 289);
    ASSERT_GT(tick, imageAt(log, h.app().backgroundImage, 0, 0));
    expectOpsBetween(log, tick + 1, expected);
    EXPECT_EQ(imageAt(log, h.app().boardImage, 600, 0), tick + 1 + static_cast<int>(expected.size()));
}

TEST(FrameOrder, SentMarksInListOrderThenKeyedMarksThenReadingLine) {
    AppHarness h;
    h.app().setMode(3);
    ASSERT_NE(h.app().modeSet->randomSend, nullptr);
    RandomSendMode& send = *h.app().modeSet->randomSend;
    ASSERT_NE(send.sentMarks, nullptr);
    // Appended before the head: the list order is first, second.
    std::vector<SentMark*> marks;
    for (auto [bottom, top] : {std::pair{300.0, 294.0}, std::pair{280.0, 262.0}}) {
        auto* mark = new SentMark{bottom, top, 0, -1, send.sentMarks, send.sentMarks->prev};
        send.sentMarks->prev->next = mark;
        send.sentMarks->prev = mark;
        marks.push_back(mark);
    }
    TapeMark* keyed = TapeMark::create(440.0, 420.0, 0);
    TapeMark::insertAfter(send.keyedMarks, keyed);
    const std::vector<DrawOp> log = h.drawnFrame();
    const std::vector<DrawOp> expected = opsOf([&] {
        RandomSendMode::drawSentMark(*marks[0]);
        RandomSendMode::drawSentMark(*marks[1]);
        send.drawKeyedMarks();
    });
    ASSERT_FALSE(expected.empty());
    const int background = imageAt(log, h.app().backgroundImage, 0, 0);
    const int readingLine = lineAt(log, 0, 450, 600, 450);
    ASSERT_EQ(readingLine, background + 1 + static_cast<int>(expected.size()));
    expectOpsBetween(log, background + 1, expected);
    EXPECT_EQ(imageAt(log, h.app().boardImage, 600, 0), readingLine + 1);
}

TEST(FpsReadout, F5TogglesOncePerPress) {
    AppHarness h;
    // F5 held ('1') or not per frame, and whether the readout is shown after it.
    const std::string held = "0111111001100101";
    const std::string shown = "0111111110000110";
    std::string got, drawn;
    for (char c : held) {
        if (c == '1') {
            headless::pressKey(kit::key::f5);
        } else {
            headless::releaseKey(kit::key::f5);
        }
        const std::vector<DrawOp> log = h.drawnFrame();
        got += frameLoop::fpsShown() ? '1' : '0';
        drawn += indexOf(log, [](const DrawOp& op) { return op.op == Op::formattedText; }) >= 0 ? '1' : '0';
    }
    EXPECT_EQ(got, shown);
    EXPECT_EQ(drawn, shown);
}

TEST(FpsReadout, ZeroUntilTheFirstIntervalThenRenewedEveryFifteenthFrame) {
    AppHarness h;
    headless::pressKey(kit::key::f5);
    auto readout = [&h] {
        const std::vector<DrawOp> log = h.drawnFrame();
        const int i = indexOf(log, [](const DrawOp& op) { return op.op == Op::formattedText; });
        if (i < 0) return std::string("(none)");
        EXPECT_EQ(log[i].x1, 10);
        EXPECT_EQ(log[i].y1, 570);
        EXPECT_EQ(log[i].colour, kit::makeColour(0, 0, 0));
        // The readout comes last, over everything else.
        EXPECT_EQ(i, static_cast<int>(log.size()) - 1);
        return log[i].text;
    };
    for (int frame = 1; frame <= 15; ++frame) EXPECT_EQ(readout(), "FPS=0.00") << "frame " << frame;
    for (int frame = 16; frame <= 30; ++frame) EXPECT_EQ(readout(), "FPS=60.00") << "frame " << frame;
    // 20 ms frames from here: frame 31 renews the value (still 60), the next change is at frame 46.
    headless::setAutoClock(false);
    EXPECT_EQ(readout(), "FPS=60.00");
    for (int frame = 32; frame <= 45; ++frame) {
        headless::advanceClock(20);
        EXPECT_EQ(readout(), "FPS=60.00") << "frame " << frame;
    }
    headless::advanceClock(20);
    EXPECT_EQ(readout(), "FPS=50.00");
    EXPECT_DOUBLE_EQ(frameLoop::fpsValue(), 50.0);
    headless::releaseKey(kit::key::f5);
}

TEST(Lifecycle, QuitRequestEndsTheLoopWithoutAFrame) {
    AppHarness h;
    h.frames(2);
    const int presents = headless::presentCount();
    headless::pressKey(kit::key::z);
    headless::requestQuit();
    EXPECT_FALSE(frameLoop::runFrame());
    EXPECT_EQ(headless::presentCount(), presents);
    EXPECT_EQ(h.app().keyDown, 0);
    headless::releaseAllKeys();
    h.stop();
    EXPECT_EQ(theApp, nullptr);
    EXPECT_FALSE(h.folder.readSettings().empty());
}

TEST(Lifecycle, ConstructionLoadsFontAndStartsQuiet) {
    AppHarness h;
    const App& app = h.app();
    EXPECT_TRUE(headless::fontValid(app.labelFont));
    EXPECT_EQ(app.black, kit::makeColour(0, 0, 0));
    EXPECT_EQ(app.mode, 0);
    EXPECT_EQ(app.toneOn, 0);
    EXPECT_EQ(app.sendRunning, 0);
    EXPECT_EQ(app.sendEditable, 1);
    EXPECT_DOUBLE_EQ(app.framesPerSecond, 60.0);
    EXPECT_NE(app.modeSet, nullptr);
    EXPECT_NE(app.panel, nullptr);
    EXPECT_EQ(headless::currentTarget(), kit::backBuffer);
}

struct FailingFiles : ::testing::Test {
    void TearDown() override { headless::clearFailedFiles(); }
};

TEST_F(FailingFiles, KitThatCannotStartCreatesNothingAndWritesNoSettings) {
    headless::failFile("kit:start");
    TempFolder folder;
    headless::reset();
    EXPECT_EQ(frameLoop::startUp(), -1);
    EXPECT_EQ(theApp, nullptr);
    EXPECT_EQ(headless::imageCount(), 0);
    EXPECT_EQ(headless::soundCount(), 0);
    EXPECT_TRUE(fs::is_empty(folder.path() / "config"));
}

// Every picture by name and in the table's order; each missing one leaves -1 and the program runs.
TEST_F(FailingFiles, MissingPicturesAreSkippedAndTheProgramRuns) {
    const std::vector<std::string> triples = {"left_cursor", "right_cursor", "pluse", "minuse", "play",
                                              "replay",      "pause",        "stop",  "demo",   "english",
                                              "japanese",    "number",       "sign",  "ie",     "blind"};
    std::vector<int> handles;
    {
        AppHarness h;
        const App& a = h.app();
        handles = {a.backgroundImage, a.boardImage};
        for (const ImageTriple* t :
             {&a.leftCursorImages, &a.rightCursorImages, &a.plusImages, &a.minusImages, &a.playImages,
              &a.replayImages, &a.pauseImages, &a.stopImages, &a.demoImages, &a.englishImages,
              &a.japaneseImages, &a.numberImages, &a.signImages, &a.ieImages, &a.blindImages})
            handles.insert(handles.end(), t->begin(), t->end());
    }
    ASSERT_EQ(handles.size(), 47u);
    for (size_t i = 1; i < handles.size(); ++i) EXPECT_LT(handles[i - 1], handles[i]) << "image " << i;

    headless::failFile("resource/background.png");
    headless::failFile("resource/board.png");
    for (const std::string& name : triples) {
        for (const char* suffix : {"", "_light", "_dark"})
            headless::failFile("resource/" + name + suffix + ".png");
    }
    headless::failFile("sound/square.wav");
    AppHarness h;
    ASSERT_TRUE(h.started());
    const App& a = h.app();
    EXPECT_EQ(a.backgroundImage, -1);
    EXPECT_EQ(a.boardImage, -1);
    for (const ImageTriple* t : {&a.leftCursorImages, &a.plusImages, &a.replayImages, &a.blindImages}) {
        EXPECT_EQ((*t)[0], -1);
        EXPECT_EQ((*t)[1], -1);
        EXPECT_EQ((*t)[2], -1);
    }
    EXPECT_EQ(a.toneSounds[1], -1);
    EXPECT_NE(a.toneSounds[0], -1);
    for (int mode = 0; mode < 4; ++mode) {
        h.app().setMode(mode);
        headless::pressKey(kit::key::z);
        h.frames(5);
        headless::releaseKey(kit::key::z);
        const std::vector<DrawOp> log = h.drawnFrame();
        EXPECT_EQ(imageAt(log, -1, 0, 0), -1);
    }
    EXPECT_EQ(h.app().mode, 3);
}

}  // namespace
