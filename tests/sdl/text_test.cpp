// Text through the SDL kit: it draws, measures, handles Japanese, and is rasterised once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/sdl/SdlKitFixture.h"

namespace {

class TextTest : public SdlKitTest {
protected:
    void SetUp() override {
        SdlKitTest::SetUp();
        kit::setDefaultFontSize(24);
        kit::setDefaultFontWeight(kit::FontWeight::regular);
        fill(white);
    }

    // A font of the default face, anti-aliased as the program's are.
    static int smoothFont(int size, kit::FontWeight weight = kit::FontWeight::regular) {
        return kit::createFont("", size, weight, kit::FontEdges::antiAliased);
    }
    // The pixels of [x1, x2) x [y1, y2), row by row.
    static std::vector<kit::Colour> pixels(int x1, int y1, int x2, int y2) {
        std::vector<kit::Colour> out;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) out.push_back(pixel(x, y));
        return out;
    }
};

TEST_F(TextTest, FormattedTextInksNearItsTopLeftCorner) {
    kit::drawFormattedText(10, 570, black, "FPS=%0.2f", 59.94);
    const int ink = countInk(10, 560, 200, 600, white);
    EXPECT_GT(ink, 50);
    EXPECT_EQ(countInk(0, 540, 10, 600, white), 0) << "nothing left of x";
    EXPECT_EQ(countInk(10, 540, 200, 562, white), 0) << "nothing well above y";

    // Longer than any fixed buffer: still drawn, from its first character on.
    const std::string longText(400, 'W');
    kit::drawFormattedText(10, 200, black, "%s!", longText.c_str());
    EXPECT_GT(countInk(10, 195, 40, 230, white), 30);
}

TEST_F(TextTest, WidthGrowsWithTheText) {
    const int one = kit::measureTextWidth("A");
    const int three = kit::measureTextWidth("AAA");
    EXPECT_GT(one, 5);
    EXPECT_GT(three, 2 * one);
    EXPECT_EQ(kit::measureTextWidth(""), 0);
    // A bigger default font measures wider.
    kit::setDefaultFontSize(48);
    EXPECT_GT(kit::measureTextWidth("AAA"), three);
}

TEST_F(TextTest, JapaneseRendersAndMeasuresAsFullWidth) {
    const std::string kanji = "発振器";
    const int width = kit::measureTextWidth(kanji);
    EXPECT_GE(width, 3 * 20);
    EXPECT_LE(width, 3 * 28);
    kit::drawFormattedText(100, 100, black, "%s", kanji.c_str());
    EXPECT_GT(countInk(100, 95, 100 + width, 130, white), 100);

    const int font = smoothFont(23);
    ASSERT_GE(font, 0);
    kit::drawText(100, 300, "ノート", 0xFF0000, font);
    EXPECT_GT(countInk(100, 295, 180, 330, white), 100);
}

// The sizes of one face share one open face, switched to each font's size as it is used:
// a font used after another size draws and measures as it did before that size was used.
TEST_F(TextTest, SizesOfOneFaceDrawAsIfEachHadItsOwn) {
    const std::string text = "速度 Tone";
    const int big = smoothFont(23);
    const int small = smoothFont(18);
    ASSERT_GE(big, 0);
    ASSERT_GE(small, 0);
    const int bigWidth = kit::measureFontText(big, text);
    kit::drawText(10, 10, text, black, big);
    const std::vector<kit::Colour> drawnAlone = pixels(0, 0, 200, 50);
    ASSERT_GT(countInk(0, 0, 200, 50, white), 100);

    fill(white);
    const int smallWidth = kit::measureFontText(small, text);
    EXPECT_LT(smallWidth, bigWidth);
    EXPECT_EQ(kit::measureFontText(big, text), bigWidth);
    // A new font of the first size, drawn just after the other size: nothing of it is cached.
    const int bigAgain = smoothFont(23);
    ASSERT_GE(bigAgain, 0);
    kit::drawText(10, 300, text, black, small);
    kit::drawText(10, 10, text, black, bigAgain);
    EXPECT_EQ(pixels(0, 0, 200, 50), drawnAlone);
    EXPECT_EQ(kit::measureFontText(small, text), smallWidth);
}

