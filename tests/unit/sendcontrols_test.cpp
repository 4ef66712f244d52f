// The random-send controls of the board: picture-button hit boxes, the actions and
// dark states of the ten buttons, the Space/Escape/B shortcuts and the fresh state
// each entry into the random-send mode begins with.
#include <memory>
#include <string>
#include <vector>

#include "modes/PracticeMode.h"
#include "panel/ControlPanel.h"
#include "tests/unit/Harness.h"

namespace {

using WidgetSlot = std::unique_ptr<ButtonWidget> ControlPanel::*;

const PanelButton& buttonOf(WidgetSlot slot) { return *((*theApp->panel).*slot)->button; }

bool drewImageAt(const std::vector<headless::DrawOp>& log, int handle, int x, int y) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::imageCentred && op.handle == handle && op.x1 == x && op.y1 == y)
            return true;
    return false;
}

// Press in one frame, release in the next; returns the drawing of the release frame.
const std::vector<headless::DrawOp>& clickAndDraw(AppHarness& h, int x, int y) {
    headless::moveMouse(x, y);
    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
    headless::setMouseButtons(0);
    return h.drawnFrame();
}

class RandomSendPanel : public ::testing::Test {
protected:
    void SetUp() override {
        theApp->setMode(randomSendMode);
        h.frames(1);
    }
    AppHarness h;
};

}  // namespace

// ---- hit boxes ----

struct ImageHit {
    const char* name;
    WidgetSlot slot;
    int x;
    int y;
    bool inside;
};

class ImageButtonHitBox : public ::testing::TestWithParam<ImageHit> {};

