// Skipping unchanged frames: a frame that draws exactly what the window shows is not
// presented, and nothing drawn is ever lost or drawn out of order because it waited.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sdl/SdlKitFixture.h"

namespace {

class FrameSkipTest : public SdlKitTest {
protected:
    // A frame of a white window with one red box at x; returns whether it was presented.
    bool boxFrame(int x) {
        fill(white);
        kit::drawBox(x, 10, x + 10, 20, 0xFF0000, true);
        return present();
    }
    static bool present() {
        const int before = kit::sdltest::presentCount();
        kit::presentFrame();
        return kit::sdltest::presentCount() == before + 1;
    }
};

TEST_F(FrameSkipTest, OnlyFramesThatDifferArePresented) {
    EXPECT_TRUE(boxFrame(10));   // first frame: nothing to compare with
    EXPECT_FALSE(boxFrame(10));  // the same again
    EXPECT_FALSE(boxFrame(10));
    EXPECT_TRUE(boxFrame(30));  // moved
    EXPECT_EQ(pixel(35, 15), 0xFF0000u);
    EXPECT_EQ(pixel(15, 15), white);
    EXPECT_FALSE(boxFrame(30));
    // The window still holds the last drawing after skipped frames.
    EXPECT_EQ(pixel(35, 15), 0xFF0000u);
}

TEST_F(FrameSkipTest, AFrameThatStopsShortIsPresented) {
    ASSERT_TRUE(boxFrame(10));
    fill(white);  // the same first command, then nothing
    EXPECT_TRUE(present());
    EXPECT_EQ(pixel(15, 15), white);
}

TEST_F(FrameSkipTest, DifferingLateReplaysWhatWaitedInOrder) {
    std::vector<int> xs{10, 40, 70};
    for (int round = 0; round < 2; ++round) {
        fill(white);
        for (int x : xs) kit::drawBox(x, 10, x + 20, 20, 0x0000FF, true);
        kit::presentFrame();
    }
    // Same background and boxes, then a green box over the second: the waiting commands
    // must land before it, not after.
    fill(white);
    for (int x : xs) kit::drawBox(x, 10, x + 20, 20, 0x0000FF, true);
    kit::drawBox(45, 12, 55, 18, 0x00FF00, true);
    EXPECT_TRUE(present());
    EXPECT_EQ(pixel(50, 15), 0x00FF00u);
    EXPECT_EQ(pixel(42, 15), 0x0000FFu);
    EXPECT_EQ(pixel(75, 15), 0x0000FFu);
}

TEST_F(FrameSkipTest, BlendStateIsPartOfTheFrame) {
    ASSERT_TRUE(boxFrame(10));
    fill(white);
    kit::setBlendMode(kit::Blend::alpha, 128);
    kit::drawBox(10, 10, 20, 20, 0xFF0000, true);
    kit::setBlendMode(kit::Blend::none, 255);
    EXPECT_TRUE(present());
    const kit::Colour blended = pixel(15, 15);
    EXPECT_NE(blended, 0xFF0000u);
    EXPECT_NE(blended, white);
}

TEST_F(FrameSkipTest, DrawingOnASurfaceAlwaysPresents) {
    const int surface = kit::createSurface(50, 50, false);
    ASSERT_GE(surface, 0);
    auto frame = [&](kit::Colour ink) {
        kit::setDrawTarget(surface);
        kit::drawBox(0, 0, 50, 50, ink, true);
        kit::setDrawTarget(kit::backBuffer);
        fill(white);
        kit::drawImage(100, 100, surface, false);
        return present();
    };
    EXPECT_TRUE(frame(0xFF0000));
    // The window-side commands are the same, but the surface changed underneath them.
    EXPECT_TRUE(frame(0x00FF00));
    EXPECT_EQ(pixel(125, 125), 0x00FF00u);
    // Without drawing on the surface, the second such frame is the same as the first.
    auto windowOnly = [&] {
        fill(white);
        kit::drawImage(100, 100, surface, false);
        return present();
    };
    EXPECT_TRUE(windowOnly());
    EXPECT_FALSE(windowOnly());
    EXPECT_EQ(pixel(125, 125), 0x00FF00u);
}

TEST_F(FrameSkipTest, DeletingAnImageFirstDrawsWhatWaitsForIt) {
    const std::string path = temp.file("blue.png");
    ASSERT_TRUE(sdltestutil::writePng(path, 4, 4, std::vector<std::uint32_t>(16, 0xFF0000FFu)));
    const int image = kit::loadImage(path);
    ASSERT_GE(image, 0);
    for (int round = 0; round < 2; ++round) {
        fill(white);
        kit::drawImage(0, 0, image, false);
        kit::presentFrame();
    }
    // A different colour at the end of this frame, so it is presented; the blue picture,
    // drawn before the image is deleted, must still be in it.
    fill(white);
    kit::drawImage(0, 0, image, false);
    kit::deleteImage(image);
    kit::drawBox(700, 500, 710, 510, 0xFF0000, true);
    EXPECT_TRUE(present());
    EXPECT_EQ(pixel(2, 2), 0x0000FFu);
}

TEST_F(FrameSkipTest, TextKeepsItsFontAcrossDeleteAllFonts) {
    const int font = kit::createFont("", 20, kit::FontWeight::regular, kit::FontEdges::antiAliased);
    ASSERT_GE(font, 0);
    auto textFrame = [&] {
        fill(white);
        kit::drawText(10, 10, "MMMM", black, font);
    };
    textFrame();
    kit::presentFrame();
    textFrame();
    kit::deleteAllFonts();  // the waiting text is drawn before its font goes
    kit::drawBox(700, 500, 710, 510, 0xFF0000, true);
    EXPECT_TRUE(present());
    EXPECT_GT(countInk(10, 10, 80, 40, white), 20);
}

TEST_F(FrameSkipTest, AnExposedWindowIsPaintedAgain) {
    ASSERT_TRUE(boxFrame(10));
    ASSERT_FALSE(boxFrame(10));
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&event);
    kit::processMessages();
    EXPECT_TRUE(boxFrame(10));
    EXPECT_FALSE(boxFrame(10));
}

// Two seconds of the same picture with no input put the frames at rest (they wait for
// input rather than a frame's time); a changed picture or any input ends it at once.
TEST_F(FrameSkipTest, AStillPictureWithoutInputRestsUntilSomethingHappens) {
    const auto stillFor = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            kit::processMessages();
            boxFrame(10);
        }
    };
    stillFor(125);
    EXPECT_TRUE(kit::sdltest::resting());
    kit::processMessages();
    boxFrame(20);  // the picture moves
    EXPECT_FALSE(kit::sdltest::resting());
    stillFor(125);
    ASSERT_TRUE(kit::sdltest::resting());
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&event);
    kit::processMessages();
    boxFrame(20);  // the same picture, but input came
    EXPECT_FALSE(kit::sdltest::resting());
    // A frame-rate readout keeps the full rate.
    kit::keepFrameRate(true);
    stillFor(125);
    EXPECT_FALSE(kit::sdltest::resting());
    kit::keepFrameRate(false);
    EXPECT_TRUE(kit::sdltest::resting());
}

}  // namespace
