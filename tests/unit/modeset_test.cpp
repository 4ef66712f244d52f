// Mode switching through setMode, mode steps and the mode row: wrap-around, the right
// mode object after every change, objects kept or made fresh, and the panel's
// random-send members following the mode.
#include <string>
#include <vector>

#include "modes/CopyMode.h"
#include "modes/EchoMode.h"
#include "modes/NoteMode.h"
#include "modes/OscillatorMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "panel/ControlPanel.h"
#include "tests/unit/Harness.h"

namespace {

// Which mode objects exist, as "oscillator,note,tape,randomSend,copy,echo" flags.
std::string filledSlots(const App& app) {
    return std::string(app.modeAs<OscillatorMode>() ? "O" : "-") + (app.modeAs<NoteMode>() ? "N" : "-") +
           (app.modeAs<TapeMode>() ? "T" : "-") + (app.modeAs<RandomSendMode>() ? "R" : "-") +
           (app.modeAs<CopyMode>() ? "C" : "-") + (app.modeAs<EchoMode>() ? "E" : "-");
}

std::string expectedSlots(Mode mode) {
    const std::vector<std::string> slots = {"O-----", "-N----", "--T---", "---R--", "----C-", "-----E"};
    return slots[static_cast<std::size_t>(mode)];
}

// The eleven random-send members: all present (1), all absent (0), or mixed (-1).
int randomSendMembers(const App& app) {
    using W = ButtonWidget::Which;
    const ControlPanel& p = app.panel();
    int count = p.row(SettingRow::Which::playTime) ? 1 : 0;
    for (W w : {W::playPause, W::stop, W::restart, W::demo, W::english, W::japanese, W::number, W::sign,
                W::ie, W::blind})
        count += p.widget(w) ? 1 : 0;
    return count == 11 ? 1 : count == 0 ? 0 : -1;
}

// Copy's and echo's own members: their play buttons, material row and effective speed, all
// or none.
int copyMembers(const App& app) {
    using W = ButtonWidget::Which;
    const ControlPanel& p = app.panel();
    const int count = (p.widget(W::copyStart) ? 1 : 0) + (p.widget(W::copyStop) ? 1 : 0) +
                      (p.row(SettingRow::Which::material) ? 1 : 0) +
                      (p.row(SettingRow::Which::effectiveSpeed) ? 1 : 0);
    return count == 4 ? 1 : count == 0 ? 0 : -1;
}

bool drewText(const std::vector<headless::DrawOp>& log, const std::string& text) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text && op.text == text) return true;
    return false;
}

}  // namespace

TEST(ModeSet, StartsInTheOscillatorWithoutRandomSendMembers) {
    AppHarness h;
    EXPECT_EQ(h.app().mode(), Mode::oscillator);
    EXPECT_EQ(filledSlots(h.app()), "O-----");
    EXPECT_EQ(randomSendMembers(h.app()), 0);
}

TEST(ModeSet, ModeStepsWrapAndKeepTheRightObject) {
    struct Step {
        int step;
        Mode mode;
    };
    // Steps of more than one come round once, as a single step past either end does.
    const std::vector<Step> walk = {
        {+1, Mode::note},       {+1, Mode::tape},       {+1, Mode::randomSend}, {+1, Mode::copy},
        {+1, Mode::echo},       {+1, Mode::oscillator}, {-1, Mode::echo},       {-5, Mode::oscillator},
        {-1, Mode::echo},       {-1, Mode::copy},       {+1, Mode::echo},       {-2, Mode::randomSend},
        {+8, Mode::oscillator}, {-5, Mode::echo},       {-4, Mode::note}};
    AppHarness h;
    int i = 0;
    for (const Step& s : walk) {
        SCOPED_TRACE(testing::Message() << "step " << i++ << " by " << s.step);
        h.app().apply({ActionKind::modeStep, s.step});
        EXPECT_EQ(h.app().mode(), s.mode);
        EXPECT_EQ(filledSlots(h.app()), expectedSlots(s.mode));
        // Copy and echo share the alphabet buttons with random send (copy the play time too).
        const bool drill = s.mode == Mode::copy || s.mode == Mode::echo;
        EXPECT_EQ(randomSendMembers(h.app()), s.mode == Mode::randomSend ? 1 : drill ? -1 : 0);
        EXPECT_EQ(copyMembers(h.app()), drill ? 1 : 0);
        h.frames(1);
    }
}

