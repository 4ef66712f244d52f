// The keying read back in the running program: what each mode shows of it and where, F6,
// and the sessions kept in config/history.db.
#include <optional>
#include <string>
#include <vector>

#include "core/History.h"
#include "tests/unit/Harness.h"

namespace {

constexpr int dotFrames = 6;  // 100 ms at 60 characters a minute

// Keys a code ('.' and '-') on Z, in whole frames, then waits long enough for a word gap.
void keyCode(AppHarness& h, const std::string& code) {
    for (char c : code) {
        headless::pressKey(kit::key::z);
        h.frames(c == '-' ? 3 * dotFrames : dotFrames);
        headless::releaseKey(kit::key::z);
        h.frames(dotFrames);
    }
    h.frames(12 * dotFrames);
}

std::vector<headless::DrawOp> textsIn(const std::vector<headless::DrawOp>& log, const std::string& text) {
    std::vector<headless::DrawOp> found;
    for (const auto& op : log)
        if ((op.op == headless::Op::text || op.op == headless::Op::formattedText) && op.text == text)
            found.push_back(op);
    return found;
}

std::string decodedText(const App& app) {
    std::string text;
    for (const DecodedItem& item : app.decoderView().items()) text += item.text;
    return text;
}

class KeyingReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.started()); }
    AppHarness h;
};

TEST_F(KeyingReadTest, OscillatorFillsThePageWithWhatWasKeyed) {
    keyCode(h, ".-");
    keyCode(h, "-.");
    EXPECT_EQ(decodedText(h.app()), "Ａ Ｎ ");
    const auto drawn = h.drawnFrame();
    const auto a = textsIn(drawn, "Ａ");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_LT(a[0].x1, 600) << "left of the board";
    const auto n = textsIn(drawn, "Ｎ");
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].y1, a[0].y1) << "one line";
    EXPECT_GT(n[0].x1, a[0].x1);
    // Space clears the page.
    headless::pressKey(kit::key::space);
    h.frames(1);
    headless::releaseKey(kit::key::space);
    EXPECT_TRUE(textsIn(h.drawnFrame(), "Ａ").empty());
}

// The page wraps word by word: every line starts a word, the lines stay inside the practice
// area, and the newest line is the lowest.
TEST(DecoderPage, WrapsWholeWordsNewestLineAtTheFoot) {
    AppHarness h;
    const std::string words[] = {"ＣＱ", "ＤＥ", "ＶＥＬＫＡＲＯ", "ＰＳＥ", "ＱＳＬ", "ＴＥＳＴ"};
    std::vector<DecodedItem> items;
    std::vector<bool> startsWord;  // per character sent
    for (int n = 0; n < 40; ++n) {
        const std::string& word = words[n % 6];
        for (std::size_t at = 0; at < word.size(); at += 3) {  // one full-width letter: 3 bytes
            items.push_back(DecodedItem{word.substr(at, 3), false, false, 0, 0});
            startsWord.push_back(at == 0);
        }
        items.push_back(DecodedItem{" ", false, true, 0, 0});
    }
    DecoderView view;
    view.add(items);
    headless::clearDrawLog();
    view.drawPage();
    std::vector<headless::DrawOp> drawn;
    for (const auto& op : headless::drawLog())
        if (op.op == headless::Op::formattedText) drawn.push_back(op);
    ASSERT_FALSE(drawn.empty());
    const std::size_t firstDrawn = startsWord.size() - drawn.size();  // the last characters are drawn
    int lines = 1;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_LE(drawn[i].x1 + headless::charWidth, 600) << "inside the practice area";
        if (i > 0 && drawn[i].y1 != drawn[i - 1].y1) {
            ++lines;
            EXPECT_GT(drawn[i].y1, drawn[i - 1].y1) << "newer lines lower";
            EXPECT_TRUE(startsWord[firstDrawn + i]) << "line " << lines << " starts inside a word";
        }
    }
    EXPECT_GT(lines, 3);
    EXPECT_LE(drawn.back().y1, 560);
    EXPECT_EQ(drawn.back().text, "Ｅ");  // the last word sent is ＰＳＥ
}

TEST_F(KeyingReadTest, ACodeTheAlphabetLacksShowsAsItsElementsInItsOwnColour) {
    keyCode(h, "..--.");  // ゜ in kana, nothing in Latin
    const auto shown = textsIn(h.drawnFrame(), "[..--.]");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].colour, DecoderView::unknownColour);
}

TEST_F(KeyingReadTest, TapeCharacterStandsUnderItsMarksAndTravelsWithThem) {
    h.app().setMode(Mode::tape);
    keyCode(h, "-.");
    const auto& marks = h.app().modeAs<TapeMode>()->marks();
    ASSERT_EQ(marks.size(), 2u);
    const double middle = (marks[1].start + marks[0].end) / 2.0;
    const auto label = textsIn(h.drawnFrame(), "Ｎ");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_GT(label[0].y1, 300) << "below the tape";
    EXPECT_NEAR(label[0].x1 + headless::charWidth / 2.0, middle, 2.0);
    // Keying again runs the tape on: the label moves with its marks.
    headless::pressKey(kit::key::z);
    h.frames(10);
    headless::releaseKey(kit::key::z);
    const auto moved = textsIn(h.drawnFrame(), "Ｎ");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_LT(moved[0].x1, label[0].x1);
}

