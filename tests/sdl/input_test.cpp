// Input, quit requests, start-up failure and the clock of the SDL kit.
#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include "tests/sdl/SdlKitFixture.h"

namespace {

struct KeyCase {
    int code;
    SDL_Scancode scancode;
};

TEST(SdlKeyTable, MapsEveryProgramKeyToItsOwnScancode) {
    const KeyCase cases[] = {
        {kit::key::escape, SDL_SCANCODE_ESCAPE},
        {kit::key::z, SDL_SCANCODE_Z},
        {kit::key::b, SDL_SCANCODE_B},
        {kit::key::space, SDL_SCANCODE_SPACE},
        {kit::key::f5, SDL_SCANCODE_F5},
        {kit::key::keypadMinus, SDL_SCANCODE_KP_MINUS},
        {kit::key::keypadPlus, SDL_SCANCODE_KP_PLUS},
        {kit::key::home, SDL_SCANCODE_HOME},
        {kit::key::up, SDL_SCANCODE_UP},
        {kit::key::pageUp, SDL_SCANCODE_PAGEUP},
        {kit::key::left, SDL_SCANCODE_LEFT},
        {kit::key::right, SDL_SCANCODE_RIGHT},
        {kit::key::down, SDL_SCANCODE_DOWN},
        {kit::key::pageDown, SDL_SCANCODE_PAGEDOWN},
    };
    std::set<int> seen;
    for (const KeyCase& c : cases) {
        EXPECT_EQ(kit::sdltest::scancodeFor(c.code), c.scancode) << "key code " << c.code;
        seen.insert(kit::sdltest::scancodeFor(c.code));
    }
    EXPECT_EQ(seen.size(), std::size(cases));
    for (int other : {0, 2, 45, 999, -1}) EXPECT_EQ(kit::sdltest::scancodeFor(other), SDL_SCANCODE_UNKNOWN);
}

void pushWheel(float notches, bool flipped = false) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseY = notches;
    event.wheel.y = static_cast<Sint32>(notches);
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

TEST_F(SdlKitTest, WheelCountsWholeNotchesAndKeepsTheRest) {
    pushWheel(1.0f);
    pushWheel(1.0f);
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(false), 2);
    EXPECT_EQ(kit::getMouseWheel(false), 2) << "not cleared yet";
    EXPECT_EQ(kit::getMouseWheel(true), 2);
    EXPECT_EQ(kit::getMouseWheel(true), 0);

    pushWheel(0.5f);  // a smooth-scrolling wheel or touchpad
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), 0);
    pushWheel(0.75f);
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), 1);
    pushWheel(-1.0f);  // 0.25 left over, then a notch back
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), 0);
    pushWheel(-0.5f);
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), -1);

    pushWheel(3.0f, true);  // "natural" scrolling reports the turn reversed
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), -3);
}

TEST_F(SdlKitTest, MousePositionFollowsMotionEvents) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 623;
    event.motion.y = 45;
    SDL_PushEvent(&event);
    kit::processMessages();
    int x = 0, y = 0;
    kit::getMousePosition(x, y);
    EXPECT_EQ(x, 623);
    EXPECT_EQ(y, 45);
    EXPECT_EQ(kit::getMouseButtons() & ~kit::mouseLeft, 0);
}

// A tap whose press and release arrive within one frame must still click a button.
TEST_F(SdlKitTest, QuickTapReadsAsHeldForOneFrame) {
    for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = 780;
        event.button.y = 46;
        SDL_PushEvent(&event);
    }
    kit::processMessages();
    EXPECT_EQ(kit::getMouseButtons() & kit::mouseLeft, kit::mouseLeft);
    int x = 0, y = 0;
    kit::getMousePosition(x, y);
    EXPECT_EQ(x, 780);
    EXPECT_EQ(y, 46);
    kit::processMessages();
    EXPECT_EQ(kit::getMouseButtons() & kit::mouseLeft, 0);
}

TEST_F(SdlKitTest, QuitEventIsStickyAndAFreshStartForgetsIt) {
    EXPECT_EQ(kit::processMessages(), 0);
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    EXPECT_NE(kit::processMessages(), 0);
    EXPECT_NE(kit::processMessages(), 0);
    kit::shutdown();
    ASSERT_EQ(kit::start(), 0);
    EXPECT_EQ(kit::processMessages(), 0);
}

TEST_F(SdlKitTest, TerminationSignalsAskToQuit) {
    for (int signal : {SIGTERM, SIGINT}) {
        kit::shutdown();
        ASSERT_EQ(kit::start(), 0);
        EXPECT_EQ(kit::processMessages(), 0);
        std::raise(signal);
        EXPECT_NE(kit::processMessages(), 0) << "signal " << signal;
        EXPECT_NE(kit::processMessages(), 0) << "signal " << signal;
    }
}

TEST(SdlKitStart, FailsCleanlyWithoutVideo) {
    {
        sdltestutil::ScopedEnv noVideo("SDL_VIDEODRIVER", "no-such-driver");
        EXPECT_EQ(kit::start(), -1);
        EXPECT_EQ(SDL_WasInit(0), 0u) << "nothing left open";
        // The program does not go on after a failed start, but nothing may crash either.
        kit::drawLine(0, 0, 10, 10, 0, 1);
        EXPECT_EQ(kit::createSurface(10, 10, false), -1);
        EXPECT_EQ(kit::createFont("", 20, 2, 2), -1);
        kit::presentFrame();
        kit::shutdown();
    }
    ASSERT_EQ(kit::start(), 0);
    EXPECT_EQ(kit::processMessages(), 0);
    kit::shutdown();
}

TEST_F(SdlKitTest, ClockAdvances) {
    const std::int32_t before = kit::millis();
    SDL_Delay(30);
    EXPECT_GE(kit::millis() - before, 20);
}

TEST_F(SdlKitTest, WindowTitleAndIconApplyBeforeOrAfterStart) {
    const std::string icon = temp.file("icon.png");
    ASSERT_TRUE(sdltestutil::writePng(icon, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    kit::shutdown();
    kit::setWindowTitle("Velkaro Ver1.0");
    kit::setWindowIcon(icon);
    ASSERT_EQ(kit::start(), 0);
    SDL_Window* window = nullptr;  // the kit's only window; its id grows with every start
    for (Uint32 id = 1; !window && id < 100000; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Velkaro Ver1.0");
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    kit::setWindowTitle("Other");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Other");

    testing::internal::CaptureStderr();
    kit::setWindowIcon(temp.file("no-icon.png"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no-icon.png"), std::string::npos);
    kit::setWindowIcon("");
}

}  // namespace
