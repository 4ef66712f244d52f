// Copy practice on the whole program (headless kit): a text sounds on the audio clock with
// its Farnsworth gaps, what is typed while and after it plays is judged on Return, Escape
// judges what was sent so far, printing keys type instead of keying, a passed Koch lesson
// leads on to the next, and every judged text is a session in the history.
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Harness.h"
#include "core/PlainText.h"
#include "drill/Farnsworth.h"
#include "morse/MorseCode.h"

namespace {

constexpr const char* settings100cpm =
    "2\n1.0\n0\n440\n100\n1.0\n0\n0\n0\n0\n0\n";  // play time 2 min, 100 chars/min, Latin

std::string preferences(const std::string& copy) { return "[copy]\n" + copy; }

class CopyPractice : public ::testing::Test {
protected:
    void start(const std::string& copy = "material = koch\nlesson = 1\neffective_cpm = 50\n",
               const char* settings = settings100cpm) {
        const std::string prefs = preferences(copy);
        harness.reset();  // the last one's folder goes first, and the working folder with it
        harness = std::make_unique<AppHarness>(settings, 7, prefs.c_str());
        ASSERT_TRUE(harness->started());
        app().setMode(Mode::copy);
        harness->frames(1);
    }
    App& app() { return harness->app(); }
    const CopyMode& copy() { return *std::as_const(app()).modeAs<CopyMode>(); }
    // The text sounds in the demo's voice.
    const headless::SoundState& voice() { return headless::sound(app().tone().demoVoice().handle); }
    void tapKey(int code) { harness->tap(code); }
    // Runs frames until the text has sounded to its end; false if it never did.
    bool playToEnd() {
        for (int i = 0; i < 60 * 60 * 12 && copy().playing(); ++i) harness->frames(1);
        return !copy().playing();
    }
    // The text as it would be typed: each character's plain form, items apart by a space.
    std::string sentAsTyped() {
        std::string typed;
        for (const DrillItem& item : copy().text().items) {
            if (!typed.empty()) typed += ' ';
            for (int c : item) typed += plainText(characterLabel(c));
        }
        return typed;
    }
    // Runs frames until `ms` after the text's start.
    void runUntil(double ms) {
        while (millis::offset(kit::millis(), copy().startMs()) < ms) harness->frames(1);
    }
    std::string readPreferences() { return harness->folder.readPreferences(); }

