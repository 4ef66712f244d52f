// The window as the user leaves it: its size, place, maximised and full-screen states are
// kept in [window] of preferences.ini and given to the kit at the next start; F11 switches
// full screen and saves at once. And where the window opens when nothing is kept.
#include <ostream>
#include <string>
#include <vector>

#include "platform/WindowFit.h"
#include "tests/unit/Harness.h"

namespace {

class WindowKeeping : public ::testing::Test {
protected:
    void start(const std::string& preferences) {
        harness.reset();
        harness = std::make_unique<AppHarness>(nullptr, 1, preferences.c_str());
        ASSERT_TRUE(harness->started());
        harness->frames(1);
    }
    std::string saved() { return harness->folder.readPreferences(); }
    bool says(const std::string& line) { return saved().find(line + "\n") != std::string::npos; }

    std::unique_ptr<AppHarness> harness;
};

TEST_F(WindowKeeping, TheKeptPlacementOpensTheWindow) {
    start("[window]\nwidth = 1600\nheight = 1200\nx = 40\ny = 30\nmaximized = true\n");
    const kit::WindowPlacement placement = kit::windowPlacement();
    EXPECT_EQ(placement.width, 1600);
    EXPECT_EQ(placement.height, 1200);
    EXPECT_TRUE(placement.placed);
    EXPECT_EQ(placement.x, 40);
    EXPECT_EQ(placement.y, 30);
    EXPECT_TRUE(placement.maximized);
    EXPECT_FALSE(placement.fullscreen);
}

TEST_F(WindowKeeping, NothingKeptLeavesTheKitToChoose) {
    start("");
    const kit::WindowPlacement placement = kit::windowPlacement();
    EXPECT_EQ(placement.width, 0);
    EXPECT_FALSE(placement.placed);
    EXPECT_FALSE(placement.fullscreen);
    // Closing without touching the window writes nothing about it.
    harness->stop();
    EXPECT_EQ(saved().find("[window]"), std::string::npos) << saved();
}

TEST_F(WindowKeeping, WhatTheUserDidIsSavedOnClosingAndReadBack) {
    start("[window]\nwidth = 800\nheight = 600\n");
    kit::WindowPlacement moved;
    moved.width = 1200;
    moved.height = 900;
    moved.placed = true;
    moved.x = -1500;  // on a screen left of the main one
    moved.y = 100;
    moved.maximized = true;
    headless::placeWindow(moved);
    harness->frames(1);
    harness->stop();
    for (const char* line : {"width = 1200", "height = 900", "x = -1500", "y = 100", "maximized = true"})
        EXPECT_TRUE(says(line)) << line << " in\n" << saved();
    start(saved());
    EXPECT_EQ(kit::windowPlacement(), moved);
}

TEST_F(WindowKeeping, F11SwitchesFullScreenAndSavesAtOnce) {
    start("");
    harness->tap(kit::key::f11);
    EXPECT_TRUE(kit::isFullscreen());
    EXPECT_TRUE(says("fullscreen = true")) << saved();
    harness->tap(kit::key::f11);
    EXPECT_FALSE(kit::isFullscreen());
    EXPECT_TRUE(says("fullscreen = false")) << saved();
}

TEST_F(WindowKeeping, AFullScreenLeftSoOpensSo) {
    start("[window]\nfullscreen = true\n");
    EXPECT_TRUE(kit::isFullscreen());
    harness->tap(kit::key::f11);
    EXPECT_FALSE(kit::isFullscreen());
}

TEST_F(WindowKeeping, ASizeTheFileCannotHoldKeepsTheOneKept) {
    start("[window]\nwidth = 1000\nheight = 750\n");
    kit::WindowPlacement tiny;
    tiny.width = 100;  // below what the file takes: the kept size stays
    tiny.height = 80;
    headless::placeWindow(tiny);
    harness->frames(1);
    harness->stop();
    EXPECT_TRUE(says("width = 1000")) << saved();
    EXPECT_TRUE(says("height = 750")) << saved();
}

// ---- where the window opens -------------------------------------------------------

struct OpeningCase {
    const char* name;
    int usableW, usableH;
    double scale;
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class OpeningSize : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(OpeningSize, SuitsTheScreen) {
    const OpeningCase& c = GetParam();
    EXPECT_DOUBLE_EQ(windowfit::openingScale(800, 600, c.usableW, c.usableH), c.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, OpeningSize,
    ::testing::Values(OpeningCase{"FullHd", 1920, 1040, 1.0}, OpeningCase{"Uhd", 3840, 2120, 2.0},
                      OpeningCase{"Qhd", 2560, 1400, 1.25}, OpeningCase{"FiveK", 5120, 2840, 2.75},
                      // A screen smaller than the picture: 1, the window manager shrinks it.
                      OpeningCase{"Small", 1024, 560, 1.0}, OpeningCase{"Unknown", 0, 0, 1.0},
                      // Wide screens are bound by their height.
                      OpeningCase{"UltraWide", 5120, 1400, 1.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitSize, ASizeLargerThanTheScreenShrinksWithItsShape) {
    const windowfit::Rect fitted = windowfit::fitSize(3200, 2400, 1920, 1040, 400, 300);
    EXPECT_LE(fitted.w, 1920);
    EXPECT_LE(fitted.h, 1040);
    EXPECT_NEAR(static_cast<double>(fitted.w) / fitted.h, 4.0 / 3.0, 0.01);
    const windowfit::Rect kept = windowfit::fitSize(1000, 700, 1920, 1040, 400, 300);
    EXPECT_EQ(kept.w, 1000);
    EXPECT_EQ(kept.h, 700);
    const windowfit::Rect floor = windowfit::fitSize(100, 50, 1920, 1040, 400, 300);
    EXPECT_EQ(floor.w, 400);
    EXPECT_EQ(floor.h, 300);
}

struct PlaceCase {
    const char* name;
    windowfit::Rect window;
    int screen;  // -1: none, so the window opens centred
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class KeptPlace : public ::testing::TestWithParam<PlaceCase> {};

// Two screens: the main one, and one to its left a little higher.
TEST_P(KeptPlace, IsUsedOnlyWhereTheTitleBarCanBeTakenHoldOf) {
    const std::vector<windowfit::Rect> screens{{0, 0, 1920, 1080}, {-1280, -200, 1280, 1024}};
    EXPECT_EQ(windowfit::screenOf(GetParam().window, screens), GetParam().screen);
}

INSTANTIATE_TEST_SUITE_P(
    Places, KeptPlace,
    ::testing::Values(PlaceCase{"OnTheMainScreen", {100, 100, 800, 600}, 0},
                      PlaceCase{"OnTheLeftScreen", {-1000, -100, 800, 600}, 1},
                      PlaceCase{"MostlyOffTheRightEdge", {1880, 100, 800, 600}, -1},
                      PlaceCase{"JustEnoughShowing", {1856, 100, 800, 600}, 0},
                      PlaceCase{"StraddlingTheTwo", {-40, 100, 800, 600}, 0},
                      PlaceCase{"AboveEveryScreen", {100, -400, 800, 600}, -1},
                      PlaceCase{"OnAScreenUnpluggedSince", {3000, 100, 800, 600}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