TEST(ModeSet, ModeRowArrowsStepAndWrap) {
    AppHarness h;
    for (Mode expected : {Mode::note, Mode::tape, Mode::randomSend, Mode::copy, Mode::echo, Mode::oscillator}) {
        h.click(780, 46);
        EXPECT_EQ(h.app().mode(), expected);
        EXPECT_EQ(filledSlots(h.app()), expectedSlots(expected));
    }
    h.click(620, 46);
    EXPECT_EQ(h.app().mode(), Mode::echo);
    h.click(620, 46);
    EXPECT_EQ(h.app().mode(), Mode::copy);
    h.click(620, 46);
    EXPECT_EQ(h.app().mode(), Mode::randomSend);
    EXPECT_EQ(randomSendMembers(h.app()), 1);
    h.click(620, 46);
    EXPECT_EQ(h.app().mode(), Mode::tape);
    EXPECT_EQ(randomSendMembers(h.app()), 0);
}

TEST(ModeSet, AClickedModeIsShownWithItsMembersInTheSameFrame) {
    AppHarness h;
    h.app().setMode(Mode::tape);
    headless::moveMouse(780, 46);
    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
    // Space goes down in the entering frame: the fresh play/pause widget sees a new press.
    headless::pressKey(kit::key::space);
    headless::setMouseButtons(0);
    const auto& entering = h.drawnFrame();
    EXPECT_TRUE(drewText(entering, "乱数送信"));
    EXPECT_TRUE(drewText(entering, "再生時間"));
    // The fresh members took part in this frame's update pass.
    EXPECT_TRUE(h.app().sendRunning());
    headless::releaseKey(kit::key::space);

    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
    headless::setMouseButtons(0);
    const auto& leaving = h.drawnFrame();
    EXPECT_TRUE(drewText(leaving, "聞き取り"));
    EXPECT_TRUE(drewText(leaving, "実効速度"));
    EXPECT_FALSE(drewText(leaving, "DEMO"));
}

// Edges come from the frame's input, not from the widget: a Space already held when
// the play/pause widget appears is no press for it.
TEST(ModeSet, AShortcutHeldBeforeItsWidgetAppearsDoesNotFire) {
    AppHarness h;
    h.app().setMode(Mode::tape);
    headless::pressKey(kit::key::space);
    h.frames(1);
    h.click(780, 46);
    ASSERT_EQ(h.app().mode(), Mode::randomSend);
    EXPECT_FALSE(h.app().sendRunning());
    EXPECT_TRUE(h.app().sendEditable());

    h.frames(3);
    EXPECT_FALSE(h.app().sendRunning());
    headless::releaseKey(kit::key::space);
    h.frames(1);
    h.tap(kit::key::space);
    EXPECT_TRUE(h.app().sendRunning());
}

TEST(ModeSet, SelectingTheActiveModeKeepsItsObjectAndMembers) {
    AppHarness h;
    const App& app = h.app();
    h.app().setMode(Mode::note);
    h.tap(kit::key::z);  // moves the pen off the start, where a fresh page would have it
    const double penX = app.modeAs<NoteMode>()->penX();
    const ImageId page = app.modeAs<NoteMode>()->page();
    ASSERT_GT(penX, 10.0);
    h.app().setMode(Mode::note);
    ASSERT_NE(app.modeAs<NoteMode>(), nullptr);
    EXPECT_DOUBLE_EQ(app.modeAs<NoteMode>()->penX(), penX);
    EXPECT_EQ(app.modeAs<NoteMode>()->page(), page);

    h.app().setMode(Mode::randomSend);
    h.app().apply({ActionKind::toggleDemo});  // entering random send afresh turns it off
    const ButtonWidget* demo = app.panel().widget(ButtonWidget::Which::demo);
    h.app().setMode(Mode::randomSend);
    EXPECT_TRUE(app.demoOn());
    EXPECT_EQ(app.panel().widget(ButtonWidget::Which::demo), demo);
}