TEST_P(ImageButtonHitBox, HoverOnlyInsideTheBox) {
    const ImageHit c = GetParam();
    AppHarness h;
    theApp->setMode(randomSendMode);
    headless::moveMouse(c.x, c.y);
    h.frames(1);
    EXPECT_EQ(buttonOf(c.slot).visualState, c.inside ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ImageButtonHitBox,
    ::testing::Values(ImageHit{"DemoLeftEdge", &ControlPanel::demoButton, 639, 130, true},
                      ImageHit{"DemoRightEdge", &ControlPanel::demoButton, 693, 130, true},
                      ImageHit{"DemoLeftOut", &ControlPanel::demoButton, 638, 130, false},
                      ImageHit{"DemoRightOut", &ControlPanel::demoButton, 694, 130, false},
                      ImageHit{"DemoTopEdge", &ControlPanel::demoButton, 666, 117, true},
                      ImageHit{"DemoBottomEdge", &ControlPanel::demoButton, 666, 143, true},
                      ImageHit{"DemoTopOut", &ControlPanel::demoButton, 666, 116, false},
                      ImageHit{"DemoBottomOut", &ControlPanel::demoButton, 666, 144, false},
                      ImageHit{"PlayLeftEdge", &ControlPanel::playPauseButton, 717, 100, true},
                      ImageHit{"PlayRightEdge", &ControlPanel::playPauseButton, 743, 100, true},
                      ImageHit{"PlayLeftOut", &ControlPanel::playPauseButton, 716, 100, false},
                      ImageHit{"PlayRightOut", &ControlPanel::playPauseButton, 744, 100, false},
                      ImageHit{"PlayTopOut", &ControlPanel::playPauseButton, 730, 86, false},
                      ImageHit{"PlayBottomEdge", &ControlPanel::playPauseButton, 730, 113, true},
                      ImageHit{"IeRightEdge", &ControlPanel::ieButton, 793, 190, true},
                      ImageHit{"NumberLeftEdge", &ControlPanel::numberButton, 607, 190, true}),
    [](const ::testing::TestParamInfo<ImageHit>& info) { return std::string(info.param.name); });

// ---- toggles and the radio pair: action and dark state in the release frame ----

struct ToggleCase {
    const char* name;
    WidgetSlot slot;
    int x;
    int y;
    int App::*field;
    const ImageTriple App::*pictures;
};

class ToggleButtons : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleButtons, ClickTogglesAndShowsTheNewStateAtOnce) {
    const ToggleCase c = GetParam();
    AppHarness h;
    theApp->setMode(randomSendMode);
    for (int expected : {1, 0}) {
        const auto& log = clickAndDraw(h, c.x, c.y);
        EXPECT_EQ(theApp->*c.field, expected);
        EXPECT_EQ(buttonOf(c.slot).visualState, expected == 1 ? 2 : 1);
        EXPECT_TRUE(drewImageAt(log, (theApp->*c.pictures)[expected == 1 ? 2 : 1], c.x, c.y));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ToggleButtons,
    ::testing::Values(
        ToggleCase{"Demo", &ControlPanel::demoButton, 666, 130, &App::demoOn, &App::demoImages},
        ToggleCase{"Number", &ControlPanel::numberButton, 634, 190, &App::numbersOn, &App::numberImages},
        ToggleCase{"Sign", &ControlPanel::signButton, 700, 190, &App::signsOn, &App::signImages},
        ToggleCase{"Ie", &ControlPanel::ieButton, 766, 190, &App::wiWeOn, &App::ieImages},
        ToggleCase{"Blind", &ControlPanel::blindButton, 734, 130, &App::blindOn, &App::blindImages}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

// The english button is updated before the japanese one, so a click on japanese
// reaches english's picture one frame later; a click on english swaps both at once.
TEST_F(RandomSendPanel, EnglishAndJapaneseFormARadioPair) {
    headless::moveMouse(700, 560);
    const auto& before = h.drawnFrame();
    EXPECT_TRUE(drewImageAt(before, theApp->englishImages[2], 666, 160));
    EXPECT_TRUE(drewImageAt(before, theApp->japaneseImages[0], 734, 160));

    const auto& toJapanese = clickAndDraw(h, 734, 160);
    EXPECT_EQ(theApp->englishSet, 0);
    EXPECT_TRUE(drewImageAt(toJapanese, theApp->japaneseImages[2], 734, 160));
    headless::moveMouse(700, 560);
    const auto& next = h.drawnFrame();
    EXPECT_TRUE(drewImageAt(next, theApp->englishImages[0], 666, 160));
    EXPECT_TRUE(drewImageAt(next, theApp->japaneseImages[2], 734, 160));

    clickAndDraw(h, 734, 160);  // clicking the selected one keeps it
    EXPECT_EQ(theApp->englishSet, 0);

    const auto& toEnglish = clickAndDraw(h, 666, 160);
    EXPECT_EQ(theApp->englishSet, 1);
    EXPECT_TRUE(drewImageAt(toEnglish, theApp->englishImages[2], 666, 160));
    EXPECT_TRUE(drewImageAt(toEnglish, theApp->japaneseImages[0], 734, 160));
}

TEST_F(RandomSendPanel, DemoClickSilencesTheSideTone) {
    headless::pressKey(kit::key::z);
    h.frames(1);
    ASSERT_EQ(theApp->toneOn, 1);
    clickAndDraw(h, 666, 130);
    EXPECT_EQ(theApp->demoOn, 1);
    EXPECT_EQ(theApp->toneOn, 0);
}

// ---- play/pause, stop, restart and their keys ----

TEST_F(RandomSendPanel, PlayPausePictureFollowsSendRunning) {
    headless::moveMouse(700, 560);
    EXPECT_TRUE(drewImageAt(h.drawnFrame(), theApp->playImages[0], 730, 100));
    clickAndDraw(h, 730, 100);
    ASSERT_EQ(theApp->sendRunning, 1);
    headless::moveMouse(700, 560);
    const auto& log = h.drawnFrame();
    EXPECT_TRUE(drewImageAt(log, theApp->pauseImages[0], 730, 100));
    EXPECT_FALSE(drewImageAt(log, theApp->playImages[0], 730, 100));
}

TEST_F(RandomSendPanel, SpaceAndEscapeActOncePerPress) {
    headless::pressKey(kit::key::space);
    h.frames(10);
    EXPECT_EQ(theApp->sendRunning, 1) << "held Space plays once";
    EXPECT_EQ(theApp->sendEditable, 0);
    headless::releaseKey(kit::key::space);
    h.frames(1);
    h.tap(kit::key::space);
    EXPECT_EQ(theApp->sendRunning, 0) << "a second press pauses";
    h.tap(kit::key::space);
    EXPECT_EQ(theApp->sendRunning, 1);

    headless::pressKey(kit::key::escape);
    h.frames(5);
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_EQ(theApp->sendEditable, 1) << "stop discards the text";
}

TEST_F(RandomSendPanel, StopAndRestartButtons) {
    h.tap(kit::key::space);
    ASSERT_EQ(theApp->sendRunning, 1);
    clickAndDraw(h, 700, 100);  // restart
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_EQ(theApp->toneOn, 0);
    EXPECT_EQ(theApp->sendEditable, 0) << "restart keeps the text";
    clickAndDraw(h, 730, 100);
    EXPECT_EQ(theApp->sendRunning, 1);
    clickAndDraw(h, 670, 100);  // stop
    EXPECT_EQ(theApp->sendRunning, 0);
    EXPECT_EQ(theApp->sendEditable, 1);
}

TEST_F(RandomSendPanel, BTogglesBlindAndTheButtonFollowsOneFrameLater) {
    headless::moveMouse(700, 560);
    headless::pressKey(kit::key::b);
    h.frames(1);
    EXPECT_EQ(theApp->blindOn, 1);
    EXPECT_EQ(theApp->panel->blindButton->button->visualState, 0);
    h.frames(5);
    EXPECT_EQ(theApp->blindOn, 1) << "held B toggles once";
    EXPECT_EQ(theApp->panel->blindButton->button->visualState, 2);
    headless::releaseKey(kit::key::b);
    h.frames(1);
    h.tap(kit::key::b);
    EXPECT_EQ(theApp->blindOn, 0);
}

TEST(SendKeys, DoNothingOnThePanelOutsideRandomSend) {
    AppHarness h;
    for (int mode : {oscillatorMode, noteMode, tapeMode}) {
        theApp->setMode(mode);
        theApp->sendRunning = 1;
        for (int key : {kit::key::space, kit::key::escape, kit::key::b}) h.tap(key);
        EXPECT_EQ(theApp->sendRunning, 1) << "mode " << mode;
        EXPECT_EQ(theApp->blindOn, 0) << "mode " << mode;
        theApp->sendRunning = 0;
    }
}

// ---- creation and deletion of the members ----

TEST(RandomSendMembers, EachEntryStartsFresh) {
    AppHarness h;
    for (int round = 0; round < 2; ++round) {
        theApp->sendRunning = 1;
        theApp->demoOn = 1;
        theApp->toneOn = 1;
        theApp->blindOn = 1;
        theApp->englishSet = 0;
        theApp->numbersOn = 1;
        theApp->setMode(randomSendMode);
        EXPECT_EQ(theApp->sendRunning, 0);
        EXPECT_EQ(theApp->demoOn, 0);
        EXPECT_EQ(theApp->toneOn, 0);
        // The character set belongs to the user's settings and stays.
        EXPECT_EQ(theApp->blindOn, 1);
        EXPECT_EQ(theApp->englishSet, 0);
        EXPECT_EQ(theApp->numbersOn, 1);
        const ButtonWidget& play = *theApp->panel->playPauseButton;
        EXPECT_EQ(play.shortcutDown, 0);
        EXPECT_EQ(play.button->pressed, 0);
        EXPECT_EQ(play.button->visualState, 0);
        h.frames(2);
        theApp->setMode(noteMode);
        EXPECT_EQ(theApp->panel->playTimeRow, nullptr);
        EXPECT_EQ(theApp->panel->blindButton, nullptr);
        h.frames(2);
    }
}
