// Scoring in the running program: random send's labels judged while the user keys, the
// result card counting them when a text ends or is stopped (not on pause), F3's progress
// page, and the score kept with each try's session in config/history.db.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/PlainText.h"
#include "app/TextScorer.h"
#include "core/SettingsFile.h"
#include "modes/RandomSendMode.h"
#include "tests/unit/Harness.h"

void PrintTo(CharVerdict verdict, std::ostream* os) { *os << verdictName(verdict); }

namespace {

class ScoringAppTest : public ::testing::Test {
protected:
    // Latin letters at 60 characters a minute, one-minute texts, from a fixed seed.
    void start(int speedCpm = 60, const char* preferences = nullptr) {
        SettingsValues values;
        values.playMinutes = 1;
        values.speedCpm = speedCpm;
        harness.reset();  // one program on the kit at a time
        harness = std::make_unique<AppHarness>(formatSettings(values).c_str(), 20261213, preferences);
        ASSERT_TRUE(harness->started());
        app().setMode(Mode::randomSend);
        act(ActionKind::playPause);
        ASSERT_TRUE(app().sendRunning());
    }
    App& app() { return harness->app(); }
    void act(ActionKind kind) { app().apply({kind, 0}); }
    const RandomSendMode& send() { return *std::as_const(app()).modeAs<RandomSendMode>(); }
    // Whether a sent mark would be on the reading line if the tape were `leadPx` further on.
    bool anyLit(double leadPx = 0.0) {
        const auto& marks = send().sentMarks();
        return std::any_of(marks.begin(), marks.end(), [leadPx](const SentMark& m) {
            return m.top + leadPx <= readingLineY && m.bottom + leadPx >= readingLineY;
        });
    }
    // Runs n frames keying along: the key is held while a sent mark is lit, a frame late, or
    // with a lead (pixels of tape) that much earlier. `release`: let go at the end.
    void keyAlong(int n, double leadPx = 0.0, bool release = true) {
        for (int i = 0; i < n; ++i) {
            if (anyLit(leadPx)) {
                headless::pressKey(kit::key::z);
            } else {
                headless::releaseKey(kit::key::z);
            }
            harness->frames(1);
        }
        if (release) headless::releaseKey(kit::key::z);
    }
    bool allRight(const std::vector<CharVerdict>& verdicts) {
        return std::all_of(verdicts.begin(), verdicts.end(), [](CharVerdict v) { return v == CharVerdict::right; });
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
    // The history keeps the text plain, the card shows it as the tape does.
    EXPECT_EQ(sessions[0].score->sentText, plainText(card.sentText));
    EXPECT_EQ(sessions[0].score->sentText.substr(0, 5), "GGJWU");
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

// Each way a try ends scores it once, into its own session; only a text run out or
// stopped shows the card. A restart or a new layout begins the next try's session at once.
struct EndCase {
    const char* name;
    TryEnd why;
    bool card;
    std::size_t sessions;
};

class TryEndTest : public ScoringAppTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TryEndTest, ScoresTheTryOnceIntoItsSession) {
    const EndCase& c = GetParam();
    start();
    keyAlong(keyingFrames);
    switch (c.why) {
        case TryEnd::ranOut:
            for (int i = 0; i < 60 * 90 && app().sendRunning(); ++i) harness->frames(1);
            break;
        case TryEnd::stopped: act(ActionKind::stop); break;
        case TryEnd::restarted: act(ActionKind::restart); break;
        case TryEnd::laidOutAnew: app().apply({ActionKind::drawSpeedStep, 1}); break;
        case TryEnd::modeLeft: app().setMode(Mode::tape); break;
        case TryEnd::programClosed: break;  // sendSessions() closes it
    }
    if (c.why != TryEnd::programClosed) harness->frames(2);
    const std::optional<TextScore> card = app().resultCard();
    EXPECT_EQ(card.has_value(), c.card);

