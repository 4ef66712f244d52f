// The frame loop and the program's life: the drawing order of a frame in each mode,
// F5 and the frame-rate readout, quitting, how a session ends and what it saves, a kit that
// will not start, and missing pictures.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "modes/NoteMode.h"
#include "modes/OscillatorMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "tests/unit/Child.h"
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

// One row of a tape mark as the tape draws it.
DrawOp tapeRow(int x1, int x2, int y) {
    return {Op::line, kit::backBuffer, -1, x1, y, x2, y, black, false, kit::Blend::none, 0, {}};
}

void expectOpsBetween(const std::vector<DrawOp>& log, int from, const std::vector<DrawOp>& expected) {
    ASSERT_LE(from + expected.size(), log.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(sameOp(log[from + i], expected[i])) << "op " << i;
}

TEST(FrameOrder, OscillatorFrameDrawsBackgroundThenBoardAndPresents) {
    AppHarness h;
    const Assets& assets = h.app().assets();
    const int presents = headless::presentCount();
    const std::vector<DrawOp> log = h.drawnFrame();
    EXPECT_EQ(headless::presentCount(), presents + 1);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(imageAt(log, assets.background.handle, 0, 0), 0);
    const int board = imageAt(log, assets.board.handle, 600, 0);
    EXPECT_GT(board, 0);
    EXPECT_EQ(lineAt(log, 589, 298, 589, 289), -1);
    EXPECT_EQ(lineAt(log, 0, 450, 600, 450), -1);
    EXPECT_EQ(indexOf(log, [](const DrawOp& op) { return op.op == Op::formattedText; }), -1);
}

// After the mode's own drawing, from `from`: what the decoder read (texts on a light box),
// then the board.
void expectDecoderLayerThenBoard(const std::vector<DrawOp>& log, int from, const App& app) {
    const int board = imageAt(log, app.assets().board.handle, 600, 0);
    ASSERT_GE(board, from);
    for (int i = from; i < board; ++i) {
        const DrawOp& op = log[static_cast<std::size_t>(i)];
        EXPECT_TRUE(op.op == Op::text || op.op == Op::formattedText || (op.op == Op::box && op.colour == 0xFFFFFF))
            << "op " << i << " is not the decoder's";
    }
}

TEST(FrameOrder, NotePageIsDrawnBetweenBackgroundAndBoard) {
    AppHarness h;
    const App& app = h.app();
    h.app().setMode(Mode::note);
    ASSERT_NE(app.modeAs<NoteMode>(), nullptr);
    const std::vector<DrawOp> log = h.drawnFrame();
    const int page = imageAt(log, app.modeAs<NoteMode>()->page().handle, 0, 0);
    EXPECT_GT(page, imageAt(log, app.assets().background.handle, 0, 0));
    EXPECT_LT(page, imageAt(log, app.assets().board.handle, 600, 0));
}

TEST(FrameOrder, TapeTickThenMarksNewestFirst) {
    AppHarness h;
    const App& app = h.app();
    h.app().setMode(Mode::tape);
    ASSERT_NE(app.modeAs<TapeMode>(), nullptr);
    // Two marks keyed on the new tape, which runs for its first second at 1 pixel a frame:
    // the older one ends up at 508..549, the newer one at 569..590.
    headless::pressKey(kit::key::z);
    h.frames(40);
    headless::releaseKey(kit::key::z);
    h.frames(21);  // the release frame and 20 more
    headless::pressKey(kit::key::z);
    h.frames(20);
    headless::releaseKey(kit::key::z);
    h.frames(1);
    headless::advanceClock(2000);  // stopped: the drawn frame moves nothing
    const std::vector<DrawOp> log = h.drawnFrame();
    ASSERT_EQ(app.modeAs<TapeMode>()->marks().size(), 2u);
    const std::vector<DrawOp> expected = {tapeRow(569, 590, 300), tapeRow(569, 590, 299),
                                          tapeRow(508, 549, 300), tapeRow(508, 549, 299)};
    const int tick = lineAt(log, 589, 298, 589, 289);
    ASSERT_GT(tick, imageAt(log, app.assets().background.handle, 0, 0));
    expectOpsBetween(log, tick + 1, expected);
    expectDecoderLayerThenBoard(log, tick + 1 + static_cast<int>(expected.size()), app);
}

TEST(FrameOrder, SentMarksInTextOrderThenKeyedMarksThenReadingLine) {
    AppHarness h;
    const App& app = h.app();
    h.app().setMode(Mode::randomSend);
    h.tap(kit::key::space);  // play: the text runs down
    headless::pressKey(kit::key::z);
    h.frames(10);
    headless::releaseKey(kit::key::z);
    h.tap(kit::key::space);  // paused: the drawn frame moves nothing
    const RandomSendMode* send = app.modeAs<RandomSendMode>();
    ASSERT_NE(send, nullptr);
    ASSERT_FALSE(send->running());
    ASSERT_EQ(send->keyedMarks().size(), 1u);

    const std::vector<DrawOp> log = h.drawnFrame();
    const int background = imageAt(log, app.assets().background.handle, 0, 0);
    const int readingLine = lineAt(log, 0, 450, 600, 450);
    ASSERT_GE(background, 0);
    ASSERT_GT(readingLine, background);
    expectDecoderLayerThenBoard(log, readingLine + 1, app);

    // Right before the reading line: the keyed mark, ten frames long below the line, half-dark.
    const DrawOp& keyed = log[readingLine - 1];
    EXPECT_TRUE(sameOp(
        keyed, {Op::box, kit::backBuffer, -1, 294, 450, 306, 460, black, true, kit::Blend::none, 0, {}}));
    EXPECT_EQ(keyed.blend, kit::Blend::alpha);
    EXPECT_EQ(keyed.opacity, 128);

    // Between the background and the keyed mark: only sent marks, their outlines in text order.
    std::vector<int> outlineTops;
    for (int i = background + 1; i < readingLine - 1; ++i) {
        const DrawOp& op = log[i];
        if (op.op == Op::box) {
            EXPECT_FALSE(op.filled);
            EXPECT_EQ(op.x1, 293);
            outlineTops.push_back(op.y1);
        } else {
            EXPECT_TRUE(op.op == Op::line || op.op == Op::text) << "op " << i;
        }
    }
    ASSERT_GE(outlineTops.size(), 2u);
    const std::vector<SentMark>& sent = send->sentMarks();
    std::size_t first = 0;
    while (first < sent.size() && static_cast<int>(sent[first].top) != outlineTops[0]) ++first;
    ASSERT_LE(first + outlineTops.size(), sent.size());
    for (std::size_t i = 0; i < outlineTops.size(); ++i)
        EXPECT_EQ(outlineTops[i], static_cast<int>(sent[first + i].top)) << "outline " << i;
}

TEST(FpsReadout, F5TogglesOncePerPress) {
    AppHarness h;
    // F5 held ('1') or not per frame, and whether the readout is shown after it.
    const std::string held = "0111111001100101";
    const std::string shown = "0111111110000110";
    std::string got, drawn, kept;
    headless::advanceClock(5000);  // long after start-up: nothing else keeps the rate
    h.frames(1);
    for (char c : held) {
        if (c == '1') {
            headless::pressKey(kit::key::f5);
        } else {
            headless::releaseKey(kit::key::f5);
        }
        const std::vector<DrawOp> log = h.drawnFrame();
        got += h.loop.fpsShown() ? '1' : '0';
        drawn += indexOf(log, [](const DrawOp& op) { return op.op == Op::formattedText; }) >= 0 ? '1' : '0';
        kept += headless::frameRateKept() ? '1' : '0';
    }
    EXPECT_EQ(got, shown);
    EXPECT_EQ(drawn, shown);
    EXPECT_EQ(kept, shown) << "frames never rest while the readout shows their rate";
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
    EXPECT_DOUBLE_EQ(h.loop.fpsValue(), 50.0);
    headless::releaseKey(kit::key::f5);
}

TEST(Lifecycle, QuitRequestEndsTheLoopWithoutAFrame) {
    AppHarness h;
    h.frames(2);
    const int presents = headless::presentCount();
    headless::pressKey(kit::key::z);
    headless::requestQuit();
    EXPECT_FALSE(h.loop.runFrame());
    EXPECT_EQ(headless::presentCount(), presents);
    EXPECT_FALSE(h.app().input().held(kit::key::z));
    // The key sounds from its own event, frame or none; the frame that never ran saw nothing.
    EXPECT_TRUE(h.app().tone().wanted());
    headless::releaseAllKeys();
    h.stop();
    EXPECT_FALSE(h.loop.started());
    EXPECT_FALSE(h.folder.readSettings().empty());
}

// How a session ends: a close request or a quit signal, which the kit's processMessages
// reports, or the display going away, after which the kit ends the process as soon as the
// program's handler returns.
enum class Ending { quitRequest, displayLost };

struct EndingCase {
    const char* name;
    Ending ending;
};

constexpr EndingCase endings[] = {{"quit request", Ending::quitRequest},
                                  {"display lost", Ending::displayLost}};

constexpr const char* connectionBroke = "the connection to the X display :0 broke";

// This session's tone, two steps up from the defaults: 460 Hz on the fourth line.
constexpr const char* settingsAfterTwoUps = "2\n1.000000\n0\n460\n60\n1.000000\n0\n0\n0\n0\n0\n";

// Another owner of kept data (a practice history, say) joined to the save step.
struct JoinedPart {
    JoinedPart(App& app, bool succeeds) {
        app.keep().join("practice history", [this, succeeds]() -> ErrorOr<void> {
            ++saves;
            if (succeeds) return {};
            return Error{"the disk is on fire"};
        });
    }
    JoinedPart(const JoinedPart&) = delete;
    JoinedPart& operator=(const JoinedPart&) = delete;
    int saves = 0;
};

void end(AppHarness& h, Ending ending) {
    if (ending == Ending::quitRequest) {
        headless::requestQuit();
        EXPECT_FALSE(h.loop.runFrame());
        h.stop();
    } else {
        headless::loseDisplay(connectionBroke);
    }
}

// Whatever ends the session, the save step runs once with this session's changes, a part
// joined by other code included, even with the straight key held and its tone sounding.
TEST(SessionEnd, EveryEndingSavesWhatIsKeptOnce) {
    for (const EndingCase& c : endings) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        const JoinedPart history(h.app(), true);
        h.tap(kit::key::up);
        h.tap(kit::key::up);
        headless::pressKey(kit::key::z);
        h.frames(3);
        ASSERT_TRUE(h.app().tone().userGateOpen());
        testing::internal::CaptureStderr();
        end(h, c.ending);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(h.folder.readSettings(), settingsAfterTwoUps);
        EXPECT_EQ(history.saves, 1);
        if (c.ending == Ending::quitRequest) {
            EXPECT_EQ(said, "");
        }
        headless::releaseAllKeys();
    }
}