    std::unique_ptr<AppHarness> harness;
};

// One row of a query on the history, as text (NULL as "NULL").
std::vector<std::string> queryRow(const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> row;
    if (sqlite3_open_v2("config/history.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* v = sqlite3_column_text(statement, i);
                row.push_back(v ? reinterpret_cast<const char*>(v) : "NULL");
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return row;
}

TEST_F(CopyPractice, TheTextSoundsOnTheAudioClockWithFarnsworthGaps) {
    start();
    tapKey(kit::key::enter);
    ASSERT_TRUE(copy().playing());
    ASSERT_TRUE(playToEnd());

    const TextSchedule& schedule = copy().schedule();
    ASSERT_FALSE(schedule.marks.empty());
    // Every mark given once, at its time from the text's start, to the audio clock.
    std::vector<headless::SoundSpan> given;
    for (const headless::SoundSpan& s : voice().spans)
        if (!s.cancelled) given.push_back(s);
    ASSERT_EQ(given.size(), schedule.marks.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        EXPECT_NEAR(given[i].startMs - copy().startMs(), schedule.marks[i].startMs, 1e-6) << i;
        EXPECT_NEAR(given[i].lengthMs, schedule.marks[i].lengthMs, 1e-6) << i;
    }
    // 100 chars/min is a 60 ms dot; 50 chars/min overall stretches the gaps:
    // t = (60*20 - 37.2*10) / (10*20) s = 4.14 s, a character gap 3t/19, a word gap 7t/19.
    const Spacing& spacing = copy().spacing();
    EXPECT_DOUBLE_EQ(spacing.dotMs, 60.0);
    EXPECT_NEAR(spacing.charGapMs, 3 * 4140.0 / 19, 1e-9);
    EXPECT_NEAR(spacing.wordGapMs, 7 * 4140.0 / 19, 1e-9);
    for (const ToneSpan& mark : schedule.marks)
        EXPECT_TRUE(std::abs(mark.lengthMs - 60.0) < 1e-9 || std::abs(mark.lengthMs - 180.0) < 1e-9);
    // A text of the play time at the effective speed: 2 min at 50 chars/min.
    EXPECT_GE(schedule.characters.size(), 100u);
    EXPECT_EQ(copy().phase(), CopyMode::Phase::answering);
}

TEST_F(CopyPractice, WhatIsTypedIsJudgedOnReturnAndKept) {
    start();
    tapKey(kit::key::enter);
    ASSERT_TRUE(copy().playing());
    std::string typed = sentAsTyped();
    // One mistake: the first character typed as another of the lesson.
    typed[0] = typed[0] == 'K' ? 'M' : 'K';
    // The first half typed while the text plays, each character a little after its sound.
    const auto& chars = copy().schedule().characters;
    std::size_t at = 0;
    for (std::size_t i = 0; i < chars.size() / 2; ++i) {
        runUntil(chars[i].endMs + 300.0);
        while (at < typed.size() && typed[at] == ' ') headless::typeText(" "), ++at;
        headless::typeText(std::string(1, typed[at++]));
    }
    ASSERT_TRUE(playToEnd());
    // The rest well after it ended (past a word gap's grace): the answer stays open.
    harness->frames(120);
    headless::typeText(typed.substr(at));
    harness->frames(2);
    EXPECT_EQ(copy().phase(), CopyMode::Phase::answering);
    tapKey(kit::key::enter);

    ASSERT_EQ(copy().phase(), CopyMode::Phase::judged);
    const CopyScore& score = *copy().score();
    EXPECT_EQ(score.charsTotal, static_cast<int>(chars.size()));
    EXPECT_EQ(score.charsRight, score.charsTotal - 1);
    EXPECT_EQ(score.chars.front().result.verdict, CharVerdict::wrong);
    EXPECT_FALSE(std::isnan(score.medianResponseMs));
    EXPECT_NEAR(score.medianResponseMs, 300.0, 20.0);  // to the frame

    const std::size_t sent = chars.size();  // the mode goes with the program
    harness->stop();
    const std::vector<std::string> session = queryRow(
        "SELECT mode, material, lesson, effective_cpm, chars_total, chars_right, typed_text FROM sessions "
        "ORDER BY id DESC LIMIT 1");
    ASSERT_EQ(session.size(), 7u);
    EXPECT_EQ(session[0], "4");
    EXPECT_EQ(session[1], "koch");
    EXPECT_EQ(session[2], "1");
    EXPECT_EQ(session[3], "50");
    EXPECT_EQ(session[4], std::to_string(sent));
    EXPECT_EQ(session[5], std::to_string(sent - 1));
    EXPECT_EQ(session[6], typed);
    const std::vector<std::string> timed =
        queryRow("SELECT count(response_ms), count(*) FROM char_results WHERE session_id = "
                 "(SELECT max(id) FROM sessions)");
    ASSERT_EQ(timed.size(), 2u);
    // The right characters typed while the text played are timed; the wrong first one is not.
    EXPECT_EQ(timed[0], std::to_string(sent / 2 - 1));
    EXPECT_EQ(timed[1], std::to_string(sent));
}

// The last character can only be typed after its sound ends: typed within a word gap of the
// end it is timed like the rest.
TEST_F(CopyPractice, TheLastCharacterTypedJustAfterTheEndIsTimed) {
    start("material = koch\nlesson = 1\neffective_cpm = 100\n", "1\n1.0\n0\n440\n100\n1.0\n0\n0\n0\n0\n0\n");
    tapKey(kit::key::enter);
    const std::string typed = sentAsTyped();
    const auto& chars = copy().schedule().characters;
    std::size_t at = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        runUntil(chars[i].endMs + 200.0);
        while (at < typed.size() && typed[at] == ' ') headless::typeText(" "), ++at;
        headless::typeText(std::string(1, typed[at++]));
    }
    ASSERT_TRUE(playToEnd());
    tapKey(kit::key::enter);
    ASSERT_EQ(copy().phase(), CopyMode::Phase::judged);
    const CopyScore& score = *copy().score();
    ASSERT_EQ(score.charsRight, score.charsTotal);
    EXPECT_NEAR(score.chars.back().responseMs, 200.0, 20.0);
}

TEST_F(CopyPractice, EscapeStopsTheSoundAndJudgesWhatWasSent) {
    start();
    tapKey(kit::key::enter);
    const auto& chars = copy().schedule().characters;
    ASSERT_GT(chars.size(), 10u);
    runUntil(chars[5].startMs + 10.0);
    const int cancelledBefore = voice().timesCancelled;
    tapKey(kit::key::escape);
    EXPECT_GT(voice().timesCancelled, cancelledBefore);
    ASSERT_EQ(copy().phase(), CopyMode::Phase::judged);
    // Six characters had begun to sound; nothing was typed, so all six are missed.
    EXPECT_EQ(copy().score()->charsTotal, 6);
    EXPECT_EQ(copy().score()->charsRight, 0);
    // A second Escape closes the result.
    tapKey(kit::key::escape);
    EXPECT_EQ(copy().phase(), CopyMode::Phase::idle);
}

TEST_F(CopyPractice, PrintingKeysTypeAndDoNotKey) {
    start();
    EXPECT_TRUE(headless::textAccepted());
    tapKey(kit::key::enter);
    headless::pressKey(kit::key::z);
    headless::typeText("z");
    harness->frames(1);
    EXPECT_FALSE(app().tone().userGateOpen());
    headless::releaseKey(kit::key::z);
    harness->frames(1);
    EXPECT_EQ(copy().answer().text(), "Z");
    // Backspace takes it back.
    tapKey(kit::key::backspace);
    EXPECT_EQ(copy().answer().text(), "");
    // Speed and the copy choices are locked while the text sounds.
    const int cpm = app().settings().speedCpm;
    app().apply({ActionKind::speedStep, 1});
    app().apply({ActionKind::lessonStep, 1});
    EXPECT_EQ(app().settings().speedCpm, cpm);
    EXPECT_EQ(app().copyChoice().lesson, 1);
    // Elsewhere an input method may not take keys for text: the straight key's presses are whole.
    app().setMode(Mode::oscillator);
    EXPECT_FALSE(headless::textAccepted());
}

TEST_F(CopyPractice, APassedLessonLeadsOnToTheNextAndIsKept) {
    start("material = koch\nlesson = 3\neffective_cpm = 100\n", "1\n1.0\n0\n440\n100\n1.0\n0\n0\n0\n0\n0\n");
    tapKey(kit::key::enter);
    headless::typeText(sentAsTyped());
    ASSERT_TRUE(playToEnd());
    tapKey(kit::key::enter);
    ASSERT_EQ(copy().phase(), CopyMode::Phase::judged);
    EXPECT_EQ(copy().score()->charsRight, copy().score()->charsTotal);
    EXPECT_TRUE(copy().offersNextLesson());
    tapKey(kit::key::enter);  // takes lesson 4, and its text starts
    EXPECT_TRUE(copy().playing());
    EXPECT_EQ(copy().kochLesson(), 4);
    // Kept at once, before the program ends.
    EXPECT_NE(readPreferences().find("lesson = 4"), std::string::npos) << readPreferences();
}

TEST_F(CopyPractice, AFailedLessonIsNotOffered) {
    start("material = koch\nlesson = 3\neffective_cpm = 100\n", "1\n1.0\n0\n440\n100\n1.0\n0\n0\n0\n0\n0\n");
    tapKey(kit::key::enter);
    ASSERT_TRUE(playToEnd());
    tapKey(kit::key::enter);
    EXPECT_FALSE(copy().offersNextLesson());
    tapKey(kit::key::enter);
    EXPECT_EQ(copy().kochLesson(), 3);
}

TEST_F(CopyPractice, AFileThatCannotBeReadLeavesTheMaterialAndSaysWhy) {
    start("material = abbreviations\ntext_file = no-such-file.txt\n");
    app().apply({ActionKind::materialStep, 1});
    EXPECT_EQ(app().copyChoice().material, Material::abbreviations);
    EXPECT_NE(app().copyHeading().message.find("no-such-file.txt"), std::string::npos)
        << app().copyHeading().message;
    // A readable one is taken, and sent line by line in order.
    start("material = abbreviations\ntext_file = mine.txt\n");
    std::ofstream("mine.txt") << "cq de ja1abc\nこんにちは\n";
    app().apply({ActionKind::materialStep, 1});
    EXPECT_EQ(app().copyChoice().material, Material::file);
    EXPECT_TRUE(app().copyHeading().message.empty());
    tapKey(kit::key::enter);
    EXPECT_EQ(sentAsTyped().substr(0, 12), "CQ DE JA1ABC");
}

TEST_F(CopyPractice, AClickOnAJudgedCharacterSoundsItAgain) {
    start();
    tapKey(kit::key::enter);
    runUntil(copy().schedule().characters[2].endMs + 10.0);
    tapKey(kit::key::escape);
    ASSERT_EQ(copy().phase(), CopyMode::Phase::judged);
    const std::vector<ResultCell> cells = layOutResult(*copy().score(), copy(), 0);
    ASSERT_FALSE(cells.empty());
    const std::size_t before = voice().spans.size();
    harness->click(cells[1].x + cells[1].width / 2, cells[1].y + 10);
    const std::size_t sent = static_cast<std::size_t>(copy().score()->chars[cells[1].index].sentIndex);
    const int charIndex = copy().schedule().characters[sent].charIndex;
    // One span a mark of the character clicked.
    const std::string_view code = characterCode(charIndex);
    EXPECT_EQ(voice().spans.size() - before, code.size());
}

// Kana are typed in romaji and judged as Morse sends them.
TEST_F(CopyPractice, RomajiAnswerAKanaText) {
    start("material = koch\nlesson = 6\neffective_cpm = 100\n", "1\n1.0\n0\n440\n100\n1.0\n1\n0\n0\n0\n0\n");
    const std::map<std::string, std::string> romaji{{"ン", "nn"}, {"タ", "ta"}, {"ウ", "u"},
                                                    {"ト", "to"}, {"ル", "ru"}, {"シ", "shi"},
                                                    {"゛", "@"}};
    tapKey(kit::key::enter);
    ASSERT_EQ(copy().text().alphabet, Alphabet::kana);
    std::string typed;
    for (const DrillItem& item : copy().text().items) {
        for (int c : item) typed += romaji.at(characterLabel(c));
        typed += ' ';
    }
    headless::typeText(typed);
    ASSERT_TRUE(playToEnd());
    tapKey(kit::key::enter);
    ASSERT_EQ(copy().phase(), CopyMode::Phase::judged);
    EXPECT_EQ(copy().score()->charsRight, copy().score()->charsTotal);
}

}  // namespace
