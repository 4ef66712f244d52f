// Scoring in the running program: random send's labels judged while the user keys, the
// result card when a text ends or is stopped (not on pause), F3's progress page, and the
// score kept with the text's session in config/history.db.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/History.h"
#include "core/SettingsFile.h"
#include "modes/RandomSendMode.h"
#include "tests/unit/Harness.h"

namespace {

class ScoringAppTest : public ::testing::Test {
protected:
    // Latin letters at 60 characters a minute, one-minute texts, from a fixed seed.
    void start(int speedCpm = 60) {
        SettingsValues values;
        values.playMinutes = 1;
        values.speedCpm = speedCpm;
        harness = std::make_unique<AppHarness>(formatSettings(values).c_str(), 20261213);
        ASSERT_TRUE(harness->started());
        app().setMode(Mode::randomSend);
        act(ActionKind::playPause);
        ASSERT_TRUE(app().sendRunning());
    }
    App& app() { return harness->app(); }
    void act(ActionKind kind) { app().apply({kind, 0}); }
    const RandomSendMode& send() { return *std::as_const(app()).modeAs<RandomSendMode>(); }
    bool anyLit() {
        const auto& marks = send().sentMarks();
        return std::any_of(marks.begin(), marks.end(), [](const SentMark& m) { return m.lit; });
    }
    // Runs n frames keying along: the key is held while a sent mark is lit, a frame late.
    void keyAlong(int n) {
        for (int i = 0; i < n; ++i) {
            if (anyLit()) {
                headless::pressKey(kit::key::z);
            } else {
                headless::releaseKey(kit::key::z);
            }
            harness->frames(1);
        }
        headless::releaseKey(kit::key::z);
    }
    std::vector<SessionRecord> sendSessions() {
        harness->stop();
        HistoryStore store((harness->folder.path() / "config" / "history.db").string());
        return store.recentSessions(10, Mode::randomSend);
    }

    std::unique_ptr<AppHarness> harness;
};

// About twelve seconds at 60 characters a minute: the first group and more have crossed.
constexpr int keyingFrames = 60 * 12;

TEST_F(ScoringAppTest, KeyedAlongEveryJudgedLabelIsRightAndTheStopShowsAndKeepsTheScore) {
    start();
    keyAlong(keyingFrames);
    const std::vector<CharVerdict>& verdicts = send().verdicts();
    ASSERT_GE(verdicts.size(), 5u);
    EXPECT_TRUE(std::all_of(verdicts.begin(), verdicts.end(), [](CharVerdict v) { return v == CharVerdict::right; }));

    // The labels judged right are drawn with a tick.
    int ticks = 0;
    for (const headless::DrawOp& op : harness->drawnFrame()) ticks += op.text == "✓";
    EXPECT_GT(ticks, 0);

    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    const TextScore card = *app().resultCard();
    EXPECT_GE(card.charsTotal, static_cast<int>(verdicts.size()));
    EXPECT_EQ(card.charsRight, card.charsTotal);
    EXPECT_LT(card.offsetRmsDots, 0.5);  // a frame late at most: a sixth of a dot
    EXPECT_EQ(card.sentText.substr(0, 3 * 5), "ＧＧＪＷＵ");

    // Any key closes it.
    harness->tap(27);  // X, a key with no job
    EXPECT_FALSE(app().resultCard().has_value());

    const std::vector<SessionRecord> sessions = sendSessions();
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_TRUE(sessions[0].score.has_value());
    EXPECT_EQ(sessions[0].score->charsTotal, card.charsTotal);
    EXPECT_EQ(sessions[0].score->charsRight, card.charsRight);
    EXPECT_EQ(sessions[0].score->sentText, card.sentText);
}

TEST_F(ScoringAppTest, NothingKeyedEveryJudgedLabelIsMissed) {
    start();
    harness->frames(keyingFrames);
    const std::vector<CharVerdict>& verdicts = send().verdicts();
    ASSERT_GE(verdicts.size(), 5u);
    EXPECT_TRUE(std::all_of(verdicts.begin(), verdicts.end(), [](CharVerdict v) { return v == CharVerdict::missed; }));
    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    EXPECT_EQ(app().resultCard()->charsRight, 0);
}

// Pause shows nothing, and neither does a stop before any character has crossed; a
// restart keeps the abandoned try's score with its session but shows no card.
TEST_F(ScoringAppTest, OnlyAnEndOrAStopWithSomethingScoredShowsTheCard) {
    start();
    harness->frames(30);
    act(ActionKind::stop);  // nothing has reached the line yet
    EXPECT_FALSE(app().resultCard().has_value());

    act(ActionKind::playPause);
    keyAlong(keyingFrames);
    act(ActionKind::playPause);
    harness->frames(2);
    EXPECT_FALSE(app().resultCard().has_value());
    act(ActionKind::restart);
    harness->frames(2);
    EXPECT_FALSE(app().resultCard().has_value());

    const std::vector<SessionRecord> sessions = sendSessions();
    ASSERT_EQ(sessions.size(), 3u);  // newest first: the restarted try, the second, the first
    ASSERT_TRUE(sessions[1].score.has_value());
    EXPECT_GT(sessions[1].score->charsTotal, 0);
    EXPECT_EQ(sessions[1].score->charsRight, sessions[1].score->charsTotal);
    ASSERT_TRUE(sessions[2].score.has_value());
    EXPECT_EQ(sessions[2].score->charsTotal, 0);
}

TEST_F(ScoringAppTest, ATextRunOutShowsTheCard) {
    start(300);  // a one-minute text at 300 a minute: still a minute
    for (int i = 0; i < 60 * 90 && app().sendRunning(); ++i) harness->frames(1);
    ASSERT_FALSE(app().sendRunning());
    ASSERT_TRUE(app().resultCard().has_value());
    EXPECT_EQ(app().resultCard()->charsTotal, 300);
}

TEST_F(ScoringAppTest, F3OpensTheProgressPageAndF3OrEscapeClosesIt) {
    start();
    for (int closer : {kit::key::f3, kit::key::escape}) {
        harness->tap(kit::key::f3);
        EXPECT_TRUE(app().progressShown());
        harness->tap(closer);
        EXPECT_FALSE(app().progressShown());
    }
}

}  // namespace
