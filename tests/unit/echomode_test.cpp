// Echo practice on the whole program (headless kit): an item sounds, the straight key
// keys it back, and the answer is judged at the hand's word gap: right ticks and moves on,
// wrong plays the item again until three misses, silence plays it again, Escape is no
// key while an answer is keyed, and a run is kept in the history try by try.
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "morse/MorseCode.h"

namespace {

// 60 chars/min: a 100 ms dot, six frames.
constexpr const char* settings60cpm = "2\n1.0\n0\n440\n60\n1.0\n0\n0\n0\n0\n0\n";
constexpr int framesPerDot = 6;

class EchoPractice : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string prefs = "[copy]\nmaterial = koch\nlesson = 1\neffective_cpm = 60\n";
        harness = std::make_unique<AppHarness>(settings60cpm, 3, prefs.c_str());
        ASSERT_TRUE(harness->started());
        app().setMode(Mode::echo);
        harness->frames(1);
    }
    App& app() { return harness->app(); }
    const EchoMode& echo() { return *std::as_const(app()).modeAs<EchoMode>(); }
    void frames(int n) { harness->frames(n); }
    void tap(int code) { harness->tap(code); }
    // Runs frames until the phase is reached; false if it never was.
    bool runUntil(EchoMode::Phase phase, int limit = 60 * 30) {
        for (int i = 0; i < limit && echo().phase() != phase; ++i) frames(1);
        return echo().phase() == phase;
    }
    // Keys the characters' codes on Z at the set speed, with a character gap after each.
    void key(const std::vector<int>& chars) {
        for (int c : chars) {
            for (char element : characterCode(c)) {
                headless::pressKey(kit::key::z);
                frames(framesPerDot * (element == '-' ? 3 : 1));
                headless::releaseKey(kit::key::z);
                frames(framesPerDot);
            }
            frames(2 * framesPerDot);
        }
    }
    std::vector<int> currentItem() { return echo().items()[echo().current()]; }
    // The first character of the lesson that is not `c`.
    static int other(int c) { return c == 10 ? 12 : 10; }  // K and M

    std::unique_ptr<AppHarness> harness;
};

