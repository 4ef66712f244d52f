// The picture in a window of any size: scaled with its shape kept, bars beside it, shapes and
// text drawn at the window's own resolution (not enlarged pixels), surfaces following the
// scale with what they hold, and the mouse still in logical pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/sdl/SdlKitFixture.h"

namespace {

class ScalingTest : public SdlKitTest {
protected:
    static kit::Colour out(int x, int y) { return kit::sdltest::readOutputPixel(x, y); }
    static bool isWhite(kit::Colour c) { return c == white; }

    // The ink's bounds in the window's pixels, text drawn black on white.
    struct Bounds {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    static Bounds inkIn(int x1, int y1, int x2, int y2) {
        Bounds b;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (out(x, y) != white) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
};

TEST_F(ScalingTest, TwiceTheSizeDrawsShapesOnTwiceThePixels) {
    kit::sdltest::resizeWindow(1600, 1200);
    ASSERT_DOUBLE_EQ(kit::sdltest::outputScale(), 2.0);
    fill(black);
    kit::drawBox(10, 10, 20, 20, white, true);
    kit::drawLine(10, 50, 30, 50, white, 1);
    EXPECT_TRUE(isWhite(out(20, 20)));
    EXPECT_TRUE(isWhite(out(39, 39)));
    EXPECT_EQ(out(40, 40), black);
    EXPECT_EQ(out(19, 19), black);
    // A one-pixel line is two of the window's pixels thick, no more.
    EXPECT_TRUE(isWhite(out(40, 100)));
    EXPECT_TRUE(isWhite(out(40, 101)));
    EXPECT_EQ(out(40, 99), black);
    EXPECT_EQ(out(40, 102), black);
    // Logical pixels read back as before.
    EXPECT_TRUE(isWhite(pixel(15, 15)));
    EXPECT_EQ(pixel(25, 25), black);
}

TEST_F(ScalingTest, AWiderWindowKeepsTheShapeWithBarsBeside) {
    kit::sdltest::resizeWindow(1000, 600);
    ASSERT_DOUBLE_EQ(kit::sdltest::outputScale(), 1.0);
    kit::presentFrame();  // the bars are painted with the first frame at the new size
    fill(white);
    EXPECT_EQ(out(50, 300), black);   // the bar on the left
    EXPECT_EQ(out(950, 300), black);  // and on the right
    EXPECT_TRUE(isWhite(out(100, 0)));
    EXPECT_TRUE(isWhite(out(899, 599)));
    EXPECT_TRUE(isWhite(pixel(0, 0)));
}

// Enlarged pixels come in 2 x 2 blocks of one colour; text drawn at the window's resolution
// has edges inside such blocks. And it lands where the logical layout put it, twice as large.
TEST_F(ScalingTest, TextIsDrawnAtTheWindowsResolution) {
    kit::setDefaultFontSize(24);
    fill(white);
    kit::drawFormattedText(100, 100, black, "Wave 波形");
    const Bounds single = inkIn(90, 90, 300, 140);
    ASSERT_GE(single.right, 0) << "no ink at 1 : 1";
    kit::presentFrame();

    kit::sdltest::resizeWindow(1600, 1200);
    fill(white);
    kit::drawFormattedText(100, 100, black, "Wave 波形");
    const Bounds twice = inkIn(180, 180, 600, 280);
    ASSERT_GE(twice.right, 0) << "no ink at 2 : 1";
    EXPECT_NEAR(twice.left, 2 * single.left, 2);
    EXPECT_NEAR(twice.top, 2 * single.top, 2);
    EXPECT_NEAR(twice.right - twice.left, 2 * (single.right - single.left), 6);
    EXPECT_NEAR(twice.bottom - twice.top, 2 * (single.bottom - single.top), 4);

    int mixedBlocks = 0;
    for (int y = twice.top & ~1; y <= twice.bottom; y += 2)
        for (int x = twice.left & ~1; x <= twice.right; x += 2) {
            const kit::Colour c = out(x, y);
            if (out(x + 1, y) != c || out(x, y + 1) != c || out(x + 1, y + 1) != c) ++mixedBlocks;
        }
    EXPECT_GT(mixedBlocks, 50) << "text looks like enlarged pixels";
}

TEST_F(ScalingTest, ASurfaceKeepsItsPictureAndDrawsSharpAfterAResize) {
    const int page = kit::createSurface(100, 100, false);
    ASSERT_GE(page, 0);
    ASSERT_EQ(kit::setDrawTarget(page), 0);
    kit::drawBox(0, 0, 100, 100, white, true);
    kit::drawBox(20, 20, 40, 40, black, true);  // ink from before the resize
    kit::setDrawTarget(kit::backBuffer);
    kit::presentFrame();

    kit::sdltest::resizeWindow(1600, 1200);
    kit::sdltest::settleNow();
    ASSERT_EQ(kit::setDrawTarget(page), 0);
    EXPECT_EQ(pixel(30, 30), black) << "the old ink is kept";
    EXPECT_TRUE(isWhite(pixel(70, 70)));
    kit::drawLine(50, 80, 90, 80, black, 1);  // new ink, at the new scale
    EXPECT_EQ(out(120, 160), black);
    EXPECT_EQ(out(120, 161), black);
    EXPECT_TRUE(isWhite(out(120, 159)));
    EXPECT_TRUE(isWhite(out(120, 162)));
    kit::setDrawTarget(kit::backBuffer);
    fill(white);
    kit::drawImage(200, 100, page, false);
    EXPECT_EQ(out(2 * 230, 2 * 130), black);
    EXPECT_EQ(out(2 * 260 + 1, 2 * 180 + 1), black);
    EXPECT_TRUE(isWhite(out(2 * 260, 2 * 182)));
}

// A picture is enlarged with the window, in its place: a 16 x 8 picture, left half red and right
// half blue, at twice the size covers 32 x 16 of the window's pixels, smoothly where the
// halves meet, and looks the same drawn again (its enlarged copy is kept).
TEST_F(ScalingTest, PicturesGrowWithTheWindowInTheirPlace) {
    std::vector<std::uint32_t> argb(16 * 8, 0xFFFF0000);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) argb[static_cast<std::size_t>(y * 16 + x)] = 0xFF0000FF;
    const std::string png = temp.file("halves.png");
    ASSERT_TRUE(sdltestutil::writePng(png, 16, 8, argb));
    const int picture = kit::loadImage(png);
    ASSERT_GE(picture, 0);
    kit::sdltest::resizeWindow(1600, 1200);
    for (int round = 0; round < 2; ++round) {
        fill(white);
        kit::drawImage(10, 10, picture, false);
        kit::drawImageCentred(100, 100, 1.0, 0.0, picture, false, false);  // top-left (92, 96)
        for (const auto& [left, top] : {std::pair{20, 20}, std::pair{184, 192}}) {
            EXPECT_EQ(out(left, top), 0xFF0000u) << "round " << round;
            EXPECT_EQ(out(left + 31, top + 15), 0x0000FFu);
            EXPECT_TRUE(isWhite(out(left + 32, top + 8))) << "wider than twice";
            EXPECT_TRUE(isWhite(out(left + 8, top + 16))) << "taller than twice";
            EXPECT_TRUE(isWhite(out(left - 1, top)));
        }
        // Where the halves meet the colours blend, as in a picture enlarged smoothly.
        const auto blended = [](kit::Colour c) { return c != 0xFF0000u && c != 0x0000FFu; };
        EXPECT_TRUE(blended(out(35, 28)) || blended(out(36, 28)));
        kit::presentFrame();
    }
}

// Dragged through many sizes, the page is redrawn once, when the size has settled: redrawn
// at every step its ink would blur into grey.
TEST_F(ScalingTest, ADragRedrawsASurfaceOnceItSettles) {
    const int page = kit::createSurface(100, 100, false);
    ASSERT_EQ(kit::setDrawTarget(page), 0);
    kit::drawBox(0, 0, 100, 100, white, true);
    kit::drawLine(10, 50, 90, 50, black, 2);
    kit::setDrawTarget(kit::backBuffer);
    for (int width = 800; width <= 1600; width += 64) {
        kit::sdltest::resizeWindow(width, width * 3 / 4);
        kit::presentFrame();
    }
    kit::sdltest::resizeWindow(1600, 1200);
    kit::sdltest::settleNow();
    ASSERT_EQ(kit::setDrawTarget(page), 0);
    // Rows 50 and 51 enlarged once, smoothly: four dark rows, the middle two black.
    std::vector<int> dark;
    kit::Colour darkest = white;
    for (int row = 90; row < 114; ++row) {
        const kit::Colour c = out(100, row);
        if ((c & 0xFF) < 128) dark.push_back(row);
        darkest = std::min(darkest, c);
    }
    EXPECT_EQ(dark, (std::vector<int>{100, 101, 102, 103}));
    EXPECT_EQ(darkest, black);
}

// At a scale between whole numbers, boxes side by side leave no gap and thick lines no
// stripe, pictures and text land on the edges shapes have, and the bars are whole pixels.
struct FractionalCase {
    const char* name;
    int width, height;
    double scale;
};

void PrintTo(const FractionalCase& c, std::ostream* os) { *os << c.name; }

class Fractional : public ScalingTest, public ::testing::WithParamInterface<FractionalCase> {};

TEST_P(Fractional, ShapesMeetWithoutGaps) {
    const FractionalCase& c = GetParam();
    kit::sdltest::resizeWindow(c.width, c.height);
    ASSERT_NEAR(kit::sdltest::outputScale(), c.scale, 1e-9);
    fill(white);
    for (int x = 10; x < 50; ++x) kit::drawBox(x, 10, x + 1, 20, black, true);
    kit::drawLine(10, 40, 49, 40, black, 2);  // rows 40 and 41
    kit::drawLine(60, 10, 60, 49, black, 4);  // columns 59..62
    const auto edge = [&c](int v) { return static_cast<int>(std::floor(v * c.scale + 1e-6)); };
    const int left = (c.width - static_cast<int>(std::floor(800 * static_cast<float>(c.scale)))) / 2;
    const int top = (c.height - static_cast<int>(std::floor(600 * static_cast<float>(c.scale)))) / 2;
    std::string boxes, line, column;
    for (int x = edge(10); x < edge(50); ++x) boxes += out(left + x, top + edge(15)) == black ? '#' : '.';
    for (int y = edge(40); y < edge(42); ++y) line += out(left + edge(30), top + y) == black ? '#' : '.';
    for (int x = edge(59); x < edge(63); ++x) column += out(left + x, top + edge(30)) == black ? '#' : '.';
    EXPECT_EQ(boxes, std::string(boxes.size(), '#'));
    EXPECT_EQ(line, std::string(line.size(), '#'));
    EXPECT_EQ(column, std::string(column.size(), '#'));
    EXPECT_TRUE(isWhite(out(left + edge(50), top + edge(15))));
    EXPECT_TRUE(isWhite(out(left + edge(30), top + edge(42))));
    EXPECT_TRUE(isWhite(out(left + edge(63), top + edge(30))));
    // A logical pixel reads back the colour drawn on it, bars or not.
    EXPECT_EQ(pixel(10, 15), black);
    EXPECT_TRUE(isWhite(pixel(0, 0)));
    EXPECT_TRUE(isWhite(pixel(799, 599)));
}

INSTANTIATE_TEST_SUITE_P(Scales, Fractional,
                         ::testing::Values(FractionalCase{"QuarterMore", 1000, 750, 1.25},
                                           FractionalCase{"HalfMore", 1200, 900, 1.5},
                                           FractionalCase{"FullScreenOnQhd", 2560, 1440, 2.4},
                                           FractionalCase{"BarsAboveAndBelow", 1001, 1000, 1.25125}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScalingTest, TheMouseIsInLogicalPixelsAtAnySize) {
    kit::sdltest::resizeWindow(1600, 1200);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = kit::sdltest::windowId();
    motion.motion.x = 400;
    motion.motion.y = 300;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    kit::processMessages();
    int x = 0, y = 0;
    kit::getMousePosition(x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
}

TEST_F(ScalingTest, PlacementFollowsTheWindow) {
    kit::sdltest::resizeWindow(1200, 900);
    const kit::WindowPlacement placement = kit::windowPlacement();
    EXPECT_EQ(placement.width, 1200);
    EXPECT_EQ(placement.height, 900);
    EXPECT_FALSE(placement.fullscreen);
    EXPECT_DOUBLE_EQ(kit::sdltest::outputScale(), 1.5);
}

}  // namespace
