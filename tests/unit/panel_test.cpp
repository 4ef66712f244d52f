// The board's setting rows and their step buttons, run through whole frames: hit
// boxes, the click-on-release latch, steps repeated while held, the lock of speed and
// playback time (its look and its note), the value texts and their places, and the row
// shortcut keys.
#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "panel/ControlPanel.h"
#include "tests/unit/Harness.h"

namespace {

// A settings file: play minutes, drawing speed, waveform, tone, speed, random-send
// drawing speed; the character-set lines at their defaults.
std::string settingsFile(int minutes, double drawSpeed, int waveform, int toneHz, int speed,
                         double sendDrawSpeed = 1.0) {
    return std::to_string(minutes) + "\n" + std::to_string(drawSpeed) + "\n" + std::to_string(waveform) +
           "\n" + std::to_string(toneHz) + "\n" + std::to_string(speed) + "\n" +
           std::to_string(sendDrawSpeed) + "\n0\n0\n0\n0\n0\n";
}

const headless::DrawOp* findText(const std::vector<headless::DrawOp>& log, const std::string& text) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text && op.text == text) return &op;
    return nullptr;
}

bool drewImageAt(const std::vector<headless::DrawOp>& log, int handle, int x, int y) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::imageCentred && op.handle == handle && op.x1 == x && op.y1 == y)
            return true;
    return false;
}

void pressAt(AppHarness& h, int x, int y) {
    headless::moveMouse(x, y);
    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
}

const std::vector<headless::DrawOp>& releaseFrame(AppHarness& h) {
    headless::setMouseButtons(0);
    return h.drawnFrame();
}

// Centre of the board for a text of this many characters (the headless kit
// measures every character the same width).
int centredX(int characters) { return 600 + (200 - characters * headless::charWidth) / 2; }

const SettingRow& row(AppHarness& h, SettingRow::Which which) { return *h.app().panel().row(which); }

int waveformIndex(AppHarness& h) { return static_cast<int>(h.app().settings().waveform); }

}  // namespace

// ---- hit box of a step button: the waveform row's left arrow, centred at (620, 436) ----

struct StepHit {
    int x;
    int y;
    bool inside;
};

void PrintTo(const StepHit& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }

class StepButtonHitBox : public ::testing::TestWithParam<StepHit> {};