    const std::vector<SessionRecord> sessions = sendSessions();  // newest first
    ASSERT_EQ(sessions.size(), c.sessions);
    const SessionRecord& ended = sessions.back();
    ASSERT_TRUE(ended.score.has_value());
    EXPECT_GT(ended.score->charsTotal, 5);
    if (card) {
        EXPECT_EQ(ended.score->charsTotal, card->charsTotal);
        EXPECT_EQ(ended.score->charsRight, card->charsRight);
    }
    // The next try, paused at its start until the program closed, has nothing scored.
    if (sessions.size() > 1) {
        ASSERT_TRUE(sessions[0].score.has_value());
        EXPECT_EQ(sessions[0].score->charsTotal, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, TryEndTest,
                         ::testing::Values(EndCase{"RanOut", TryEnd::ranOut, true, 1},
                                           EndCase{"Stopped", TryEnd::stopped, true, 1},
                                           EndCase{"Restarted", TryEnd::restarted, false, 2},
                                           EndCase{"LaidOutAnew", TryEnd::laidOutAnew, false, 2},
                                           EndCase{"ModeLeft", TryEnd::modeLeft, false, 1},
                                           EndCase{"ProgramClosed", TryEnd::programClosed, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every try has an id of its own in the run: a new text, a restart and a new layout each
// begin one, a pause does not, and coming back to random send takes none again. Each try
// is one session.
TEST_F(ScoringAppTest, EachTryHasAnIdOfItsOwnInTheRun) {
    start();
    EXPECT_EQ(send().openTry(), 1);
    act(ActionKind::playPause);
    harness->frames(2);
    act(ActionKind::playPause);
    EXPECT_EQ(send().openTry(), 1) << "paused and resumed";
    act(ActionKind::restart);
    EXPECT_EQ(send().openTry(), 0) << "a restart ends the try at once";
    harness->frames(1);
    EXPECT_EQ(send().openTry(), 2) << "the text at its start again";
    app().apply({ActionKind::drawSpeedStep, 1});
    EXPECT_EQ(send().openTry(), 3) << "laid out anew";
    act(ActionKind::stop);
    EXPECT_EQ(send().openTry(), 0);
    app().setMode(Mode::tape);
    app().setMode(Mode::randomSend);
    act(ActionKind::playPause);
    EXPECT_EQ(send().openTry(), 4) << "after coming back";
    EXPECT_EQ(sendSessions().size(), 4u);
}

TEST_F(ScoringAppTest, ATextRunOutShowsTheCard) {
    start(300);  // a one-minute text at 300 a minute: still a minute
    for (int i = 0; i < 60 * 90 && app().sendRunning(); ++i) harness->frames(1);
    ASSERT_FALSE(app().sendRunning());
    ASSERT_TRUE(app().resultCard().has_value());
    EXPECT_EQ(app().resultCard()->charsTotal, 300);
}

// A late last mark or a bounce of the straight key never throws the card away; any other key
// or a click closes it, and goes on to do its own job.
TEST_F(ScoringAppTest, TheStraightKeyNeverClosesTheCardAnyOtherKeyOrClickDoes) {
    constexpr const char* withMouse = "[keying]\nkeys = Z, Mouse Left\n";
    const struct {
        const char* name;
        const char* preferences;
        void (*act)(AppHarness&);
        bool closes;
    } cases[] = {
        {"straight key tapped", nullptr, [](AppHarness& h) { h.tap(kit::key::z); }, false},
        {"straight key bounced between frames", nullptr,
         [](AppHarness& h) {
             headless::pressKey(kit::key::z);
             headless::releaseKey(kit::key::z);
             h.frames(1);
         },
         false},
        {"straight key held", nullptr,
         [](AppHarness& h) {
             headless::pressKey(kit::key::z);
             h.frames(30);
             headless::releaseKey(kit::key::z);
         },
         false},
        {"straight key's mouse button over the practice area", withMouse,
         [](AppHarness& h) { h.click(300, 300); }, false},
        {"a key with no job", nullptr, [](AppHarness& h) { h.tap(27); }, true},  // X
        {"a key with a job, which does it", nullptr,
         [](AppHarness& h) {
             h.tap(kit::key::f5);
             EXPECT_TRUE(h.loop.fpsShown());
         },
         true},
        {"the straight key's mouse button on the board", withMouse, [](AppHarness& h) { h.click(700, 240); },
         true},
        {"a click over the practice area with the mouse no key", nullptr,
         [](AppHarness& h) { h.click(300, 300); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(60, c.preferences);
        harness->frames(60 * 4);
        act(ActionKind::stop);
        ASSERT_TRUE(app().resultCard().has_value());
        c.act(*harness);
        harness->frames(2);
        EXPECT_EQ(!app().resultCard().has_value(), c.closes);
    }
}

TEST_F(ScoringAppTest, F3OpensTheProgressPageAndF3OrEscapeClosesIt) {
    start();
    for (int closer : {kit::key::f3, kit::key::escape}) {
        harness->tap(kit::key::f3);
        EXPECT_TRUE(app().progressShown());
        harness->tap(kit::key::z);  // the straight key keys under the page, and leaves it open
        EXPECT_TRUE(app().progressShown());
        harness->tap(closer);
        EXPECT_FALSE(app().progressShown());
        // Escape is also the stop key: closing the page must not end the text under it.
        EXPECT_TRUE(app().sendRunning()) << "closing with key " << closer;
        EXPECT_FALSE(app().resultCard().has_value());
    }
}

// The history keeps the characters plain; the progress page shows them full-width, as the
// tape and the card do.
TEST_F(ScoringAppTest, TheProgressPageShowsTheCharactersAsTheTapeDoes) {
    start();
    keyAlong(keyingFrames);
    act(ActionKind::stop);
    harness->tap(27);  // X closes the card
    harness->tap(kit::key::f3);
    ASSERT_TRUE(app().progressShown());
    const std::vector<headless::DrawOp>& drawn = harness->drawnFrame();
    const auto shown = [&](const char* text) {
        return std::any_of(drawn.begin(), drawn.end(),
                           [&](const headless::DrawOp& op) { return op.text == text; });
    };
    EXPECT_TRUE(shown("Ｇ"));
    EXPECT_FALSE(shown("G"));
}

// A text let run with the key never pressed is kept, but it was no try: the progress page
// has nothing to plot. One keyed afterwards is its one point.
TEST_F(ScoringAppTest, AnUnkeyedTextIsKeptButLeftOffTheProgressPage) {
    const std::string noRecord =
        "まだ記録がありません。乱数送信・反復・受信で練習すると、ここに上達が表示されます。";
    const auto pageSays = [&](const std::string& text) {
        const std::vector<headless::DrawOp>& drawn = harness->drawnFrame();
        return std::any_of(drawn.begin(), drawn.end(), [&](const headless::DrawOp& op) {
            return op.text.find(text) != std::string::npos;
        });
    };
    start();
    harness->frames(keyingFrames);
    act(ActionKind::stop);
    harness->tap(27);  // X closes the card
    harness->tap(kit::key::f3);
    ASSERT_TRUE(app().progressShown());
    EXPECT_TRUE(pageSays("まだ記録がありません")) << "the unkeyed text is no point";
    harness->tap(kit::key::f3);

    act(ActionKind::playPause);
    keyAlong(keyingFrames);
    act(ActionKind::stop);
    harness->tap(27);
    harness->tap(kit::key::f3);
    EXPECT_FALSE(pageSays("まだ記録がありません")) << "the keyed one is";
    harness->tap(kit::key::f3);

    const std::vector<SessionRecord> sessions = sendSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1].marks, 0) << "the older, kept all the same";
    EXPECT_TRUE(sessions[1].score.has_value());
    EXPECT_GT(sessions[0].marks, 0);
}

// A second visit to random send counts its tries from the start again: they are judged,
// scored and carded like the first visit's.
TEST_F(ScoringAppTest, ATryAfterComingBackToRandomSendIsScored) {
    start();
    keyAlong(keyingFrames);
    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    app().setMode(Mode::tape);
    app().setMode(Mode::randomSend);
    act(ActionKind::playPause);
    keyAlong(keyingFrames);
    ASSERT_GE(send().verdicts().size(), 5u);
    EXPECT_TRUE(allRight(send().verdicts()));
    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    EXPECT_GT(app().resultCard()->charsTotal, 0);
    EXPECT_EQ(app().resultCard()->charsRight, app().resultCard()->charsTotal);
    const std::vector<SessionRecord> sessions = sendSessions();
    ASSERT_EQ(sessions.size(), 2u);
    ASSERT_TRUE(sessions[0].score.has_value());
    EXPECT_GT(sessions[0].score->charsTotal, 0);
}

// Paused with a mark on the line and the key held through the pause: the ten seconds
// stood still are no part of the sent mark, the keyed one, or the text's speed. The same
// keying with no pause is the measure.
TEST_F(ScoringAppTest, APauseIsNoPartOfAnyMarkOrGap) {
    std::vector<TextScore> cards;
    for (int pauseFrames : {0, 600}) {
        start();
        keyAlong(keyingFrames / 2, 0.0, false);
        // On to the middle of a dash: a dot and a half of it past the line, a dot still to come.
        const double dot = app().dotPixels();
        const auto midDash = [&] {
            const auto& marks = send().sentMarks();
            return std::any_of(marks.begin(), marks.end(), [&](const SentMark& m) {
                return m.bottom - readingLineY >= 1.5 * dot && readingLineY - m.top >= dot;
            });
        };
        for (int i = 0; i < 600 && !midDash(); ++i) keyAlong(1, 0.0, false);
        ASSERT_TRUE(midDash());
        act(ActionKind::playPause);
        harness->frames(pauseFrames);
        act(ActionKind::playPause);
        keyAlong(keyingFrames / 2);
        act(ActionKind::stop);
        ASSERT_TRUE(app().resultCard().has_value());
        cards.push_back(*app().resultCard());
    }
    const TextScore& straight = cards[0];
    const TextScore& paused = cards[1];
    EXPECT_EQ(paused.charsTotal, straight.charsTotal);
    EXPECT_EQ(paused.charsRight, paused.charsTotal);
    EXPECT_LT(paused.lengthRmsDots, 0.5);
    EXPECT_NEAR(paused.dashDotRatio, straight.dashDotRatio, 0.05);
    EXPECT_NEAR(paused.effectiveCpm, straight.effectiveCpm, 0.5);
}

// Paused in the gap inside a character, its first mark keyed before the ten seconds and
// the rest after: on the tape's time that is one character keyed right. Its label says so,
// and the card counts every character as its label showed it.
TEST_F(ScoringAppTest, ACharacterKeyedAcrossAPauseIsLabelledAsTheCardCountsIt) {
    start();
    keyAlong(keyingFrames / 2, 0.0, false);
    // On to a gap inside a character: a mark a third of a dot past the line, the next
    // mark of the same character not on it yet.
    const double dot = app().dotPixels();
    std::size_t pausedChar = 0;
    const auto insideCharacter = [&] {
        const auto& marks = send().sentMarks();
        std::size_t starts = 0;  // characters begun up to mark i
        for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
            starts += marks[i].charIndex >= 0;
            if (marks[i + 1].charIndex < 0 && marks[i].top >= readingLineY + dot / 3 &&
                marks[i + 1].bottom < readingLineY) {
                pausedChar = starts - 1;
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 600 && !insideCharacter(); ++i) keyAlong(1, 0.0, false);
    ASSERT_TRUE(insideCharacter());
    act(ActionKind::playPause);
    harness->frames(600);
    act(ActionKind::playPause);
    keyAlong(keyingFrames);
    const std::vector<CharVerdict> labels = send().verdicts();
    ASSERT_GT(labels.size(), pausedChar + 5);
    EXPECT_EQ(labels[pausedChar], CharVerdict::right) << "character " << pausedChar;

    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    const std::vector<CharVerdict> counted = sentVerdicts(*app().resultCard());
    ASSERT_GE(counted.size(), labels.size());
    for (std::size_t c = 0; c < labels.size(); ++c)
        EXPECT_EQ(counted[c], labels[c]) << "character " << c;
    EXPECT_EQ(app().resultCard()->charsRight, app().resultCard()->charsTotal);
}

// Scrolled on while paused: the marks moved past the line were never sent. The try's marks
// stay in order of time, and the keying after the resume answers the marks it was keyed to.
TEST_F(ScoringAppTest, MarksScrolledPastTheLineKeepTheTrysMarksInOrder) {
    start();
    keyAlong(keyingFrames / 2);
    act(ActionKind::playPause);
    headless::turnWheel(4);  // on, some four characters
    harness->frames(1);
    act(ActionKind::playPause);
    keyAlong(keyingFrames / 2);
    const ScoringInput input = send().scoringInput();
    ASSERT_GT(input.sentMarks.size(), 10u);
    for (std::size_t i = 1; i < input.sentMarks.size(); ++i)
        EXPECT_LE(input.sentMarks[i - 1].startMs, input.sentMarks[i].startMs) << "mark " << i;
    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    EXPECT_LT(app().resultCard()->offsetRmsDots, 0.5);
}

// Kana chosen during a Latin text is for the next text: this one is still read in Latin.
TEST_F(ScoringAppTest, ATextIsScoredInItsOwnAlphabet) {
    start();
    keyAlong(keyingFrames);
    act(ActionKind::chooseKana);
    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    EXPECT_GT(app().resultCard()->charsTotal, 0);
    EXPECT_EQ(app().resultCard()->charsRight, app().resultCard()->charsTotal);
}

// Keyed a dot and a half early throughout, past the 30 characters live judging looks at:
// a label that leaves the window keeps the verdict it had.
TEST_F(ScoringAppTest, EarlyKeyingKeepsItsLabelsAsTheLiveWindowMovesOn) {
    start();
    keyAlong(60 * 45, 1.5 * app().dotPixels());
    const std::vector<CharVerdict>& verdicts = send().verdicts();
    ASSERT_GT(verdicts.size(), TextScorer::liveWindow + 5);
    EXPECT_TRUE(allRight(verdicts));
}

// A dot keyed alone in the middle of the first group's gap is an extra character. Long
// after its labels have left the live window, the card still has it where it fell, and
// every sent character right.
TEST_F(ScoringAppTest, AnExtraKeyedEarlyStaysWhereItFellOnTheCard) {
    start();
    const double dot = app().dotPixels();
    const auto& marks = send().sentMarks();
    const auto groupEnd =
        std::find_if(marks.begin(), marks.end(), [](const SentMark& m) { return m.groupEnd; });
    ASSERT_NE(groupEnd, marks.end());
    const std::size_t groupMark = static_cast<std::size_t>(groupEnd - marks.begin());
    for (int i = 0; i < 60 * 50; ++i) {
        const double pastGroup = marks[groupMark].top - readingLineY;
        if (anyLit() || (pastGroup >= 3 * dot && pastGroup < 4 * dot)) {
            headless::pressKey(kit::key::z);
        } else {
            headless::releaseKey(kit::key::z);
        }
        harness->frames(1);
    }
    headless::releaseKey(kit::key::z);
    ASSERT_GT(send().verdicts().size(), TextScorer::liveWindow + 6);
    EXPECT_TRUE(allRight(send().verdicts()));

    act(ActionKind::stop);
    ASSERT_TRUE(app().resultCard().has_value());
    const TextScore& card = *app().resultCard();
    EXPECT_EQ(card.charsRight, card.charsTotal);
    std::vector<std::size_t> extras;
    for (std::size_t i = 0; i < card.chars.size(); ++i)
        if (card.chars[i].verdict == CharVerdict::extra) extras.push_back(i);
    EXPECT_EQ(extras, std::vector<std::size_t>{5}) << "the extra comes after the first group's five";
}

}  // namespace
