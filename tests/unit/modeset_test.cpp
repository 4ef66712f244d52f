// Mode switching through setMode and the mode row: wrap-around, exactly one mode
// object after every change, objects kept or made fresh, and the panel's
// random-send members following the mode.
#include "modes/ModeSet.h"

#include <string>
#include <vector>

#include "modes/NoteMode.h"
#include "modes/PracticeMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "panel/ControlPanel.h"
#include "tests/unit/Harness.h"

namespace {

// Which slots are filled, as "oscillator,note,tape,randomSend" flags.
std::string filledSlots() {
    const ModeSet& s = *theApp->modeSet;
    return std::string(s.oscillator ? "O" : "-") + (s.note ? "N" : "-") + (s.tape ? "T" : "-") +
           (s.randomSend ? "R" : "-");
}

std::string expectedSlots(int mode) {
    const std::vector<std::string> slots = {"O---", "-N--", "--T-", "---R"};
    return slots[static_cast<std::size_t>(mode)];
}

// The eleven random-send members: all present (1), all absent (0), or mixed (-1).
int randomSendMembers() {
    const ControlPanel& p = *theApp->panel;
    const std::vector<bool> present = {
        p.playTimeRow != nullptr,    p.playPauseButton != nullptr, p.stopButton != nullptr,
        p.restartButton != nullptr,  p.demoButton != nullptr,      p.englishButton != nullptr,
        p.japaneseButton != nullptr, p.numberButton != nullptr,    p.signButton != nullptr,
        p.ieButton != nullptr,       p.blindButton != nullptr};
    int count = 0;
    for (bool b : present) count += b ? 1 : 0;
    return count == 11 ? 1 : count == 0 ? 0 : -1;
}

bool drewText(const std::vector<headless::DrawOp>& log, const std::string& text) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text && op.text == text) return true;
    return false;
}

}  // namespace

TEST(ModeSet, StartsInTheOscillatorWithoutRandomSendMembers) {
    AppHarness h;
    EXPECT_EQ(theApp->mode, oscillatorMode);
    EXPECT_EQ(filledSlots(), "O---");
    EXPECT_EQ(randomSendMembers(), 0);
}

TEST(ModeSet, SetModeWrapsAndKeepsExactlyOneObject) {
    struct Step {
        int requested;
        int mode;
    };
    const std::vector<Step> walk = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 3}, {0, 0}, {-1, 3},
                                    {2, 2}, {3, 3}, {1, 1}, {9, 0}, {-5, 3}, {0, 0}};
    AppHarness h;
    for (const Step& s : walk) {
        theApp->setMode(s.requested);
        EXPECT_EQ(theApp->mode, s.mode) << "requested " << s.requested;
        EXPECT_EQ(filledSlots(), expectedSlots(s.mode)) << "requested " << s.requested;
        EXPECT_EQ(randomSendMembers(), s.mode == randomSendMode ? 1 : 0) << "requested " << s.requested;
        h.frames(1);
    }
}

TEST(ModeSet, ModeRowArrowsStepAndWrap) {
    AppHarness h;
    const std::vector<int> rightward = {1, 2, 3, 0};
    for (int expected : rightward) {
        h.click(780, 46);
        EXPECT_EQ(theApp->mode, expected);
        EXPECT_EQ(filledSlots(), expectedSlots(expected));
    }
    h.click(620, 46);
    EXPECT_EQ(theApp->mode, randomSendMode);
    EXPECT_EQ(randomSendMembers(), 1);
    h.click(620, 46);
    EXPECT_EQ(theApp->mode, tapeMode);
    EXPECT_EQ(randomSendMembers(), 0);
}

