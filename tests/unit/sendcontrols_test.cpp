// The random-send controls of the board: picture-button hit boxes, the actions and
// dark states of the ten buttons, the Space/Escape/B shortcuts and the fresh state
// each entry into the random-send mode begins with.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/SettingsFile.h"
#include "panel/ControlPanel.h"
#include "tests/unit/Harness.h"

namespace {

using W = ButtonWidget::Which;

const PanelButton& buttonOf(AppHarness& h, W which) {
    const ButtonWidget* widget = h.app().panel().widget(which);
    EXPECT_NE(widget, nullptr);
    return widget->button();
}

// A label drawn in its button's middle: centred across it, and over its middle row.
bool drewTextOver(const std::vector<headless::DrawOp>& log, const std::string& text, int x, int y) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text && op.text == text &&
            std::abs(op.x1 + kit::measureTextWidth(text) / 2 - x) <= 1 && op.y1 < y && y - op.y1 < 13)
            return true;
    return false;
}

bool drewImageAt(const std::vector<headless::DrawOp>& log, ImageId image, int x, int y) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::imageCentred && op.handle == image.handle && op.x1 == x && op.y1 == y)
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
        h.app().setMode(Mode::randomSend);
        h.frames(1);
    }
    App& app() { return h.app(); }
    const Assets& assets() { return h.app().assets(); }
    AppHarness h;
};

}  // namespace

// ---- hit boxes ----

struct ImageHit {
    const char* name;
    W which;
    int x;
    int y;
    bool inside;
};

class ImageButtonHitBox : public ::testing::TestWithParam<ImageHit> {};

TEST_P(ImageButtonHitBox, HoverOnlyInsideTheBox) {
    const ImageHit c = GetParam();
    AppHarness h;
    h.app().setMode(Mode::randomSend);
    headless::moveMouse(c.x, c.y);
    h.frames(1);
    EXPECT_EQ(buttonOf(h, c.which).look(), c.inside ? Look::light : Look::normal);
}

INSTANTIATE_TEST_SUITE_P(Bounds, ImageButtonHitBox,
                         ::testing::Values(ImageHit{"DemoLeftEdge", W::demo, 639, 130, true},
                                           ImageHit{"DemoRightEdge", W::demo, 693, 130, true},
                                           ImageHit{"DemoLeftOut", W::demo, 638, 130, false},
                                           ImageHit{"DemoRightOut", W::demo, 694, 130, false},
                                           ImageHit{"DemoTopEdge", W::demo, 666, 117, true},
                                           ImageHit{"DemoBottomEdge", W::demo, 666, 143, true},
                                           ImageHit{"DemoTopOut", W::demo, 666, 116, false},
                                           ImageHit{"DemoBottomOut", W::demo, 666, 144, false},
                                           ImageHit{"PlayLeftEdge", W::playPause, 717, 100, true},
                                           ImageHit{"PlayRightEdge", W::playPause, 743, 100, true},
                                           ImageHit{"PlayLeftOut", W::playPause, 716, 100, false},
                                           ImageHit{"PlayRightOut", W::playPause, 744, 100, false},
                                           ImageHit{"PlayTopOut", W::playPause, 730, 86, false},
                                           ImageHit{"PlayBottomEdge", W::playPause, 730, 113, true},
                                           ImageHit{"IeRightEdge", W::ie, 793, 190, true},
                                           ImageHit{"NumberLeftEdge", W::number, 607, 190, true}),
                         [](const ::testing::TestParamInfo<ImageHit>& info) {
                             return std::string(info.param.name);
                         });

// ---- toggles and the radio pair: action and dark state in the release frame ----

struct ToggleCase {
    const char* name;
    W which;
    int x;
    int y;
    bool (*state)(const App&);
    const char* label;  // drawn over the plain picture, in Japanese
};