// With the display gone the program only writes files and says so in one line: it tears
// nothing down (the App's teardown would call the kit), and the kit ends the process.
TEST(SessionEnd, LostDisplaySavesTouchingNothingElseAndSaysSo) {
    AppHarness h;
    h.app().setMode(Mode::tape);
    h.tap(kit::key::up);
    h.tap(kit::key::up);
    const int images = headless::imageCount();
    const int sounds = headless::soundCount();
    const int presents = headless::presentCount();
    headless::clearDrawLog();
    testing::internal::CaptureStderr();
    headless::loseDisplay(connectionBroke);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "velkaro: the display was lost (the connection to the X display :0 broke); the settings were "
              "saved\n");
    EXPECT_TRUE(headless::processEnded());
    EXPECT_EQ(h.folder.readSettings(), settingsAfterTwoUps);
    EXPECT_TRUE(h.loop.started());
    EXPECT_EQ(headless::imageCount(), images);
    EXPECT_EQ(headless::soundCount(), sounds);
    EXPECT_EQ(headless::presentCount(), presents);
    EXPECT_TRUE(headless::drawLog().empty());
}

// A part that cannot be saved does not stop the ones after it, and the line names it instead
// of claiming the settings were saved.
TEST(SessionEnd, LostDisplayNamesWhatCouldNotBeSaved) {
    AppHarness h;
    const JoinedPart history(h.app(), false);
    h.tap(kit::key::up);
    const std::string before = h.folder.readSettings();
    fs::create_directory(h.folder.path() / "config" / "config.dat.tmp");  // the save cannot write
    testing::internal::CaptureStderr();
    headless::loseDisplay(connectionBroke);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "velkaro: the display was lost (the connection to the X display :0 broke); could not save "
        "config/config.dat (cannot create config/config.dat.tmp: Is a directory), practice history (the "
        "disk is on fire)\n");
    EXPECT_EQ(history.saves, 1);
    EXPECT_EQ(h.folder.readSettings(), before);
    fs::remove(h.folder.path() / "config" / "config.dat.tmp");
}