TEST_F(KeyingReadTest, RandomSendShowsTheKeyedCharacterBesideItsMarks) {
    h.app().setMode(Mode::randomSend);
    h.app().apply({ActionKind::playPause, 0});
    keyCode(h, "..");
    const auto label = textsIn(h.drawnFrame(), "Ｉ");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_GT(label[0].x1, 307) << "right of the tape's column";
    // Keyed marks run down from the reading line: start is a mark's lower edge, end its upper.
    const auto& keyed = h.app().modeAs<RandomSendMode>()->keyedMarks();
    ASSERT_EQ(keyed.size(), 2u);
    const int centre = label[0].y1 + 15;
    EXPECT_GE(centre, static_cast<int>(keyed[0].end) - 1);
    EXPECT_LE(centre, static_cast<int>(keyed[1].start) + 1);
}

TEST_F(KeyingReadTest, F6HidesAndShowsEverythingTheDecoderDrawsAndIsKept) {
    keyCode(h, ".");
    ASSERT_FALSE(textsIn(h.drawnFrame(), "Ｅ").empty());
    headless::pressKey(kit::key::f6);
    h.frames(1);
    headless::releaseKey(kit::key::f6);
    const auto hidden = h.drawnFrame();
    EXPECT_TRUE(textsIn(hidden, "Ｅ").empty());
    for (const auto& op : hidden)
        EXPECT_EQ(op.text.find("WPM"), std::string::npos) << "the readout is hidden too";
    EXPECT_NE(h.folder.readPreferences().find("shown = false"), std::string::npos) << "saved at once";
    h.stop();

    FrameLoop again;
    ASSERT_TRUE(again.startUp(h.folder.path(), 1));
    EXPECT_FALSE(again.app().preferences().decoderShown);
    again.shutDown();
}

TEST_F(KeyingReadTest, ReadoutFollowsTheKeyingSpeed) {
    // Keyed at 100 ms dots from a set speed of 60: the readout says 60 字/分 and 12 WPM.
    keyCode(h, "...");
    bool found = false;
    for (const auto& op : h.drawnFrame())
        found = found || (op.text.find("60 字/分") != std::string::npos && op.text.find("12 WPM") != std::string::npos);
    EXPECT_TRUE(found);
}

// ---- the history ----------------------------------------------------------------------

std::vector<SessionRecord> sessionsIn(const TempFolder& folder) {
    HistoryStore store((folder.path() / "config" / "history.db").string());
    return store.recentSessions(100);
}

TEST_F(KeyingReadTest, ASessionEndsWithItsModeAndIsKeptWithWhatWasRead) {
    keyCode(h, "..");
    keyCode(h, "-");
    h.app().setMode(Mode::tape);
    h.frames(1);
    const TempFolder& folder = h.folder;
    h.stop();  // the store holds its lock while the program runs
    const std::vector<SessionRecord> sessions = sessionsIn(folder);
    ASSERT_EQ(sessions.size(), 1u);
    const SessionRecord& s = sessions[0];
    EXPECT_EQ(s.mode, Mode::oscillator);
    EXPECT_EQ(s.alphabet, Alphabet::latin);
    EXPECT_EQ(s.speedCpm, 60);
    EXPECT_EQ(s.decodedText, "I T");  // kept plain: the screen shows "Ｉ Ｔ"
    EXPECT_EQ(s.marks, 3);
    EXPECT_NEAR(s.trackedCpm, 60.0, 3.0);
    HistoryStore store((folder.path() / "config" / "history.db").string());
    const std::vector<SessionEvent> events = store.sessionEvents(s.id);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], (SessionEvent{0, true}));
    EXPECT_NEAR(events[1].tMs, 100, 1);
}

TEST_F(KeyingReadTest, TheSessionInProgressIsKeptWhenTheProgramCloses) {
    keyCode(h, ".-");
    const TempFolder& folder = h.folder;
    h.stop();
    const std::vector<SessionRecord> sessions = sessionsIn(folder);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].decodedText, "A");
}

// SK has no character of its own: it is read, drawn and kept as the one item "<SK>".
TEST_F(KeyingReadTest, SKIsReadDrawnAndKeptAsOneItem) {
    keyCode(h, "...-.-");
    keyCode(h, "-...-");  // = in Latin (メ in kana)
    EXPECT_EQ(decodedText(h.app()), "<SK> ＝ ");
    const auto shown = textsIn(h.drawnFrame(), "<SK>");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].colour, black);
    const TempFolder& folder = h.folder;
    h.stop();
    const std::vector<SessionRecord> sessions = sessionsIn(folder);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].decodedText.starts_with("<SK> ")) << sessions[0].decodedText;
}