std::vector<std::vector<std::string>> queryRows(const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::vector<std::string>> rows;
    if (sqlite3_open_v2("config/history.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const unsigned char* v = sqlite3_column_text(statement, i);
                    row.push_back(v ? reinterpret_cast<const char*>(v) : "NULL");
                }
                rows.push_back(std::move(row));
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

TEST_F(EchoPractice, ARightAnswerTicksAndTheNextItemFollows) {
    tap(kit::key::enter);
    ASSERT_TRUE(echo().running());
    EXPECT_EQ(echo().items().size(), EchoMode::itemsPerRun);
    ASSERT_TRUE(runUntil(EchoMode::Phase::listening));
    const Waveform tickWave = Waveform::triangle;  // the tone is a sine: the tick is not
    const std::size_t ticksBefore = headless::sound(app().tone().voiceOf(tickWave).handle).spans.size();
    key(currentItem());
    ASSERT_TRUE(runUntil(EchoMode::Phase::answered, 120));
    ASSERT_EQ(echo().tries().size(), 1u);
    EXPECT_TRUE(echo().tries()[0].right);
    EXPECT_EQ(headless::sound(app().tone().voiceOf(tickWave).handle).spans.size(), ticksBefore + 1);
    ASSERT_TRUE(runUntil(EchoMode::Phase::playing, 90));
    EXPECT_EQ(echo().current(), 1u);
}

TEST_F(EchoPractice, AWrongAnswerPlaysTheItemAgainUntilThreeMisses) {
    tap(kit::key::enter);
    const std::vector<int> item = currentItem();
    for (int miss = 1; miss <= EchoMode::triesPerItem; ++miss) {
        SCOPED_TRACE(miss);
        ASSERT_TRUE(runUntil(EchoMode::Phase::listening));
        key({other(item.front())});
        ASSERT_TRUE(runUntil(EchoMode::Phase::answered, 120));
        EXPECT_FALSE(echo().tries().back().right);
        EXPECT_EQ(echo().current(), 0u);
        EXPECT_EQ(echo().missesOfCurrent(), miss);
        ASSERT_TRUE(runUntil(EchoMode::Phase::playing, 90));
    }
    // Missed three times: the run has moved on.
    EXPECT_EQ(echo().current(), 1u);
    EXPECT_EQ(echo().tries().size(), 3u);
}

TEST_F(EchoPractice, NothingKeyedPlaysTheItemAgain) {
    tap(kit::key::enter);
    ASSERT_TRUE(runUntil(EchoMode::Phase::listening));
    ASSERT_TRUE(runUntil(EchoMode::Phase::playing, 60 * 9));
    EXPECT_EQ(echo().current(), 0u);
    EXPECT_TRUE(echo().tries().empty());
}

TEST_F(EchoPractice, EscapeDoesNothingWhileAnAnswerIsKeyed) {
    tap(kit::key::enter);
    ASSERT_TRUE(runUntil(EchoMode::Phase::listening));
    headless::pressKey(kit::key::z);
    frames(framesPerDot);
    headless::releaseKey(kit::key::z);
    frames(1);
    ASSERT_TRUE(echo().keying());
    tap(kit::key::escape);
    EXPECT_EQ(echo().phase(), EchoMode::Phase::listening);
    // Once judged, Escape ends the run and its card shows.
    ASSERT_TRUE(runUntil(EchoMode::Phase::answered, 120));
    tap(kit::key::escape);
    EXPECT_EQ(echo().phase(), EchoMode::Phase::finished);
}

TEST_F(EchoPractice, ARunOfTwentyEndsWithItsScoreAndIsKept) {
    tap(kit::key::enter);
    // The first item keyed wrong once, then right; every other item right.
    ASSERT_TRUE(runUntil(EchoMode::Phase::listening));
    const std::vector<int> first = currentItem();
    key({other(first.front())});
    ASSERT_TRUE(runUntil(EchoMode::Phase::answered, 120));
    while (echo().running()) {
        ASSERT_TRUE(runUntil(EchoMode::Phase::listening));
        key(currentItem());
        ASSERT_TRUE(runUntil(EchoMode::Phase::answered, 120));
        frames(70);
    }
    ASSERT_EQ(echo().phase(), EchoMode::Phase::finished);
    EXPECT_EQ(echo().rightFirstTime(), 19);
    EXPECT_EQ(echo().itemsTried(), 20);
    const TextScore& score = *echo().score();
    EXPECT_EQ(score.charsRight, score.charsTotal);  // each item's last try
    EXPECT_NEAR(score.dashDotRatio, 3.0, 0.2);
    EXPECT_NEAR(score.lengthRmsDots, 0.0, 0.2);
    // Tries stand apart: the run has no speed of its own to show.
    EXPECT_TRUE(std::isnan(score.effectiveCpm));
    EXPECT_TRUE(std::isnan(score.textCpm));
    EXPECT_NEAR(score.charGapDots, 3.0, 0.3);
    // An item is keyed as one word: the run has no word gap of the hand's to show, whatever
    // lies between its tries.
    EXPECT_TRUE(std::isnan(score.wordGapDots)) << score.wordGapDots;

    harness->stop();
    const auto session = queryRows(
        "SELECT id, mode, material, lesson, chars_total, chars_right, word_gap_dots "
        "FROM sessions WHERE mode = 5");
    ASSERT_EQ(session.size(), 1u);
    EXPECT_EQ(session[0][2], "koch");
    EXPECT_EQ(session[0][3], "1");
    EXPECT_EQ(session[0][4], session[0][5]);
    EXPECT_EQ(session[0][6], "NULL");
    const auto tries =
        queryRows("SELECT item, keyed_text, right FROM echo_tries WHERE session_id = " + session[0][0] +
                  " ORDER BY ordinal");
    ASSERT_EQ(tries.size(), 21u);
    EXPECT_EQ(tries[0][2], "0");
    EXPECT_EQ(tries[1][0], tries[0][0]);
    EXPECT_EQ(tries[1][1], tries[1][0]);
    EXPECT_EQ(tries[1][2], "1");
    const auto keyed = queryRows("SELECT count(*) FROM key_events WHERE session_id = " + session[0][0]);
    ASSERT_EQ(keyed.size(), 1u);
    EXPECT_NE(keyed[0][0], "0");
}

}  // namespace