TEST(ModeSet, AClickedModeIsShownWithItsMembersInTheSameFrame) {
    AppHarness h;
    theApp->setMode(tapeMode);
    headless::moveMouse(780, 46);
    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
    // Space held while entering: the fresh play/pause widget sees a new press.
    headless::pressKey(kit::key::space);
    headless::setMouseButtons(0);
    const auto& entering = h.drawnFrame();
    EXPECT_TRUE(drewText(entering, "乱数送信"));
    EXPECT_TRUE(drewText(entering, "再生時間"));
    // The fresh members took part in this frame's update pass.
    EXPECT_EQ(theApp->sendRunning, 1);
    headless::releaseKey(kit::key::space);

    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
    headless::setMouseButtons(0);
    const auto& leaving = h.drawnFrame();
    EXPECT_TRUE(drewText(leaving, "発振器"));
    EXPECT_FALSE(drewText(leaving, "再生時間"));
}

TEST(ModeSet, SelectingTheActiveModeKeepsItsObjectAndMembers) {
    AppHarness h;
    theApp->setMode(noteMode);
    theApp->modeSet->note->lineY = 123.0;  // a mark that a fresh object would not carry
    theApp->setMode(noteMode);
    EXPECT_DOUBLE_EQ(theApp->modeSet->note->lineY, 123.0);

    theApp->setMode(randomSendMode);
    theApp->demoOn = 1;  // a re-created demo button would reset it
    theApp->setMode(randomSendMode);
    EXPECT_EQ(theApp->demoOn, 1);
}

TEST(ModeSet, LeavingAModeDiscardsItsState) {
    AppHarness h;
    theApp->setMode(tapeMode);
    h.frames(1);
    const int emptyTape = theApp->tapeMarkCount;
    for (int i = 0; i < 3; ++i) {
        headless::pressKey(kit::key::z);
        h.frames(5);
        headless::releaseKey(kit::key::z);
        h.frames(5);
    }
    EXPECT_GT(theApp->tapeMarkCount, emptyTape);
    theApp->setMode(noteMode);
    EXPECT_EQ(theApp->tapeMarkCount, 0);
    theApp->setMode(oscillatorMode);
    EXPECT_EQ(theApp->tapeMarkCount, 0);
    theApp->setMode(tapeMode);
    EXPECT_EQ(theApp->tapeMarkCount, emptyTape);
}

TEST(ModeSet, RandomSendHandsItsDrawingSpeedBackOnLeavingAndAtExit) {
    // Line 2: the other modes' drawing speed; line 6: the random-send one.
    AppHarness h("2\n2.000000\n0\n440\n60\n3.000000\n0\n0\n0\n0\n0\n");
    theApp->setMode(randomSendMode);
    EXPECT_DOUBLE_EQ(theApp->drawSpeed, 3.0);
    h.click(780, 366);
    EXPECT_DOUBLE_EQ(theApp->drawSpeed, 3.5);
    theApp->setMode(oscillatorMode);
    EXPECT_DOUBLE_EQ(theApp->drawSpeed, 2.0);
    EXPECT_DOUBLE_EQ(theApp->sendDrawSpeed, 3.5);

    theApp->setMode(randomSendMode);
    h.tap(kit::key::space);  // running at exit
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), "2\n2.000000\n0\n440\n60\n3.500000\n0\n0\n0\n0\n0\n");
}

// A wheel turned where nothing scrolls must not scroll the tape of the mode entered next.
TEST(ModeSwitchWheel, TurnsMadeInAnotherModeAreNotApplied) {
    for (int target : {2, 3}) {
        SCOPED_TRACE(target);
        AppHarness h;
        h.app().setMode(1);
        h.frames(1);
        headless::turnWheel(3);
        h.frames(2);
        h.app().setMode(target);
        h.frames(1);
        const double offset = target == 2 ? h.app().modeSet->tape->scrollOffset
                                          : h.app().modeSet->randomSend->scrollOffset;
        EXPECT_EQ(offset, 0.0);
        headless::turnWheel(1);  // a turn in the mode itself still scrolls
        h.frames(1);
        const double after = target == 2 ? h.app().modeSet->tape->scrollOffset
                                         : h.app().modeSet->randomSend->scrollOffset;
        EXPECT_NE(after, 0.0);
    }
}
