// Copy practice's timing: Farnsworth spacing down to each mark's time.
#include <gtest/gtest.h>

#include "drill/Farnsworth.h"
#include "morse/MorseCode.h"

namespace {

// ---- Farnsworth ---------------------------------------------------------------------------

TEST(Farnsworth, EqualSpeedsGiveTheUsualThreeAndSevenDots) {
    for (const int cpm : {25, 60, 100, 150, 300}) {
        SCOPED_TRACE(cpm);
        const Spacing spacing = farnsworthSpacing(cpm, cpm);
        EXPECT_DOUBLE_EQ(spacing.dotMs, 6000.0 / cpm);
        EXPECT_NEAR(spacing.charGapMs, 3 * spacing.dotMs, 1e-9);
        EXPECT_NEAR(spacing.wordGapMs, 7 * spacing.dotMs, 1e-9);
    }
}

TEST(Farnsworth, StretchedGapsFollowTheFormula) {
    struct Case {
        int charCpm, effectiveCpm;
        double dotMs, charGapMs, wordGapMs;
    };
    // By hand: at c = 20, s = 10 wpm, t = (1200 - 372) / 200 = 4.14 s; 3t/19 and 7t/19.
    // At c = 25, s = 5 wpm, t = (1500 - 186) / 125 = 10.512 s.
    // An effective speed above the character speed is the character speed; below 5 cpm, 5:
    // at c = 5, s = 1 wpm, t = (300 - 37.2) / 5 = 52.56 s.
    const Case cases[] = {
        {100, 50, 60.0, 12420.0 / 19, 28980.0 / 19},
        {125, 25, 48.0, 31536.0 / 19, 73584.0 / 19},
        {100, 400, 60.0, 180.0, 420.0},
        {25, 0, 240.0, 157680.0 / 19, 367920.0 / 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charCpm << " / " << c.effectiveCpm);
        const Spacing spacing = farnsworthSpacing(c.charCpm, c.effectiveCpm);
        EXPECT_NEAR(spacing.dotMs, c.dotMs, 1e-9);
        EXPECT_NEAR(spacing.charGapMs, c.charGapMs, 1e-9);
        EXPECT_NEAR(spacing.wordGapMs, c.wordGapMs, 1e-9);
    }
}

// PARIS and its word gap are one word: at the effective speed the next PARIS starts exactly a
// word's time later, however fast its characters run.
TEST(Farnsworth, ParisRunsAtTheEffectiveSpeed) {
    const DrillItem paris = {15, 0, 17, 8, 18};
    for (const auto& [charCpm, effectiveCpm] : {std::pair{100, 50}, {100, 100}, {150, 60}, {250, 65}}) {
        SCOPED_TRACE(testing::Message() << charCpm << " / " << effectiveCpm);
        const TextSchedule schedule =
            scheduleText({{paris, paris}}, farnsworthSpacing(charCpm, effectiveCpm));
        ASSERT_EQ(schedule.characters.size(), 10u);
        const double wordMs = 60000.0 / (effectiveCpm / 5.0);
        EXPECT_NEAR(schedule.characters[5].startMs, wordMs, 1e-6);
        EXPECT_EQ(schedule.characters[5].item, 1u);
        EXPECT_NEAR(schedule.lengthMs, 2 * wordMs - farnsworthSpacing(charCpm, effectiveCpm).wordGapMs, 1e-6);
    }
}

TEST(Farnsworth, ScheduleHasEveryMarkAndGapExactly) {
    const Spacing spacing{10.0, 35.0, 77.0};
    // E, then M after a character gap; an empty item adds no second gap; T after a word gap;
    // an index with no code is skipped without a gap of its own.
    const DrillText text{{{4, 12}, {}, {-1, 19, characterCount}}, Alphabet::latin};
    const TextSchedule schedule = scheduleText(text, spacing);

    const std::vector<std::pair<double, double>> marks = {{0, 10}, {45, 30}, {85, 30}, {192, 30}};
    ASSERT_EQ(schedule.marks.size(), marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_DOUBLE_EQ(schedule.marks[i].startMs, marks[i].first) << i;
        EXPECT_DOUBLE_EQ(schedule.marks[i].lengthMs, marks[i].second) << i;
    }
    ASSERT_EQ(schedule.characters.size(), 3u);
    const PlayedCharacter m = schedule.characters[1];
    const PlayedCharacter t = schedule.characters[2];
    EXPECT_EQ(m.charIndex, 12);
    EXPECT_EQ(m.item, 0u);
    EXPECT_DOUBLE_EQ(m.startMs, 45);
    EXPECT_DOUBLE_EQ(m.endMs, 115);
    EXPECT_EQ(t.charIndex, 19);
    EXPECT_EQ(t.item, 2u);
    EXPECT_DOUBLE_EQ(t.startMs, 192);
    EXPECT_DOUBLE_EQ(schedule.lengthMs, 222);

    EXPECT_EQ(scheduleText({}, spacing).lengthMs, 0.0);
    EXPECT_TRUE(scheduleText({}, spacing).marks.empty());
}

TEST(Farnsworth, OneCharacterAloneStartsAtZero) {
    const Spacing spacing = farnsworthSpacing(100, 50);
    // ゜ ..--. : 1 + 1 + 1 + 1 + 3 + 1 + 3 + 1 + 1 dots.
    const TextSchedule schedule = scheduleCharacter(73, spacing);
    ASSERT_EQ(schedule.marks.size(), 5u);
    EXPECT_DOUBLE_EQ(schedule.marks.front().startMs, 0);
    EXPECT_NEAR(schedule.lengthMs, 13 * 60.0, 1e-9);
    ASSERT_EQ(schedule.characters.size(), 1u);
    EXPECT_NEAR(schedule.characters[0].endMs, 13 * 60.0, 1e-9);
    EXPECT_TRUE(scheduleCharacter(-1, spacing).marks.empty());
}

}  // namespace
