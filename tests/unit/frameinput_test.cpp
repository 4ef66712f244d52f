// FrameInput on the headless kit: the frame's view of keys, the mouse buttons and the
// wheel, built from the kit's timestamped events. A tap that falls between two frames
// must show as held for exactly one frame, and every event keeps the time it happened.
#include "input/FrameInput.h"

#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Millis.h"
#include "tests/unit/Harness.h"

namespace {

// FrameInput alone over a fresh headless kit, one beginFrame per frame as the loop does.
class FrameInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        headless::setAutoClock(false);
    }
    void TearDown() override { headless::reset(); }

    void frame() {
        kit::processMessages();
        input.beginFrame();
    }

    FrameInput input;
};

char bit(bool b) { return b ? '1' : '0'; }

// One key's state between frames, a character a frame:
//   '1' held (pressed if it was up), '0' up (released if it was held),
//   't' pressed and released again before the frame, 'g' released and pressed again before it.
struct KeyScript {
    const char* name;
    const char* script;
    const char* held;
    const char* pressed;
    const char* released;
};

void PrintTo(const KeyScript& c, std::ostream* os) { *os << c.name; }

class KeyEdges : public FrameInputTest, public ::testing::WithParamInterface<KeyScript> {};

TEST_P(KeyEdges, FrameByFrame) {
    const KeyScript& c = GetParam();
    std::string held, pressed, released;
    for (const char* p = c.script; *p; ++p) {
        if (*p == '1' || *p == 't') headless::pressKey(kit::key::z);
        if (*p == '0' || *p == 't' || *p == 'g') headless::releaseKey(kit::key::z);
        if (*p == 'g') headless::pressKey(kit::key::z);
        frame();
        held += bit(input.held(kit::key::z));
        pressed += bit(input.pressed(kit::key::z));
        released += bit(input.released(kit::key::z));
    }
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(released, c.released);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyEdges,
    ::testing::Values(KeyScript{"Idle", "000", "000", "000", "000"},
                      KeyScript{"PressHoldRelease", "01110", "01110", "01000", "00001"},
                      KeyScript{"HeldFromTheFirstFrame", "111", "111", "100", "000"},
                      KeyScript{"EveryOtherFrame", "10101", "10101", "10101", "01010"},
                      KeyScript{"TapBetweenFrames", "0t00", "0100", "0100", "0010"},
                      KeyScript{"TapAfterARelease", "10t0", "1010", "1010", "0101"},
                      // Two taps with no frame between them cannot be told apart from one long press.
                      KeyScript{"TwoTapsRunTogether", "tt0", "110", "100", "001"},
                      // A gap shorter than a frame is not seen: the key stays held through it.
                      KeyScript{"GapBetweenFrames", "1g10", "1110", "1000", "0001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameInputTest, KeysKeepTheirOwnEdges) {
    headless::pressKey(kit::key::z);
    headless::pressKey(kit::key::space);
    headless::releaseKey(kit::key::space);
    frame();
    EXPECT_TRUE(input.pressed(kit::key::z));
    EXPECT_TRUE(input.pressed(kit::key::space));
    EXPECT_FALSE(input.held(kit::key::b));
    frame();
    EXPECT_TRUE(input.held(kit::key::z));
    EXPECT_FALSE(input.pressed(kit::key::z));
    EXPECT_TRUE(input.released(kit::key::space));
    EXPECT_FALSE(input.released(kit::key::z));
}

// Every key of the keyboard has a code below kit::key::count, the highest ones included.
TEST_F(FrameInputTest, EveryCodeBelowTheBoundIsAKeyAndNoOther) {
    const int keys[] = {0, 255, 256, kit::key::rctrl, kit::key::count - 1};
    const int outside[] = {-1, kit::key::count, 600, INT_MIN, INT_MAX};
    for (int code : keys) headless::pressKey(code);
    for (int code : outside) headless::pressKey(code);
    frame();
    for (int code : keys) EXPECT_TRUE(input.pressed(code)) << code;
    for (int code : outside) {
        EXPECT_FALSE(input.held(code)) << code;
        EXPECT_FALSE(input.pressed(code)) << code;
    }
    headless::releaseAllKeys();
    frame();
    for (int code : keys) EXPECT_TRUE(input.released(code)) << code;
    for (int code : outside) EXPECT_FALSE(input.released(code)) << code;
}

// The three buttons per frame: '0' none, 'l' 'm' 'r' that button alone, 'a' all three,
// 'c' a left click and 'x' a right click, each down and up again before the frame.
struct ButtonScript {
    const char* name;
    const char* script;
    const char* left;  // held per frame
    const char* middle;
    const char* right;
};

void PrintTo(const ButtonScript& c, std::ostream* os) { *os << c.name; }

class MouseButtons : public FrameInputTest, public ::testing::WithParamInterface<ButtonScript> {};

TEST_P(MouseButtons, FrameByFrame) {
    const ButtonScript& c = GetParam();
    std::string left, middle, right;
    for (const char* p = c.script; *p; ++p) {
        switch (*p) {
            case 'l':
                headless::setMouseButtons(kit::mouseLeft);
                break;
            case 'm':
                headless::setMouseButtons(kit::mouseMiddle);
                break;
            case 'r':
                headless::setMouseButtons(kit::mouseRight);
                break;
            case 'a':
                headless::setMouseButtons(kit::mouseLeft | kit::mouseMiddle | kit::mouseRight);
                break;
            case 'c':
            case 'x':
                headless::setMouseButtons(*p == 'c' ? kit::mouseLeft : kit::mouseRight);
                headless::setMouseButtons(0);
                break;
            default:
                headless::setMouseButtons(0);
        }
        frame();
        EXPECT_EQ(input.mouseHeld(), input.buttonHeld(kit::mouseLeft)) << "the board's button is the left";
        left += bit(input.buttonHeld(kit::mouseLeft));
        middle += bit(input.buttonHeld(kit::mouseMiddle));
        right += bit(input.buttonHeld(kit::mouseRight));
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(middle, c.middle);
    EXPECT_EQ(right, c.right);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MouseButtons,
    ::testing::Values(ButtonScript{"HeldAndReleased", "0ll00", "01100", "00000", "00000"},
                      ButtonScript{"ClickBetweenFrames", "0c00", "0100", "0000", "0000"},
                      ButtonScript{"ClicksInARow", "c0c", "101", "000", "000"},
                      ButtonScript{"RightClickBetweenFrames", "0x0", "000", "000", "010"},
                      ButtonScript{"EachButtonItsOwn", "lmr0", "1000", "0100", "0010"},
                      ButtonScript{"AllThenOne", "aal0", "1110", "1100", "1100"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameInputTest, ButtonEdgesAndCodesThatAreNoButton) {
    headless::setMouseButtons(kit::mouseLeft | kit::mouseMiddle | kit::mouseRight);
    frame();
    for (int button : {kit::mouseLeft, kit::mouseMiddle, kit::mouseRight})
        EXPECT_TRUE(input.buttonPressed(button));
    // A mask of two buttons, or a bit of none, is not a button.
    for (int code : {0, kit::mouseLeft | kit::mouseRight, 8, -1}) {
        EXPECT_FALSE(input.buttonHeld(code)) << code;
        EXPECT_FALSE(input.buttonPressed(code)) << code;
    }
    headless::setMouseButtons(kit::mouseLeft);
    frame();
    EXPECT_FALSE(input.buttonPressed(kit::mouseLeft));
    EXPECT_TRUE(input.buttonReleased(kit::mouseMiddle));
    EXPECT_TRUE(input.buttonReleased(kit::mouseRight));
    EXPECT_FALSE(input.buttonReleased(kit::mouseLeft));
    headless::setMouseButtons(0);
    frame();
    EXPECT_TRUE(input.buttonReleased(kit::mouseLeft));
    for (int code : {0, kit::mouseLeft | kit::mouseRight, 8, -1})
        EXPECT_FALSE(input.buttonReleased(code)) << code;
}

TEST_F(FrameInputTest, MousePositionIsTheFramesOwn) {
    headless::moveMouse(123, 456);
    frame();
    EXPECT_EQ(input.mouseX(), 123);
    EXPECT_EQ(input.mouseY(), 456);
    headless::moveMouse(799, 0);
    EXPECT_EQ(input.mouseX(), 123) << "read once per frame";
    frame();
    EXPECT_EQ(input.mouseX(), 799);
    EXPECT_EQ(input.mouseY(), 0);
}

void expectEvent(const kit::InputEvent& e, kit::InputKind kind, int code, std::int32_t timeMs) {
    EXPECT_EQ(e.kind, kind);
    EXPECT_EQ(e.code, code);
    EXPECT_EQ(e.timeMs, timeMs);
}

TEST_F(FrameInputTest, EventsCarryTheTimeTheyHappenedOldestFirst) {
    headless::setClock(5000);
    headless::pressKey(kit::key::z);
    headless::advanceClock(3);
    headless::setMouseButtons(kit::mouseLeft);
    headless::advanceClock(4);
    headless::releaseKey(kit::key::z);
    headless::setMouseButtons(kit::mouseRight);
    headless::advanceClock(9);  // the frame itself comes later still
    frame();
    const std::vector<kit::InputEvent>& events = input.events();
    ASSERT_EQ(events.size(), 5u);
    expectEvent(events[0], kit::InputKind::keyDown, kit::key::z, 5000);
    expectEvent(events[1], kit::InputKind::buttonDown, kit::mouseLeft, 5003);
    expectEvent(events[2], kit::InputKind::keyUp, kit::key::z, 5007);
    expectEvent(events[3], kit::InputKind::buttonUp, kit::mouseLeft, 5007);
    expectEvent(events[4], kit::InputKind::buttonDown, kit::mouseRight, 5007);
    frame();
    EXPECT_TRUE(input.events().empty()) << "each event belongs to one frame";
}

TEST_F(FrameInputTest, EventTimesFollowTheClockAcrossItsWrap) {
    headless::setClock(INT32_MAX - 1);
    headless::pressKey(kit::key::z);
    headless::advanceClock(5);
    headless::releaseKey(kit::key::z);
    frame();
    ASSERT_EQ(input.events().size(), 2u);
    EXPECT_EQ(input.events()[0].timeMs, INT32_MAX - 1);
    EXPECT_EQ(input.events()[1].timeMs, millis::add(INT32_MAX - 1, 5));
    EXPECT_EQ(millis::between(input.events()[1].timeMs, input.events()[0].timeMs), 5);
}

// Typed text reaches the frame it was typed before, as it came (an input method's whole
// word, a kana) and with its own time; it moves no key, and the next frame has none of it.
TEST_F(FrameInputTest, TypedTextBelongsToItsFrameWithItsTimes) {
    const int q = kit::keyFromName("Q");
    headless::setClock(INT32_MAX - 2);  // times follow the clock through its wrap
    headless::pressKey(q);
    headless::typeText("q");
    headless::advanceClock(6);
    headless::releaseKey(q);
    headless::typeText("ア");
    headless::advanceClock(4);
    headless::typeText("CQ DE");
    headless::advanceClock(9);
    frame();
    const std::vector<kit::TextEvent>& texts = input.texts();
    const std::vector<std::pair<std::string, std::int32_t>> expected{
        {"q", INT32_MAX - 2},
        {"ア", millis::add(INT32_MAX - 2, 6)},
        {"CQ DE", millis::add(INT32_MAX - 2, 10)}};
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text, expected[i].first) << i;
        EXPECT_EQ(texts[i].timeMs, expected[i].second) << texts[i].text;
    }
    EXPECT_EQ(input.events().size(), 2u) << "the key's press and release, and nothing for the text";

    headless::typeText("x");
    headless::reset();  // a fresh kit forgets text not yet gathered
    headless::setAutoClock(false);
    frame();
    EXPECT_TRUE(input.texts().empty()) << "each text belongs to one frame";
    EXPECT_FALSE(input.held(kit::keyFromName("X"))) << "text alone presses no key";
}

// The wheel per frame, in 1/120 notch units turned before each frame.
TEST_F(FrameInputTest, WheelNotchesPerFrameKeepAPartNotch) {
    const std::vector<int> units{120, 240, -120, 60, 60, 0, -60, -60};
    const std::vector<int> notches{1, 2, -1, 0, 1, 0, 0, -1};
    std::vector<int> seen;
    for (int u : units) {
        headless::turnWheelUnits(u);
        frame();
        seen.push_back(input.wheelNotches());
    }
    EXPECT_EQ(seen, notches);
}

TEST_F(FrameInputTest, DroppedWheelTurnsDoNotComeBack) {
    headless::turnWheel(3);
    frame();
    EXPECT_EQ(input.wheelNotches(), 3);
    input.dropWheel();
    EXPECT_EQ(input.wheelNotches(), 0);
    frame();
    EXPECT_EQ(input.wheelNotches(), 0);
}

// The same through the program's frame loop: the clock the loop moves stamps the events.
TEST(FrameInputInTheProgram, ATapBetweenFramesIsHeldForThatFrameWithItsTimes) {
    AppHarness h;
    h.frames(2);
    const std::int32_t down = kit::millis();
    headless::pressKey(kit::key::z);
    headless::advanceClock(4);
    headless::releaseKey(kit::key::z);
    h.frames(1);
    const FrameInput& in = h.app().input();
    EXPECT_TRUE(in.held(kit::key::z));
    EXPECT_TRUE(in.pressed(kit::key::z));
    ASSERT_EQ(in.events().size(), 2u);
    expectEvent(in.events()[0], kit::InputKind::keyDown, kit::key::z, down);
    expectEvent(in.events()[1], kit::InputKind::keyUp, kit::key::z, millis::add(down, 4));
    h.frames(1);
    EXPECT_TRUE(in.released(kit::key::z));
    EXPECT_TRUE(in.events().empty());
}

}  // namespace