// In random send a session is one text: from play until it is stopped or runs out, paused
// or not, kept even with nothing keyed.
TEST_F(KeyingReadTest, EachRandomSendTextIsOneSession) {
    h.app().setMode(Mode::randomSend);
    h.app().apply({ActionKind::playPause, 0});  // play: a new text
    h.frames(30);
    h.app().apply({ActionKind::playPause, 0});  // pause
    h.frames(30);
    h.app().apply({ActionKind::playPause, 0});  // resume: the same text
    keyCode(h, "-");
    h.app().apply({ActionKind::stop, 0});
    h.frames(1);
    h.app().apply({ActionKind::playPause, 0});  // another text, left alone
    h.frames(30);
    h.app().apply({ActionKind::stop, 0});
    h.frames(1);
    const TempFolder& folder = h.folder;
    h.stop();
    const std::vector<SessionRecord> sessions = sessionsIn(folder);  // newest first
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1].mode, Mode::randomSend);
    EXPECT_EQ(sessions[1].decodedText, "T");
    EXPECT_EQ(sessions[1].marks, 1);
    EXPECT_EQ(sessions[0].decodedText, "");
    EXPECT_EQ(sessions[0].marks, 0);
}

// A text played to its end is one session; scrolling back over it afterwards starts none,
// and a restart from its start is a new try, a new session.
TEST_F(KeyingReadTest, ScrollingAfterTheEndStartsNoSessionARestartDoes) {
    h.app().setMode(Mode::randomSend);
    h.app().apply({ActionKind::playPause, 0});
    const RandomSendMode* send = h.app().modeAs<RandomSendMode>();
    for (int i = 0; i < 20000 && send->openTry() != 0; ++i) h.frames(1);
    ASSERT_EQ(send->openTry(), 0) << "the try never ran out";
    ASSERT_TRUE(send->hasText());
    headless::turnWheel(5);
    h.frames(2);
    headless::turnWheel(-5);
    h.frames(2);
    h.app().apply({ActionKind::restart, 0});
    h.frames(2);
    h.app().apply({ActionKind::stop, 0});
    h.frames(1);
    const TempFolder& folder = h.folder;
    h.stop();
    const std::vector<SessionRecord> sessions = sessionsIn(folder);
    ASSERT_EQ(sessions.size(), 2u) << "the text to its end, then the restarted try";
    for (const SessionRecord& s : sessions) EXPECT_EQ(s.mode, Mode::randomSend);
}

// Leaving a mode tells its last character, but the new mode's page starts clean.
TEST_F(KeyingReadTest, TheNewModesPageStartsCleanOfTheOldModesLastCharacter) {
    headless::pressKey(kit::key::z);
    h.frames(dotFrames);
    headless::releaseKey(kit::key::z);
    h.frames(1);
    h.app().setMode(Mode::note);
    h.frames(2);
    EXPECT_TRUE(h.app().decoderView().items().empty());
}

// The frames keep their full rate while anything moves on the clock, and may rest after.
TEST_F(KeyingReadTest, FramesKeepTheirRateWhileSomethingMoves) {
    headless::advanceClock(5000);
    h.frames(1);
    EXPECT_FALSE(headless::frameRateKept()) << "idle";
    headless::pressKey(kit::key::z);
    h.frames(1);
    EXPECT_TRUE(headless::frameRateKept()) << "keying";
    headless::releaseKey(kit::key::z);
    h.frames(30);
    EXPECT_TRUE(headless::frameRateKept()) << "the decoder still waits for the gap";
    h.frames(120);
    EXPECT_FALSE(headless::frameRateKept());
    h.app().setMode(Mode::randomSend);
    h.app().apply({ActionKind::playPause, 0});
    h.frames(1);
    EXPECT_TRUE(headless::frameRateKept()) << "a running text";
}

TEST(KeyingReadHistory, ADamagedHistoryLeavesTheProgramRunningAndTheFileAsItWas) {
    TempFolder folder;
    const std::string junk = "this is not a database, but someone's notes\n";
    std::ofstream(folder.path() / "config" / "history.db", std::ios::binary) << junk;
    {
        headless::reset();
        testing::internal::CaptureStderr();
        FrameLoop loop;
        ASSERT_TRUE(loop.startUp(folder.path(), 1));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("history"), std::string::npos) << err;
        EXPECT_FALSE(loop.app().practiceLog().history().on());
        headless::pressKey(kit::key::z);
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(loop.runFrame());
        headless::releaseKey(kit::key::z);
        for (int i = 0; i < 60; ++i) ASSERT_TRUE(loop.runFrame());
        loop.shutDown();
    }
    std::ifstream in(folder.path() / "config" / "history.db", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
}

}  // namespace