TEST_P(StepButtonHitBox, HoversAndClicksOnlyInsideTheSquare) {
    const StepHit c = GetParam();
    AppHarness h;
    headless::moveMouse(c.x, c.y);
    h.frames(1);
    EXPECT_EQ(row(h, SettingRow::Which::waveform).decreaseButton().look(),
              c.inside ? Look::light : Look::normal);
    h.click(c.x, c.y);
    EXPECT_EQ(waveformIndex(h), c.inside ? 5 : 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, StepButtonHitBox,
                         ::testing::Values(StepHit{609, 436, true}, StepHit{631, 436, true},
                                           StepHit{608, 436, false}, StepHit{632, 436, false},
                                           StepHit{620, 425, true}, StepHit{620, 447, true},
                                           StepHit{620, 424, false}, StepHit{620, 448, false},
                                           StepHit{609, 425, true}, StepHit{631, 447, true},
                                           StepHit{608, 447, false}));

// ---- the click latch, on the waveform row's right arrow at (780, 436) ----

constexpr int held = kit::mouseLeft;
constexpr int tapped = -1;  // pressed and released again before the frame

struct MouseStep {
    int x;
    int y;
    int buttons;  // or tapped
    int waveformAfter;
};

struct LatchCase {
    const char* name;
    std::vector<MouseStep> steps;
};

void PrintTo(const LatchCase& c, std::ostream* os) { *os << c.name; }

class ClickLatch : public ::testing::TestWithParam<LatchCase> {};

TEST_P(ClickLatch, FiresOnceOnReleaseInsideAfterAPressInside) {
    AppHarness h;
    int frame = 0;
    for (const MouseStep& s : GetParam().steps) {
        headless::moveMouse(s.x, s.y);
        if (s.buttons == tapped) {
            headless::setMouseButtons(kit::mouseLeft);
            headless::setMouseButtons(0);
        } else {
            headless::setMouseButtons(s.buttons);
        }
        h.frames(1);
        EXPECT_EQ(waveformIndex(h), s.waveformAfter) << "frame " << frame;
        ++frame;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ClickLatch,
    ::testing::Values(
        LatchCase{"HeldLongThenReleased",
                  {{780, 436, held, 0},
                   {780, 436, held, 0},
                   {780, 436, held, 0},
                   {780, 436, 0, 1},
                   {780, 436, 0, 1},
                   {780, 436, 0, 1}}},
        LatchCase{"LeftTheBoxWhileHeld", {{780, 436, held, 0}, {700, 436, held, 0}, {700, 436, 0, 0}}},
        LatchCase{"ReleasedJustOutside", {{780, 436, held, 0}, {792, 436, 0, 0}}},
        // A press that began elsewhere (the straight key on the left button, say) only passes over.
        LatchCase{"EnteredWhileHeld", {{700, 436, held, 0}, {780, 436, held, 0}, {780, 436, 0, 0}}},
        LatchCase{"DraggedFromThePracticeArea",
                  {{300, 436, held, 0},
                   {500, 436, held, 0},
                   {780, 436, held, 0},
                   {780, 436, 0, 0},
                   {780, 436, 0, 0}}},
        LatchCase{"DraggedInThenAFreshClick",
                  {{300, 436, held, 0},
                   {780, 436, held, 0},
                   {780, 436, 0, 0},
                   {780, 436, held, 0},
                   {780, 436, 0, 1}}},
        LatchCase{"LeftAndCameBack",
                  {{780, 436, held, 0}, {700, 436, held, 0}, {785, 440, held, 0}, {785, 440, 0, 1}}},
        LatchCase{"RightButton", {{780, 436, 2, 0}, {780, 436, 0, 0}}},
        LatchCase{"MiddleButton", {{780, 436, 4, 0}, {780, 436, 0, 0}}},
        LatchCase{"TwoClicks",
                  {{780, 436, held, 0}, {780, 436, 0, 1}, {780, 436, held, 1}, {780, 436, 0, 2}}},
        // A click quicker than a frame is held for one frame, so it fires on the next.
        LatchCase{"ClickBetweenFrames", {{780, 436, tapped, 0}, {780, 436, 0, 1}, {780, 436, 0, 1}}},
        LatchCase{"ClickBetweenFramesOutside", {{700, 436, tapped, 0}, {780, 436, 0, 0}}}),
    [](const ::testing::TestParamInfo<LatchCase>& info) { return std::string(info.param.name); });

TEST(StepButton, ShowsHeldWhilePressedInside) {
    AppHarness h;
    pressAt(h, 780, 436);
    EXPECT_EQ(row(h, SettingRow::Which::waveform).increaseButton().look(), Look::dark);
    const auto& log = h.drawnFrame();
    EXPECT_TRUE(drewImageAt(log, h.app().assets().rightCursor[Look::dark].handle, 780, 436));
    EXPECT_TRUE(drewImageAt(log, h.app().assets().leftCursor[Look::normal].handle, 620, 436));
}

// ---- held down, a step button or a row key repeats ----

// How a hold is made: the speed row's + button under the mouse, or Keypad +.
enum class Holder { button, key };

void PrintTo(Holder c, std::ostream* os) { *os << (c == Holder::button ? "button" : "key"); }

void holdDown(Holder holder) {
    if (holder == Holder::button) {
        headless::moveMouse(780, 576);
        headless::setMouseButtons(kit::mouseLeft);
    } else {
        headless::pressKey(kit::key::keypadPlus);
    }
}

void letGo(Holder holder) {
    if (holder == Holder::button)
        headless::setMouseButtons(0);
    else
        headless::releaseKey(kit::key::keypadPlus);
}

// Frames 10 ms apart on a clock moved by hand, until `ms` after the last one (which ends on it).
void framesFor(AppHarness& h, int ms) {
    for (int left = ms; left > 0; left -= 10) {
        headless::advanceClock(std::min(left, 10));
        h.frames(1);
    }
}

struct HoldCase {
    int heldMs;      // from the frame of the press to the last frame it is held
    int stepsHeld;   // speed steps by then
    int stepsAfter;  // after the release
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.heldMs << " ms"; }

class HeldStep : public ::testing::TestWithParam<std::tuple<Holder, HoldCase>> {};

// The press or click is one step; held, one more at 400 ms and ten a second after that; a
// release after repeated steps adds none.
TEST_P(HeldStep, RepeatsAfterAPauseTenTimesASecondUntilLetGo) {
    const auto [holder, c] = GetParam();
    AppHarness h;
    headless::setAutoClock(false);
    holdDown(holder);
    h.frames(1);
    framesFor(h, c.heldMs);
    EXPECT_EQ(h.app().settings().speedCpm, 60 + c.stepsHeld) << "held";
    letGo(holder);
    framesFor(h, 1000);
    EXPECT_EQ(h.app().settings().speedCpm, 60 + c.stepsAfter) << "let go";
}

// A key steps on its press, a button on its release.
INSTANTIATE_TEST_SUITE_P(Button, HeldStep,
                         ::testing::Combine(::testing::Values(Holder::button),
                                            ::testing::Values(HoldCase{0, 0, 1}, HoldCase{399, 0, 1},
                                                              HoldCase{400, 1, 1}, HoldCase{499, 1, 1},
                                                              HoldCase{500, 2, 2}, HoldCase{1000, 7, 7})));
INSTANTIATE_TEST_SUITE_P(Key, HeldStep,
                         ::testing::Combine(::testing::Values(Holder::key),
                                            ::testing::Values(HoldCase{0, 1, 1}, HoldCase{399, 1, 1},
                                                              HoldCase{400, 2, 2}, HoldCase{499, 2, 2},
                                                              HoldCase{500, 3, 3}, HoldCase{1000, 8, 8})));

TEST(HeldStep, StopsWhenTheMouseLeavesTheButtonAndGoesOnOverItAgain) {
    AppHarness h;
    headless::setAutoClock(false);
    holdDown(Holder::button);
    h.frames(1);
    framesFor(h, 600);  // steps at 400, 500 and 600 ms
    ASSERT_EQ(h.app().settings().speedCpm, 63);
    headless::moveMouse(700, 576);
    framesFor(h, 1000);
    EXPECT_EQ(h.app().settings().speedCpm, 63) << "off the button";
    EXPECT_EQ(row(h, SettingRow::Which::speed).increaseButton().look(), Look::normal);
    headless::moveMouse(780, 576);
    framesFor(h, 150);
    EXPECT_EQ(h.app().settings().speedCpm, 65) << "back over it: one now, one 100 ms later";
    headless::moveMouse(700, 576);
    h.frames(1);
    letGo(Holder::button);
    framesFor(h, 500);
    EXPECT_EQ(h.app().settings().speedCpm, 65) << "let go off the button";
}

// A stalled frame brings one step, not the whole backlog.
TEST(HeldStep, AFrameLateByASecondStepsOnce) {
    AppHarness h;
    headless::setAutoClock(false);
    holdDown(Holder::key);
    h.frames(1);
    framesFor(h, 450);
    ASSERT_EQ(h.app().settings().speedCpm, 62);
    headless::advanceClock(1000);
    h.frames(1);
    EXPECT_EQ(h.app().settings().speedCpm, 63);
    framesFor(h, 100);
    EXPECT_EQ(h.app().settings().speedCpm, 64);
}

// Changing modes ten times a second would end a try at every step: the mode row never repeats.
TEST(HeldStep, TheModeRowDoesNotRepeat) {
    AppHarness h;
    headless::setAutoClock(false);
    headless::moveMouse(780, 46);
    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
    framesFor(h, 1000);
    EXPECT_EQ(h.app().mode(), Mode::oscillator);
    headless::setMouseButtons(0);
    h.frames(1);
    EXPECT_EQ(h.app().mode(), Mode::note);
}

// ---- the lock of speed and playback time while a text is out ----

class LockedSettings : public ::testing::Test {
protected:
    // A paused text locks them as a running one does: the lock is "a text exists".
    void SetUp() override {
        h.app().setMode(Mode::randomSend);
        h.tap(kit::key::space);
        h.tap(kit::key::space);
        ASSERT_FALSE(h.app().sendRunning());
        ASSERT_FALSE(h.app().sendEditable());
    }
    AppHarness h;
};

// Drawn faded (the normal picture under a veil of the board's colour, the texts grey), they
// neither light up under the mouse nor darken when pressed.
TEST_F(LockedSettings, SpeedAndPlayTimeLookDisabledAndDoNothing) {
    headless::moveMouse(780, 576);  // over the speed's + button
    h.frames(1);
    const auto& log = h.drawnFrame();
    const ControlPanel& panel = h.app().panel();
    const SettingRow& speed = *panel.row(SettingRow::Which::speed);
    const SettingRow& playTime = *panel.row(SettingRow::Which::playTime);
    const std::vector<std::pair<const char*, const PanelButton*>> locked = {
        {"speed -", &speed.decreaseButton()},
        {"speed +", &speed.increaseButton()},
        {"play time -", &playTime.decreaseButton()},
        {"play time +", &playTime.increaseButton()},
    };
    for (const auto& [name, button] : locked) {
        EXPECT_EQ(button->look(), Look::normal) << name;
        EXPECT_FALSE(button->enabled()) << name;
    }
    const PanelButton& tone = panel.row(SettingRow::Which::tone)->increaseButton();
    EXPECT_TRUE(tone.enabled());
    EXPECT_TRUE(drewImageAt(log, h.app().assets().plus[Look::normal].handle, 780, 576));
    EXPECT_TRUE(drewImageAt(log, h.app().assets().minus[Look::normal].handle, 620, 296));
    for (const auto& [name, button] : locked) {
        const int x = static_cast<int>(button->centreX()), y = static_cast<int>(button->centreY());
        const bool veiled = std::ranges::any_of(log, [&](const headless::DrawOp& op) {
            return op.op == headless::Op::box && op.filled && op.blend == kit::Blend::alpha &&
                   op.opacity > 0 && op.opacity < 255 && op.x1 <= x - 11 && op.x2 > x + 11 &&
                   op.y1 <= y - 11 && op.y2 > y + 11;
        });
        EXPECT_TRUE(veiled) << name;
    }
    for (const char* text : {"通信速度", "60[字/分]", "再生時間", "2[分]"}) {
        const headless::DrawOp* op = findText(log, text);
        ASSERT_NE(op, nullptr) << text;
        EXPECT_NE(op->colour, black) << text;
    }
    const headless::DrawOp* toneText = findText(log, "440[Hz]");
    ASSERT_NE(toneText, nullptr);
    EXPECT_EQ(toneText->colour, black);
    pressAt(h, 780, 576);
    EXPECT_EQ(speed.increaseButton().look(), Look::normal) << "pressed";
    releaseFrame(h);

    for (int y : {576, 296})
        for (int x : {620, 780}) h.click(x, y);
    EXPECT_EQ(h.app().settings().speedCpm, 60);
    EXPECT_EQ(h.app().settings().playMinutes, 2);

    // The other rows keep working; random send's drawing speed is its own.
    h.click(780, 506);
    h.click(780, 366);
    EXPECT_EQ(h.app().settings().toneHz, 450);
    EXPECT_DOUBLE_EQ(h.app().drawSpeed(), 1.5);
    EXPECT_DOUBLE_EQ(h.app().settings().sendDrawSpeed, 1.5);
    EXPECT_DOUBLE_EQ(h.app().settings().drawSpeed, 1.0);
}

// Held a second, a locked button or key steps neither at once nor later.
TEST_F(LockedSettings, HeldButtonsAndKeysDoNotRepeat) {
    headless::setAutoClock(false);
    holdDown(Holder::button);
    h.frames(1);
    framesFor(h, 1000);
    letGo(Holder::button);
    h.frames(1);
    holdDown(Holder::key);
    h.frames(1);
    framesFor(h, 1000);
    letGo(Holder::key);
    h.frames(1);
    EXPECT_EQ(h.app().settings().speedCpm, 60);
}

// A click on a locked row says, beside it, how to free it; the note goes after two seconds,
// or at once when the text is stopped.
TEST_F(LockedSettings, AClickSaysWhyNothingChangesForAWhile) {
    const std::string note = "送信を止めると変更できます";
    const SettingRow& speed = row(h, SettingRow::Which::speed);
    const SettingRow& playTime = row(h, SettingRow::Which::playTime);
    EXPECT_EQ(findText(h.drawnFrame(), note), nullptr) << "before any click";
    h.click(780, 576);
    const auto& log = h.drawnFrame();
    const headless::DrawOp* op = findText(log, note);
    ASSERT_NE(op, nullptr);
    // Left of the board, level with the speed's buttons, in full on the screen.
    EXPECT_LT(op->x1 + static_cast<int>(note.size()) / 3 * headless::charWidth, 600);
    EXPECT_GE(op->x1, 0);
    EXPECT_NEAR(op->y1, 576 - 9, 4);
    EXPECT_EQ(playTime.lockNote(kit::millis()), "") << "only the row clicked";

    h.frames(100);  // about 1.7 s after the click
    EXPECT_NE(findText(h.drawnFrame(), note), nullptr);
    h.frames(20);
    EXPECT_EQ(findText(h.drawnFrame(), note), nullptr);

    // The speed keys ask too; stopping the text unlocks and the note goes with the lock.
    h.tap(kit::key::keypadMinus);
    EXPECT_EQ(speed.lockNote(kit::millis()), note);
    h.tap(kit::key::escape);
    ASSERT_TRUE(h.app().sendEditable());
    EXPECT_EQ(speed.lockNote(kit::millis()), "");
    EXPECT_EQ(findText(h.drawnFrame(), note), nullptr);
    EXPECT_TRUE(speed.increaseButton().enabled());
}

// The old case lifted the lock by hand; here the stop key throws the text away.
TEST_F(LockedSettings, KeypadKeysDoNothingAndAKeyHeldAcrossTheUnlockWaits) {
    headless::pressKey(kit::key::keypadPlus);
    h.frames(2);
    EXPECT_EQ(h.app().settings().speedCpm, 60);
    h.tap(kit::key::escape);
    ASSERT_TRUE(h.app().sendEditable());
    h.frames(2);
    EXPECT_EQ(h.app().settings().speedCpm, 60) << "the press happened while locked";
    headless::releaseKey(kit::key::keypadPlus);
    h.frames(1);
    h.tap(kit::key::keypadPlus);
    EXPECT_EQ(h.app().settings().speedCpm, 61);
    h.tap(kit::key::keypadMinus);
    h.tap(kit::key::keypadMinus);
    EXPECT_EQ(h.app().settings().speedCpm, 59);
}

// ---- playback time clamps at its ends ----

struct PlayTimeCase {
    int minutes;
    int buttonX;
    int expected;
};

void PrintTo(const PlayTimeCase& c, std::ostream* os) {
    *os << c.minutes << " min, button at x " << c.buttonX;
}

class PlayTimeButtons : public ::testing::TestWithParam<PlayTimeCase> {};

TEST_P(PlayTimeButtons, StepByOneWithinOneToTen) {
    const PlayTimeCase c = GetParam();
    const std::string settings = settingsFile(c.minutes, 1.0, 0, 440, 60);
    AppHarness h(settings.c_str());
    h.app().setMode(Mode::randomSend);
    h.click(c.buttonX, 296);
    EXPECT_EQ(h.app().settings().playMinutes, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Ends, PlayTimeButtons,
                         ::testing::Values(PlayTimeCase{10, 780, 10}, PlayTimeCase{1, 620, 1},
                                           PlayTimeCase{9, 780, 10}, PlayTimeCase{2, 620, 1},
                                           PlayTimeCase{2, 780, 3}));

// ---- value texts, their places and the rows present ----

TEST(SettingRows, TextsAreCentredOnTheBoardAtTheirRows) {
    const std::string settings = settingsFile(2, 1.0, 3, 440, 60, 1.5);
    AppHarness h(settings.c_str());
    h.app().setMode(Mode::randomSend);
    const auto& log = h.drawnFrame();
    struct Expected {
        std::string text;
        int characters;
        int y;
    };
    const std::vector<Expected> rows = {
        {"モード", 3, 10},        {"乱数送信", 4, 35}, {"再生時間", 4, 260},   {"2[分]", 4, 285},
        {"描画速度", 4, 330},     {"1.5[倍]", 6, 355}, {"波形タイプ", 5, 400}, {"ノコギリ波", 5, 425},
        {"トーン周波数", 6, 470}, {"440[Hz]", 7, 495}, {"通信速度", 4, 540},   {"60[字/分]", 7, 565},
    };
    for (const Expected& e : rows) {
        const headless::DrawOp* op = findText(log, e.text);
        ASSERT_NE(op, nullptr) << e.text;
        EXPECT_EQ(op->x1, centredX(e.characters)) << e.text;
        EXPECT_EQ(op->y1, e.y) << e.text;
        EXPECT_EQ(op->colour, black) << e.text;
        EXPECT_EQ(op->handle, h.app().assets().labelFont.handle) << e.text;
    }
}

TEST(SettingRows, NamesOfEveryWaveformAndMode) {
    AppHarness h;
    const std::vector<std::string> waveforms = {"正弦波",     "矩形波",   "三角波",
                                                "ノコギリ波", "パルス波", "パルス波2"};
    for (const std::string& name : waveforms) {
        EXPECT_NE(findText(h.drawnFrame(), name), nullptr) << name;
        h.app().apply({ActionKind::waveformStep, +1});
    }
    const std::vector<std::string> modes = {"発振器", "ノート", "テープ", "乱数送信", "聞き取り", "反復"};
    for (int m = 0; m < modeCount; ++m) {
        h.app().setMode(static_cast<Mode>(m));
        EXPECT_NE(findText(h.drawnFrame(), modes[static_cast<std::size_t>(m)]), nullptr) << m;
    }
}

TEST(SettingRows, OnlyFiveRowsOutsideRandomSend) {
    AppHarness h;
    for (Mode m : {Mode::oscillator, Mode::note, Mode::tape}) {
        h.app().setMode(m);
        const auto& log = h.drawnFrame();
        const int mode = static_cast<int>(m);
        for (const char* label : {"モード", "描画速度", "波形タイプ", "トーン周波数", "通信速度"})
            EXPECT_NE(findText(log, label), nullptr) << "mode " << mode << " " << label;
        EXPECT_EQ(findText(log, "再生時間"), nullptr) << "mode " << mode;
        EXPECT_FALSE(drewImageAt(log, h.app().assets().minus[Look::normal].handle, 620, 296))
            << "mode " << mode;
        EXPECT_EQ(h.app().panel().row(SettingRow::Which::playTime), nullptr) << "mode " << mode;
    }
}

TEST(SettingRows, AClickShowsTheNewValueInTheSameFrame) {
    AppHarness h;
    pressAt(h, 780, 506);
    const auto& log = releaseFrame(h);
    EXPECT_NE(findText(log, "450[Hz]"), nullptr);
    EXPECT_EQ(findText(log, "440[Hz]"), nullptr);
    EXPECT_EQ(row(h, SettingRow::Which::tone).valueWidth(), 7 * headless::charWidth);
}

TEST(SettingRows, DrawSpeedStepsByHalfAndClamps) {
    const std::string settings = settingsFile(2, 9.5, 0, 440, 60);
    AppHarness h(settings.c_str());
    h.click(780, 366);
    h.click(780, 366);
    EXPECT_DOUBLE_EQ(h.app().drawSpeed(), 10.0);
    EXPECT_NE(findText(h.drawnFrame(), "10.0[倍]"), nullptr);
    h.click(620, 366);
    EXPECT_DOUBLE_EQ(h.app().drawSpeed(), 9.5);
}

// ---- row shortcut keys: once per press ----

struct KeyCase {
    const char* name;
    std::vector<int> keys;  // pressed in the same frame
    int waveform;
    int toneHz;
    int speed;
    int expectedWaveform;
    int expectedTone;
    int expectedSpeed;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class RowKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    void expectValues(AppHarness& h, const char* when) {
        const KeyCase& c = GetParam();
        EXPECT_EQ(waveformIndex(h), c.expectedWaveform) << when;
        EXPECT_EQ(h.app().settings().toneHz, c.expectedTone) << when;
        EXPECT_EQ(h.app().settings().speedCpm, c.expectedSpeed) << when;
    }
    std::string settings() const {
        const KeyCase& c = GetParam();
        return settingsFile(2, 1.0, c.waveform, c.toneHz, c.speed);
    }
};

TEST_P(RowKeys, ActOncePerPress) {
    const KeyCase& c = GetParam();
    const std::string file = settings();
    AppHarness h(file.c_str());
    for (int key : c.keys) headless::pressKey(key);
    h.frames(1);
    expectValues(h, "pressed");
    h.frames(10);  // held: nothing more
    expectValues(h, "held");
    EXPECT_NE(findText(h.drawnFrame(), std::to_string(c.expectedTone) + "[Hz]"), nullptr);
}

// Keys pressed and released again before the frame act as one press each.
TEST_P(RowKeys, ActOnceForATapBetweenFrames) {
    const KeyCase& c = GetParam();
    const std::string file = settings();
    AppHarness h(file.c_str());
    for (int key : c.keys) headless::pressKey(key);
    for (int key : c.keys) headless::releaseKey(key);
    h.frames(1);
    expectValues(h, "tapped");
    h.frames(10);
    expectValues(h, "after");
}

using namespace kit::key;

INSTANTIATE_TEST_SUITE_P(
    Keys, RowKeys,
    ::testing::Values(KeyCase{"Up", {up}, 0, 440, 60, 0, 450, 60},
                      KeyCase{"Down", {down}, 0, 440, 60, 0, 430, 60},
                      KeyCase{"UpAtTop", {up}, 0, 880, 60, 0, 880, 60},
                      KeyCase{"UpDownAtTop", {up, down}, 0, 880, 60, 0, 870, 60},
                      KeyCase{"UpDownAtBottom", {up, down}, 0, 110, 60, 0, 110, 60},
                      KeyCase{"Left", {left}, 2, 440, 60, 1, 440, 60},
                      KeyCase{"LeftWraps", {left}, 0, 440, 60, 5, 440, 60},
                      KeyCase{"RightWraps", {right}, 5, 440, 60, 0, 440, 60},
                      KeyCase{"LeftRightAtZero", {left, right}, 0, 440, 60, 0, 440, 60},
                      KeyCase{"LeftRightAtFive", {left, right}, 5, 440, 60, 5, 440, 60},
                      KeyCase{"KeypadPlus", {keypadPlus}, 0, 440, 60, 0, 440, 61},
                      KeyCase{"KeypadMinus", {keypadMinus}, 0, 440, 60, 0, 440, 59},
                      KeyCase{"KeypadPlusAtTop", {keypadPlus}, 0, 440, 300, 0, 440, 300}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(RowKeysRepeat, EachNewPressStepsAgain) {
    AppHarness h;
    for (int i = 0; i < 3; ++i) h.tap(up);
    EXPECT_EQ(h.app().settings().toneHz, 470);
    h.tap(left);
    h.tap(left);
    EXPECT_EQ(waveformIndex(h), 4);
}

// Changed on purpose: keys held since before the picture buttons appeared do nothing
// (the old board tracked each button's key from its creation and fired here).
TEST(WidgetKeys, HeldWhenTheButtonsAppearTheyWaitForTheNextPress) {
    AppHarness h;
    headless::pressKey(b);
    headless::pressKey(space);
    h.frames(2);
    h.click(620, 46);  // the mode row's left arrow: oscillator to echo, copy, then random send
    h.click(620, 46);
    h.click(620, 46);
    ASSERT_EQ(h.app().mode(), Mode::randomSend);
    h.frames(2);
    EXPECT_FALSE(h.app().settings().blind);
    EXPECT_FALSE(h.app().sendRunning());
    EXPECT_TRUE(h.app().sendEditable());
    headless::releaseAllKeys();
    h.frames(1);
    h.tap(b);
    EXPECT_TRUE(h.app().settings().blind);
}