// The save step runs every part whatever became of the ones before, and gives those that
// failed, with their reasons, in the order they joined; the user reads them in one line.
TEST(SessionEnd, TheSaveStepGivesEachFailureWithItsReason) {
    SaveStep step;
    std::string ran;
    for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
             {"a", ""}, {"b", "No space left on device"}, {"c", ""}, {"d", "Permission denied"}})
        step.join(name, [&ran, name, reason]() -> ErrorOr<void> {
            ran += name;
            if (reason.empty()) return {};
            return Error{reason};
        });
    const std::vector<Unsaved> unsaved = step.run();
    EXPECT_EQ(ran, "abcd");
    EXPECT_EQ(unsaved, (std::vector<Unsaved>{{"b", "No space left on device"}, {"d", "Permission denied"}}));
    EXPECT_EQ(describeUnsaved(unsaved), "could not save b (No space left on device), d (Permission denied)");
}

// A library that gives up and calls exit() ends the process with its own status; the save
// still runs, and what it could not save is said in one line.
TEST(SessionEnd, AnExitFromInsideALibrarySavesAndSaysWhatItCouldNot) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "config.dat cannot be written" : "all saved");
        TempFolder folder;
        const fs::path said = folder.path() / "said.txt";
        const int status = inChild([&said, blocked] {
            if (!std::freopen(said.c_str(), "w", stderr)) return 2;
            headless::reset();
            FrameLoop loop;  // as main's: exit() leaves it as it is
            if (!loop.startUp("", 1) || !loop.runFrame()) return 2;
            headless::pressKey(kit::key::up);
            if (!loop.runFrame()) return 2;
            headless::releaseKey(kit::key::up);
            if (!loop.runFrame()) return 2;
            if (blocked) fs::create_directory("config/config.dat.tmp");
            std::exit(5);
        });
        EXPECT_TRUE(exitedWith(status, 5)) << status;
        std::ifstream in(said);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text,
                  blocked
                      ? "velkaro: could not save config/config.dat (cannot create config/config.dat.tmp: Is "
                        "a directory)\n"
                      : "");
        EXPECT_EQ(folder.readSettings(), blocked ? "2\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"
                                                 : "2\n1.000000\n0\n450\n60\n1.000000\n0\n0\n0\n0\n0\n");
    }
}