TEST_F(TextTest, SizesShareOneOpenFaceUntilTheLastFontGoes) {
    for (int size : {23, 18, 15, 24, 14, 9}) ASSERT_GE(smoothFont(size), 0);
    EXPECT_EQ(kit::sdltest::openFaceCount(), 1);
    // Bold is another face (its own file, or the regular one emboldened).
    for (int size : {14, 13, 9}) ASSERT_GE(smoothFont(size, kit::FontWeight::bold), 0);
    EXPECT_EQ(kit::sdltest::openFaceCount(), 2);
    // The default font at its own size joins the regular face.
    EXPECT_GT(kit::measureTextWidth("Morse"), 0);
    EXPECT_EQ(kit::sdltest::openFaceCount(), 2);
    kit::deleteAllFonts();
    EXPECT_EQ(kit::sdltest::openFaceCount(), 1) << "only the default font's face stays open";
}

TEST_F(TextTest, HardEdgedAndAntiAliasedFontsBothDraw) {
    const int hard = kit::createFont("", 20, kit::FontWeight::regular, kit::FontEdges::hard);
    const int smooth = smoothFont(20);
    ASSERT_GE(hard, 0);
    ASSERT_GE(smooth, 0);
    kit::drawText(10, 10, "Morse", black, hard);
    kit::drawText(10, 60, "Morse", black, smooth);
    EXPECT_GT(countInk(10, 5, 120, 40, white), 30);
    EXPECT_GT(countInk(10, 55, 120, 90, white), 30);
    // Hard-edged glyphs use only the ink colour; anti-aliased ones also shades of it.
    int hardShades = 0;
    for (int y = 5; y < 40; ++y)
        for (int x = 10; x < 120; ++x)
            if (pixel(x, y) != white && pixel(x, y) != black) ++hardShades;
    EXPECT_EQ(hardShades, 0);
}

TEST_F(TextTest, BoldDefaultFontInksMore) {
    kit::drawFormattedText(10, 10, black, "MMMM");
    const int regular = countInk(0, 0, 200, 50, white);
    fill(white);
    kit::setDefaultFontWeight(kit::FontWeight::bold);
    kit::drawFormattedText(10, 10, black, "MMMM");
    EXPECT_GT(countInk(0, 0, 200, 50, white), regular * 11 / 10);
}

TEST_F(TextTest, SameTextIsRasterisedOnce) {
    const int font = smoothFont(23);
    ASSERT_GE(font, 0);
    const int before = kit::sdltest::textRasterCount();
    for (int frame = 0; frame < 3; ++frame) {
        kit::drawText(10, 10, "速度", black, font);
        kit::drawFormattedText(10, 50, black, "FPS=%0.2f", 60.0);
        kit::presentFrame();
    }
    EXPECT_EQ(kit::sdltest::textRasterCount(), before + 2);
    // Another colour, text or font is another picture.
    kit::drawText(10, 10, "速度", 0xFF0000, font);
    kit::drawText(10, 10, "音程", black, font);
    kit::drawFormattedText(10, 10, black, "速度");
    EXPECT_EQ(kit::sdltest::textRasterCount(), before + 5);
}

TEST_F(TextTest, CacheStaysBounded) {
    for (int i = 0; i < 2000; ++i) kit::drawFormattedText(10, 10, black, "%d", i);
    EXPECT_LE(kit::sdltest::textCacheSize(), 512);
    EXPECT_GT(kit::sdltest::textCacheSize(), 0);
}

TEST_F(TextTest, HalfTransparentText) {
    kit::setBlendMode(kit::Blend::alpha, 128);
    kit::drawFormattedText(10, 10, black, "■■■■");
    kit::setBlendMode(kit::Blend::none, 128);
    int darkest = 255;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 150; ++x) darkest = std::min(darkest, static_cast<int>(pixel(x, y) & 0xFF));
    EXPECT_NEAR(darkest, 127, 3);
}

TEST_F(TextTest, DeletedFontsAndBadHandlesDrawNothing) {
    const int font = smoothFont(23);
    ASSERT_GE(font, 0);
    kit::deleteAllFonts();
    kit::drawText(10, 10, "Gone", black, font);
    kit::drawText(10, 10, "Gone", black, -1);
    kit::drawText(10, 10, "Gone", black, 999);
    EXPECT_EQ(countInk(0, 0, 120, 50, white), 0);
    EXPECT_GT(kit::measureTextWidth("Default stays"), 0);
}

}  // namespace