TEST(ModeSet, LeavingAModeDiscardsItsState) {
    AppHarness h;
    h.app().setMode(Mode::tape);
    h.frames(1);
    const int emptyTape = h.app().tapeMarkCount();
    for (int i = 0; i < 3; ++i) {
        headless::pressKey(kit::key::z);
        h.frames(5);
        headless::releaseKey(kit::key::z);
        h.frames(5);
    }
    EXPECT_GT(h.app().tapeMarkCount(), emptyTape);
    h.app().setMode(Mode::note);
    EXPECT_EQ(h.app().tapeMarkCount(), 0);
    h.app().setMode(Mode::oscillator);
    EXPECT_EQ(h.app().tapeMarkCount(), 0);
    h.app().setMode(Mode::tape);
    EXPECT_EQ(h.app().tapeMarkCount(), emptyTape);
}

TEST(ModeSet, RandomSendKeepsItsOwnDrawingSpeedAndBothAreSavedAtExit) {
    // Line 2: the other modes' drawing speed; line 6: the random-send one.
    AppHarness h("2\n2.000000\n0\n440\n60\n3.000000\n0\n0\n0\n0\n0\n");
    h.app().setMode(Mode::randomSend);
    EXPECT_DOUBLE_EQ(h.app().drawSpeed(), 3.0);
    h.click(780, 366);
    EXPECT_DOUBLE_EQ(h.app().drawSpeed(), 3.5);
    EXPECT_DOUBLE_EQ(h.app().settings().drawSpeed, 2.0);
    h.app().setMode(Mode::oscillator);
    EXPECT_DOUBLE_EQ(h.app().drawSpeed(), 2.0);
    EXPECT_DOUBLE_EQ(h.app().settings().sendDrawSpeed, 3.5);

    h.app().setMode(Mode::randomSend);
    h.tap(kit::key::space);  // running at exit
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), "2\n2.000000\n0\n440\n60\n3.500000\n0\n0\n0\n0\n0\n");
}

// A wheel turned where nothing scrolls must not scroll the tape of the mode entered next,
// also when the click that enters it comes in the same frame as the turn.
TEST(ModeSwitchWheel, TurnsMadeInAnotherModeAreNotApplied) {
    struct Case {
        const char* name;
        Mode target;
        bool clicked;  // entered by the mode row in the frame of the turn, else between frames
    };
    const std::vector<Case> cases = {{"tape", Mode::tape, false},
                                     {"random send", Mode::randomSend, false},
                                     {"tape clicked", Mode::tape, true},
                                     {"random send clicked", Mode::randomSend, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        const App& app = h.app();
        auto offset = [&app] {
            if (const TapeMode* tape = app.modeAs<TapeMode>()) return tape->scrollOffset();
            return app.modeAs<RandomSendMode>()->scrollOffset();
        };
        if (c.clicked) {
            h.app().setMode(wrapMode(static_cast<int>(c.target) - 1));
            h.frames(1);
            headless::moveMouse(780, 46);
            headless::setMouseButtons(kit::mouseLeft);
            h.frames(1);
            headless::turnWheel(3);
            headless::setMouseButtons(0);
            h.frames(1);
        } else {
            h.app().setMode(Mode::note);
            h.frames(1);
            headless::turnWheel(3);
            h.frames(2);
            h.app().setMode(c.target);
            h.frames(1);
        }
        ASSERT_EQ(app.mode(), c.target);
        EXPECT_EQ(offset(), 0.0);
        headless::turnWheel(1);  // a turn in the mode itself still scrolls
        h.frames(1);
        EXPECT_NE(offset(), 0.0);
    }
}