TEST(Lifecycle, ConstructionLoadsFontAndStartsQuiet) {
    AppHarness h;
    const App& app = h.app();
    EXPECT_TRUE(headless::fontValid(app.assets().labelFont.handle));
    EXPECT_EQ(black, kit::makeColour(0, 0, 0));
    EXPECT_EQ(app.mode(), Mode::oscillator);
    EXPECT_NE(app.modeAs<OscillatorMode>(), nullptr);
    EXPECT_FALSE(app.tone().userGateOpen());
    EXPECT_TRUE(app.tone().demoSpans().empty());
    EXPECT_FALSE(app.sendRunning());
    EXPECT_TRUE(app.sendEditable());
    EXPECT_FALSE(app.demoOn());
    // Timing assumes 60 frames a second: a 100 ms dot at 60 characters a minute takes 6 pixels.
    EXPECT_DOUBLE_EQ(app.dotMs(), 100.0);
    EXPECT_DOUBLE_EQ(app.dotPixels(), 6.0);
    EXPECT_NE(app.panel().row(SettingRow::Which::mode), nullptr);
    EXPECT_EQ(headless::currentTarget(), kit::backBuffer);
}

struct FailingFiles : ::testing::Test {
    void TearDown() override { headless::clearFailedFiles(); }
};

TEST_F(FailingFiles, KitThatCannotStartCreatesNothingAndWritesNoSettings) {
    headless::failFile("kit:start");
    TempFolder folder;
    headless::reset();
    FrameLoop loop;
    EXPECT_FALSE(loop.startUp("", 1));
    EXPECT_FALSE(loop.started());
    EXPECT_EQ(headless::imageCount(), 0);
    EXPECT_EQ(headless::soundCount(), 0);
    EXPECT_TRUE(fs::is_empty(folder.path() / "config"));
}

// Every picture by name and in the table's order; each missing one leaves -1 and the program runs.
TEST_F(FailingFiles, MissingPicturesAreSkippedAndTheProgramRuns) {
    const std::vector<std::string> triples = {"left_cursor", "right_cursor", "pluse", "minuse", "play",
                                              "replay",      "pause",        "stop",  "wide"};
    // In the order they are loaded.
    auto triplesOf = [](const Assets& a) {
        return std::vector<const ImageTriple*>{&a.leftCursor, &a.rightCursor, &a.plus, &a.minus, &a.play,
                                               &a.replay,     &a.pause,       &a.stop, &a.wide};
    };
    std::vector<int> handles;
    {
        AppHarness h;
        const Assets& a = h.app().assets();
        handles = {a.background.handle, a.board.handle};
        for (const ImageTriple* t : triplesOf(a))
            for (ImageId id : t->images) handles.push_back(id.handle);
    }
    ASSERT_EQ(handles.size(), 29u);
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
    EXPECT_FALSE(a.assets().background.valid());
    EXPECT_FALSE(a.assets().board.valid());
    for (const ImageTriple* t : triplesOf(a.assets())) {
        for (ImageId id : t->images) EXPECT_EQ(id.handle, -1);
    }
    EXPECT_FALSE(a.tone().voiceOf(Waveform::square).valid());
    EXPECT_TRUE(a.tone().voiceOf(Waveform::sine).valid());
    for (Mode mode : {Mode::oscillator, Mode::note, Mode::tape, Mode::randomSend}) {
        h.app().setMode(mode);
        headless::pressKey(kit::key::z);
        h.frames(5);
        headless::releaseKey(kit::key::z);
        const std::vector<DrawOp> log = h.drawnFrame();
        EXPECT_EQ(imageAt(log, -1, 0, 0), -1);
    }
    EXPECT_EQ(a.mode(), Mode::randomSend);
}

}  // namespace