class ToggleButtons : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleButtons, ClickTogglesAndShowsTheNewStateAtOnce) {
    const ToggleCase c = GetParam();
    AppHarness h;
    h.app().setMode(Mode::randomSend);
    for (const bool expected : {true, false}) {
        const auto& log = clickAndDraw(h, c.x, c.y);
        const Look look = expected ? Look::dark : Look::light;
        EXPECT_EQ(c.state(h.app()), expected);
        EXPECT_EQ(buttonOf(h, c.which).look(), look);
        EXPECT_TRUE(drewImageAt(log, h.app().assets().wide[look], c.x, c.y));
        EXPECT_TRUE(drewTextOver(log, c.label, c.x, c.y)) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ToggleButtons,
    ::testing::Values(
        ToggleCase{"Demo", W::demo, 666, 130, [](const App& a) { return a.demoOn(); }, "DEMO"},
        ToggleCase{"Number", W::number, 634, 190, [](const App& a) { return a.settings().numbers; }, "123"},
        ToggleCase{"Sign", W::sign, 700, 190, [](const App& a) { return a.settings().signs; }, "記号"},
        ToggleCase{"Ie", W::ie, 766, 190, [](const App& a) { return a.settings().wiWe; }, "ヰヱ"},
        ToggleCase{"Blind", W::blind, 734, 130, [](const App& a) { return a.settings().blind; }, "BLIND"}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

// The english button is updated before the japanese one, so a click on japanese
// reaches english's picture one frame later; a click on english swaps both at once.
TEST_F(RandomSendPanel, EnglishAndJapaneseFormARadioPair) {
    headless::moveMouse(700, 560);
    const auto& before = h.drawnFrame();
    EXPECT_TRUE(drewImageAt(before, assets().wide[Look::dark], 666, 160));
    EXPECT_TRUE(drewImageAt(before, assets().wide[Look::normal], 734, 160));

    const auto& toJapanese = clickAndDraw(h, 734, 160);
    EXPECT_FALSE(app().settings().latin);
    EXPECT_TRUE(drewImageAt(toJapanese, assets().wide[Look::dark], 734, 160));
    headless::moveMouse(700, 560);
    const auto& next = h.drawnFrame();
    EXPECT_TRUE(drewImageAt(next, assets().wide[Look::normal], 666, 160));
    EXPECT_TRUE(drewImageAt(next, assets().wide[Look::dark], 734, 160));

    clickAndDraw(h, 734, 160);  // clicking the selected one keeps it
    EXPECT_FALSE(app().settings().latin);

    const auto& toEnglish = clickAndDraw(h, 666, 160);
    EXPECT_TRUE(app().settings().latin);
    EXPECT_TRUE(drewImageAt(toEnglish, assets().wide[Look::dark], 666, 160));
    EXPECT_TRUE(drewImageAt(toEnglish, assets().wide[Look::normal], 734, 160));
}

// The demo toggle closes both gates: the key still held stays silent until its next press.
TEST_F(RandomSendPanel, DemoClickSilencesTheSideTone) {
    headless::pressKey(kit::key::z);
    h.frames(1);
    ASSERT_TRUE(app().tone().userGateOpen());
    ASSERT_TRUE(headless::sound(app().tone().voice().handle).playing);
    clickAndDraw(h, 666, 130);
    EXPECT_TRUE(app().demoOn());
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_FALSE(headless::sound(app().tone().voice().handle).playing);
    h.frames(3);
    EXPECT_FALSE(headless::sound(app().tone().voice().handle).playing);
    headless::releaseKey(kit::key::z);
    h.frames(1);
    headless::pressKey(kit::key::z);
    h.frames(1);
    EXPECT_TRUE(headless::sound(app().tone().voice().handle).playing);
}

// With the demo on and a text out, the sound device is kept ready (its clock settled for the
// marks to come); otherwise it may rest.
TEST_F(RandomSendPanel, SoundKeptAwakeWhileADemoTextIsOut) {
    struct Step {
        const char* what;
        ActionKind action;
        bool awake;
    };
    const Step steps[] = {
        {"play without the demo", ActionKind::playPause, false}, {"demo on", ActionKind::toggleDemo, true},
        {"paused", ActionKind::playPause, true},                  {"demo off", ActionKind::toggleDemo, false},
        {"demo on again", ActionKind::toggleDemo, true},          {"stopped", ActionKind::stop, false},
    };
    for (const Step& step : steps) {
        app().apply({step.action, 0});
        h.frames(1);
        EXPECT_EQ(headless::soundKeptAwake(), step.awake) << step.what;
    }
    ASSERT_TRUE(app().demoOn());
    app().apply({ActionKind::playPause, 0});
    h.frames(1);
    ASSERT_TRUE(headless::soundKeptAwake());
    app().setMode(Mode::tape);
    h.frames(1);
    EXPECT_FALSE(headless::soundKeptAwake()) << "left random send";
}

// ---- play/pause, stop, restart and their keys ----

TEST_F(RandomSendPanel, PlayPausePictureFollowsSendRunning) {
    headless::moveMouse(700, 560);
    EXPECT_TRUE(drewImageAt(h.drawnFrame(), assets().play[Look::normal], 730, 100));
    clickAndDraw(h, 730, 100);
    ASSERT_TRUE(app().sendRunning());
    headless::moveMouse(700, 560);
    const auto& log = h.drawnFrame();
    EXPECT_TRUE(drewImageAt(log, assets().pause[Look::normal], 730, 100));
    EXPECT_FALSE(drewImageAt(log, assets().play[Look::normal], 730, 100));
}

TEST_F(RandomSendPanel, SpaceAndEscapeActOncePerPress) {
    headless::pressKey(kit::key::space);
    h.frames(10);
    EXPECT_TRUE(app().sendRunning()) << "held Space plays once";
    EXPECT_FALSE(app().sendEditable());
    headless::releaseKey(kit::key::space);
    h.frames(1);
    h.tap(kit::key::space);
    EXPECT_FALSE(app().sendRunning()) << "a second press pauses";
    h.tap(kit::key::space);
    EXPECT_TRUE(app().sendRunning());

    headless::pressKey(kit::key::escape);
    h.frames(5);
    EXPECT_FALSE(app().sendRunning());
    EXPECT_TRUE(app().sendEditable()) << "stop discards the text";
}

TEST_F(RandomSendPanel, StopAndRestartButtons) {
    h.tap(kit::key::space);
    ASSERT_TRUE(app().sendRunning());
    clickAndDraw(h, 700, 100);  // restart
    EXPECT_FALSE(app().sendRunning());
    EXPECT_FALSE(app().tone().wanted());
    EXPECT_FALSE(app().sendEditable()) << "restart keeps the text";
    clickAndDraw(h, 730, 100);
    EXPECT_TRUE(app().sendRunning());
    clickAndDraw(h, 670, 100);  // stop
    EXPECT_FALSE(app().sendRunning());
    EXPECT_TRUE(app().sendEditable());
}

TEST_F(RandomSendPanel, BTogglesBlindAndTheButtonFollowsOneFrameLater) {
    headless::moveMouse(700, 560);
    headless::pressKey(kit::key::b);
    h.frames(1);
    EXPECT_TRUE(app().settings().blind);
    EXPECT_EQ(app().panel().widget(W::blind)->button().look(), Look::normal);
    h.frames(5);
    EXPECT_TRUE(app().settings().blind) << "held B toggles once";
    EXPECT_EQ(app().panel().widget(W::blind)->button().look(), Look::dark);
    headless::releaseKey(kit::key::b);
    h.frames(1);
    h.tap(kit::key::b);
    EXPECT_FALSE(app().settings().blind);
}

// Outside random send the shortcuts have no widget to reach. (Whether a text runs is
// the random-send mode's own state now, so there is none to leave running here.)
TEST(SendKeys, DoNothingOnThePanelOutsideRandomSend) {
    AppHarness h;
    for (const Mode mode : {Mode::oscillator, Mode::note, Mode::tape}) {
        h.app().setMode(mode);
        EXPECT_EQ(h.app().panel().widget(W::playPause), nullptr);
        for (int key : {kit::key::space, kit::key::escape, kit::key::b}) h.tap(key);
        EXPECT_FALSE(h.app().sendRunning()) << "mode " << static_cast<int>(mode);
        EXPECT_FALSE(h.app().settings().blind) << "mode " << static_cast<int>(mode);
    }
    h.app().setMode(Mode::randomSend);
    EXPECT_FALSE(std::as_const(h.app()).modeAs<RandomSendMode>()->hasText());
}

// ---- the switch of the drills that chase weak characters ----

// In random send and copy, each at its place clear of the play buttons: a click switches it,
// its look follows at once (dark while on), and what it was left at is kept in the
// preferences; the other modes have none.
TEST(AdaptiveSwitch, FlipsTheDrillsShowsItsStateAndIsKept) {
    struct Place {
        Mode mode;
        int x;
        bool copyBoard;
    };
    AppHarness h;
    for (const Place& place : {Place{Mode::randomSend, 772, false}, Place{Mode::copy, 766, true}}) {
        SCOPED_TRACE(static_cast<int>(place.mode));
        h.app().setMode(place.mode);
        headless::moveMouse(300, 300);
        const ButtonWidget* widget = h.app().panel().widget(W::adaptive);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->copyBoard(), place.copyBoard);
        const auto& before = h.drawnFrame();
        EXPECT_TRUE(drewImageAt(before, h.app().assets().wide[Look::dark], place.x, 100)) << "on by default";
        EXPECT_TRUE(drewTextOver(before, "弱点", place.x, 100));
        for (const bool on : {false, true}) {
            const auto& log = clickAndDraw(h, place.x, 100);
            EXPECT_EQ(h.app().drillAdaptive(), on);
            EXPECT_EQ(h.app().preferences().drillAdaptive, on);
            const Look look = on ? Look::dark : Look::light;
            EXPECT_EQ(buttonOf(h, W::adaptive).look(), look);
            EXPECT_TRUE(drewImageAt(log, h.app().assets().wide[look], place.x, 100));
        }
        // Its left edge is its own: play beside it stays where it was, and was not clicked.
        clickAndDraw(h, place.x - 27, 100);
        EXPECT_FALSE(h.app().drillAdaptive());
        clickAndDraw(h, place.x - 27, 100);
        EXPECT_EQ(buttonOf(h, place.copyBoard ? W::copyStart : W::playPause).centreX(),
                  place.copyBoard ? 715 : 730);
        EXPECT_FALSE(h.app().sendRunning());
        if (place.copyBoard) {
            EXPECT_EQ(h.app().modeAs<CopyMode>()->phase(), CopyMode::Phase::idle);
        }
    }
    h.app().apply({ActionKind::toggleAdaptive});
    h.app().setMode(Mode::tape);
    EXPECT_EQ(h.app().panel().widget(W::adaptive), nullptr);
    h.stop();
    EXPECT_NE(h.folder.readPreferences().find("[drill]\nadaptive = false\n"), std::string::npos)
        << h.folder.readPreferences();
}

// ---- creation and deletion of the members ----

// Each entry begins with nothing running, the demo off and the tone silent, whatever the
// last visit left; the character set and blind belong to the user's settings and stay.
TEST(RandomSendMembers, EachEntryStartsFresh) {
    SettingsValues values;
    values.kana = 1;
    values.numbers = 1;
    values.blind = 1;
    AppHarness h(formatSettings(values).c_str());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The key sounding, and Space and B held, as random send is entered.
        headless::pressKey(kit::key::z);
        headless::pressKey(kit::key::space);
        headless::pressKey(kit::key::b);
        h.frames(1);
        ASSERT_TRUE(h.app().tone().userGateOpen());
        h.app().setMode(Mode::randomSend);
        EXPECT_FALSE(h.app().sendRunning());
        EXPECT_FALSE(h.app().demoOn());
        EXPECT_FALSE(h.app().tone().wanted());
        EXPECT_TRUE(h.app().settings().blind);
        EXPECT_FALSE(h.app().settings().latin);
        EXPECT_TRUE(h.app().settings().numbers);
        ASSERT_NE(h.app().panel().widget(W::playPause), nullptr);
        EXPECT_EQ(h.app().panel().widget(W::playPause)->button().look(), Look::normal);
        h.frames(2);
        // Keys already held when their widgets appear do not fire (each widget used to
        // track its own key from its creation, so a held one fired at once).
        EXPECT_FALSE(h.app().sendRunning());
        EXPECT_TRUE(h.app().settings().blind);
        EXPECT_FALSE(h.app().tone().wanted()) << "a held key sounds again only at its next press";
        headless::releaseAllKeys();
        h.frames(1);

        // Leave with the demo on, a text running and the key sounding.
        h.app().apply({ActionKind::toggleDemo});
        h.app().apply({ActionKind::playPause});
        headless::pressKey(kit::key::z);
        h.frames(2);
        ASSERT_TRUE(h.app().sendRunning());
        ASSERT_TRUE(h.app().tone().userGateOpen());
        h.app().setMode(Mode::note);
        EXPECT_FALSE(h.app().tone().wanted());
        EXPECT_EQ(h.app().panel().row(SettingRow::Which::playTime), nullptr);
        EXPECT_EQ(h.app().panel().widget(W::blind), nullptr);
        h.frames(2);
        headless::releaseKey(kit::key::z);
        h.frames(1);
    }
}
