// Pixels read back from the SDL kit: lines, boxes, blending, off-screen surfaces and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sdl/SdlKitFixture.h"

namespace {

struct Point {
    int x, y;
};

struct LineCase {
    const char* name;
    int x1, y1, x2, y2, thickness;
    std::vector<Point> inked;
    std::vector<Point> clear;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name << " (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") x" << c.thickness;
}

class LineTest : public SdlKitTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, CoversBothEndPointsAndNothingBeyond) {
    const LineCase& c = GetParam();
    fill(white);
    kit::drawLine(c.x1, c.y1, c.x2, c.y2, 0xFF0000, c.thickness);
    for (const Point& p : c.inked) EXPECT_EQ(pixel(p.x, p.y), 0xFF0000u) << "at " << p.x << "," << p.y;
    for (const Point& p : c.clear) EXPECT_EQ(pixel(p.x, p.y), white) << "at " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{
            "horizontal", 10, 10, 20, 10, 1, {{10, 10}, {15, 10}, {20, 10}}, {{9, 10}, {21, 10}, {15, 11}}},
        LineCase{"vertical", 30, 5, 30, 15, 1, {{30, 5}, {30, 15}}, {{30, 4}, {30, 16}}},
        LineCase{"rightToLeft", 20, 40, 10, 40, 1, {{10, 40}, {20, 40}}, {{9, 40}, {21, 40}}},
        LineCase{"upward", 589, 298, 589, 289, 1, {{589, 289}, {589, 298}}, {{589, 288}, {589, 299}}},
        LineCase{"diagonal", 50, 50, 60, 60, 1, {{50, 50}, {55, 55}, {60, 60}}, {{61, 61}, {49, 49}}},
        LineCase{"thick",
                 100,
                 100,
                 110,
                 100,
                 3,
                 {{100, 99}, {100, 100}, {100, 101}, {110, 101}},
                 {{100, 98}, {100, 102}, {111, 100}}},
        LineCase{"thickVertical", 200, 100, 200, 110, 2, {{200, 100}, {201, 110}}, {{198, 105}, {202, 105}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlKitTest, FilledBoxExcludesBottomRightCorner) {
    fill(white);
    kit::drawBox(10, 10, 20, 15, 0x0000FF, true);
    EXPECT_EQ(countInk(5, 5, 25, 20, white), 10 * 5);
    EXPECT_EQ(pixel(10, 10), 0x0000FFu);
    EXPECT_EQ(pixel(19, 14), 0x0000FFu);
    EXPECT_EQ(pixel(20, 14), white);
    EXPECT_EQ(pixel(19, 15), white);
}

TEST_F(SdlKitTest, OutlineBoxIsOnePixelRingInsideTheCorners) {
    fill(white);
    kit::drawBox(10, 10, 20, 15, 0x00FF00, false);
    EXPECT_EQ(countInk(5, 5, 25, 20, white), 2 * 10 + 2 * 3);
    for (Point p : std::vector<Point>{{10, 10}, {19, 10}, {10, 14}, {19, 14}, {10, 12}, {19, 12}, {15, 14}})
        EXPECT_EQ(pixel(p.x, p.y), 0x00FF00u) << "at " << p.x << "," << p.y;
    EXPECT_EQ(pixel(15, 12), white);
}

TEST_F(SdlKitTest, BoxGivenBottomUpCoversTheSamePixels) {
    // The random-send keyed bar passes its lower edge first.
    fill(white);
    kit::drawBox(20, 15, 10, 10, black, true);
    EXPECT_EQ(countInk(5, 5, 25, 20, white), 10 * 5);
    EXPECT_EQ(pixel(10, 10), black);
}

TEST_F(SdlKitTest, AlphaBlendAt128IsHalfwayAndOpaqueBlendIsNot) {
    fill(white);
    kit::setBlendMode(kit::Blend::alpha, 128);
    kit::drawBox(10, 10, 20, 20, black, true);
    kit::drawBox(30, 10, 40, 20, black, false);
    kit::drawLine(50, 10, 60, 10, black, 1);
    kit::setBlendMode(kit::Blend::none, 128);
    kit::drawBox(70, 10, 80, 20, black, true);

    auto grey = [](kit::Colour c) { return static_cast<int>(c & 0xFF); };
    for (Point p : std::vector<Point>{{15, 15}, {30, 10}, {39, 19}, {35, 10}, {50, 10}, {60, 10}}) {
        EXPECT_NEAR(grey(pixel(p.x, p.y)), 127, 2) << "at " << p.x << "," << p.y;
        EXPECT_EQ(pixel(p.x, p.y) >> 16, pixel(p.x, p.y) & 0xFF) << "grey at " << p.x << "," << p.y;
    }
    EXPECT_EQ(pixel(75, 15), black);
}

TEST_F(SdlKitTest, SurfaceStartsBlackAndKeepsItsInkAcrossFrames) {
    const int page = kit::createSurface(100, 80, false);
    ASSERT_GE(page, 0);

    fill(white);
    kit::drawImage(200, 200, page, true);
    EXPECT_EQ(pixel(200, 200), black);
    EXPECT_EQ(pixel(299, 279), black);
    EXPECT_EQ(pixel(300, 280), white);

    // Ink in one frame, more ink in the next, the window repainted in between.
    ASSERT_EQ(kit::setDrawTarget(page), 0);
    kit::drawLine(10, 10, 20, 10, 0xFF0000, 1);
    kit::presentFrame();  // presenting with a surface as target leaves it the target
    kit::drawLine(10, 20, 20, 20, 0x00FF00, 1);
    EXPECT_EQ(pixel(10, 20), 0x00FF00u) << "reads the surface while it is the target";
    ASSERT_EQ(kit::setDrawTarget(kit::backBuffer), 0);
    kit::presentFrame();

    fill(white);
    kit::drawImage(200, 200, page, false);
    EXPECT_EQ(pixel(210, 210), 0xFF0000u);
    EXPECT_EQ(pixel(220, 210), 0xFF0000u);
    EXPECT_EQ(pixel(210, 220), 0x00FF00u);
    EXPECT_EQ(pixel(205, 210), black);
    EXPECT_EQ(pixel(199, 210), white);
}

TEST_F(SdlKitTest, DrawTargetRefusesWhatIsNotASurface) {
    const int page = kit::createSurface(10, 10, false);
    const std::string png = temp.file("dot.png");
    ASSERT_TRUE(sdltestutil::writePng(png, 1, 1, {0xFF00FF00}));
    const int picture = kit::loadImage(png);
    ASSERT_GE(picture, 0);
    ASSERT_EQ(kit::setDrawTarget(page), 0);
    EXPECT_EQ(kit::setDrawTarget(picture), -1);
    EXPECT_EQ(kit::setDrawTarget(-1), -1);
    EXPECT_EQ(kit::setDrawTarget(12345), -1);
    // Still drawing on the surface.
    kit::drawBox(0, 0, 10, 10, 0x0000FF, true);
    kit::setDrawTarget(kit::backBuffer);
    fill(white);
    EXPECT_EQ(pixel(5, 5), white);
    kit::drawImage(0, 0, page, false);
    EXPECT_EQ(pixel(5, 5), 0x0000FFu);

    // A deleted surface is gone as a target and as a picture.
    kit::deleteImage(page);
    EXPECT_EQ(kit::setDrawTarget(page), -1);
    fill(white);
    kit::drawImage(0, 0, page, false);
    EXPECT_EQ(pixel(5, 5), white);
}

// A 6 x 4 picture: blue left column, a see-through green pixel at (3, 1), red elsewhere.
class PictureTest : public SdlKitTest {
protected:
    void SetUp() override {
        SdlKitTest::SetUp();
        std::vector<std::uint32_t> argb(6 * 4, 0xFFFF0000);
        for (int y = 0; y < 4; ++y) argb[y * 6] = 0xFF0000FF;
        argb[1 * 6 + 3] = 0x0000FF00;
        const std::string png = temp.file("picture.png");
        ASSERT_TRUE(sdltestutil::writePng(png, 6, 4, argb));
        picture = kit::loadImage(png);
        ASSERT_GE(picture, 0);
        fill(white);
    }
    int picture = -1;
};

TEST_F(PictureTest, TopLeftCopyBlendsOnlyWhenTransparent) {
    kit::drawImage(10, 10, picture, true);
    kit::drawImage(30, 10, picture, false);
    EXPECT_EQ(pixel(10, 10), 0x0000FFu);
    EXPECT_EQ(pixel(15, 13), 0xFF0000u);
    EXPECT_EQ(pixel(16, 13), white);
    EXPECT_EQ(pixel(13, 11), white) << "alpha 0 shows the background";
    EXPECT_EQ(pixel(33, 11), 0x00FF00u) << "an opaque copy ignores alpha";
}

TEST_F(PictureTest, CentredOnThePointAtScaleOne) {
    kit::drawImageCentred(100, 100, 1.0, 0.0, picture, true, false);
    EXPECT_EQ(countInk(90, 90, 110, 110, white), 6 * 4 - 1);
    EXPECT_EQ(pixel(97, 98), 0x0000FFu);  // top-left at centre minus half the size
    EXPECT_EQ(pixel(102, 101), 0xFF0000u);
    EXPECT_EQ(pixel(96, 98), white);
    EXPECT_EQ(pixel(103, 101), white);
}

TEST_F(PictureTest, CentredMirroredScaledAndRotated) {
    kit::drawImageCentred(100, 100, 1.0, 0.0, picture, true, true);
    EXPECT_EQ(pixel(102, 99), 0x0000FFu) << "mirrored: blue column on the right";
    EXPECT_EQ(pixel(97, 99), 0xFF0000u);

    fill(white);
    kit::drawImageCentred(100, 100, 2.0, 0.0, picture, true, false);
    EXPECT_EQ(countInk(80, 80, 120, 120, white), 12 * 8 - 4);
    EXPECT_EQ(pixel(94, 96), 0x0000FFu);
    EXPECT_EQ(pixel(105, 103), 0xFF0000u);

    fill(white);
    kit::drawImageCentred(100, 100, 1.0, std::numbers::pi / 2, picture, false, false);
    EXPECT_EQ(countInk(80, 80, 120, 120, white), 6 * 4);
    EXPECT_NE(pixel(100, 98), white) << "a quarter turn stands the picture upright";
    EXPECT_EQ(pixel(96, 100), white);
}

TEST_F(SdlKitTest, MissingPictureGivesMinusOneAndOneLineNamingIt) {
    const std::string path = temp.file("no-such-picture.png");
    testing::internal::CaptureStderr();
    const int handle = kit::loadImage(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(handle, -1);
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    fill(white);
    kit::drawImage(0, 0, handle, true);
    kit::drawImageCentred(50, 50, 1.0, 0.0, handle, true, false);
    kit::deleteImage(handle);
    EXPECT_EQ(pixel(0, 0), white);
}

TEST_F(SdlKitTest, MakeColourPacksAndClamps) {
    EXPECT_EQ(kit::makeColour(0x12, 0x34, 0x56), 0x123456u);
    EXPECT_EQ(kit::makeColour(-5, 300, 255), 0x00FFFFu);
}

}  // namespace
