// F1's page through whole frames: F1 opens and closes it, Escape closes it without stopping
// a text, the straight key keys under it and leaves it open; it lists the straight key and
// every key of everywhere and of the mode, from the keymap, within the practice area. And
// the board's note naming the straight key.
#include "app/HelpPage.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/Text.h"
#include "input/Keymap.h"
#include "tests/unit/Harness.h"

namespace {

constexpr Mode modes[] = {Mode::oscillator, Mode::note, Mode::tape, Mode::randomSend};

std::vector<headless::DrawOp> textsOf(const std::vector<headless::DrawOp>& log) {
    std::vector<headless::DrawOp> texts;
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text) texts.push_back(op);
    return texts;
}

// This frame's texts drawn over a page's paper, which covers the practice area; none without one.
std::vector<headless::DrawOp> pageTexts(AppHarness& h) {
    const std::vector<headless::DrawOp>& log = h.drawnFrame();
    const auto paper = std::ranges::find_if(log.rbegin(), log.rend(), [](const headless::DrawOp& op) {
        return op.op == headless::Op::box && op.x1 == 0 && op.y1 == 0 && op.x2 == 600 && op.y2 == 600;
    });
    return paper == log.rend() ? std::vector<headless::DrawOp>{} : textsOf({paper.base(), log.end()});
}

bool drew(const std::vector<headless::DrawOp>& texts, const std::string& text) {
    return std::ranges::any_of(texts, [&](const headless::DrawOp& op) { return op.text == text; });
}

TEST(HelpPage, F1OpensAndClosesItEscapeTooAndTheStraightKeyKeysUnderIt) {
    AppHarness h;
    h.app().setMode(Mode::randomSend);
    h.app().apply({ActionKind::playPause});
    ASSERT_TRUE(h.app().sendRunning());
    for (int closer : {kit::key::f1, kit::key::escape}) {
        h.tap(kit::key::f1);
        ASSERT_TRUE(h.app().helpShown());
        headless::pressKey(kit::key::z);
        h.frames(3);
        EXPECT_TRUE(h.app().tone().userGateOpen()) << "the straight key keys under the page";
        headless::releaseKey(kit::key::z);
        h.frames(1);
        EXPECT_TRUE(h.app().helpShown()) << "the straight key closed the page";
        h.tap(closer);
        EXPECT_FALSE(h.app().helpShown()) << "key " << closer;
        // Escape is also the stop key: closing the page must not end the text under it.
        EXPECT_TRUE(h.app().sendRunning()) << "key " << closer;
    }
    // One page at a time: F3 over the help page shows the progress, F1 over that the keys.
    h.tap(kit::key::f1);
    h.tap(kit::key::f3);
    EXPECT_TRUE(h.app().progressShown());
    EXPECT_FALSE(h.app().helpShown());
    h.tap(kit::key::f1);
    EXPECT_TRUE(h.app().helpShown());
    EXPECT_FALSE(h.app().progressShown());
    EXPECT_TRUE(drew(textsOf(h.drawnFrame()), "キー操作"));
}

TEST(HelpPage, ListsTheStraightKeyAndTheKeysOfEverywhereAndOfTheModeInsideThePracticeArea) {
    AppHarness h(nullptr, 1, "[keying]\nkeys = Left Ctrl, Mouse Left\n");
    h.tap(kit::key::f1);
    for (Mode mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        h.app().setMode(mode);
        ASSERT_TRUE(h.app().helpShown());
        const std::vector<headless::DrawOp> texts = pageTexts(h);
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(drew(texts, "Left Ctrl, マウス左ボタン"));
        EXPECT_TRUE(drew(texts, "F1 または Escで閉じる"));
        std::set<std::string> listed;
        for (KeyContext context : {KeyContext::everywhere, modeContext(mode)})
            for (const Binding& b : bindingsOf(context)) listed.insert(text::tr(b.what));
        for (const std::string& what : listed) EXPECT_TRUE(drew(texts, what)) << what;
        for (Mode other : modes)
            for (const Binding& b : bindingsOf(modeContext(other))) {
                if (listed.contains(text::tr(b.what))) continue;
                EXPECT_FALSE(drew(texts, text::tr(b.what))) << b.what;
            }
        // Every text of the page inside it, clear of the hint at its foot.
        for (const headless::DrawOp& op : texts) {
            if (op.x1 >= practiceAreaWidth || op.text == "F1 または Escで閉じる") continue;
            EXPECT_GE(op.x1, 0) << op.text;
            EXPECT_LE(op.x1 + kit::measureTextWidth(op.text), practiceAreaWidth) << op.text;
            EXPECT_LE(op.y1 + 24, 574) << op.text;
        }
    }
}

TEST(HelpPage, InEnglish) {
    text::activate(text::Language::english, VELKARO_TEST_CATALOGUES);
    {
        AppHarness h;
        h.app().setMode(Mode::tape);
        h.tap(kit::key::f1);
        const std::vector<headless::DrawOp> texts = pageTexts(h);
        ASSERT_FALSE(texts.empty());
        for (const char* shown :
             {"Keys", "Straight key", "Z", "Hold it and the tone sounds", "Everywhere", "Show the keys",
              "Keypad + / -", "Tape", "Space", "Clear the tape", "Page Up / Down", "F1 or Esc closes"})
            EXPECT_TRUE(drew(texts, shown)) << shown;
    }
    text::activate(text::Language::japanese, VELKARO_TEST_CATALOGUES);
}

TEST(HelpPage, KeysThatDoTheSameShareARow) {
    const struct {
        std::vector<std::string> labels;
        const char* joined;
    } cases[] = {
        {{"F3"}, "F3"},
        {{"Page Up", "Page Down"}, "Page Up / Down"},
        {{"Keypad +", "Keypad -"}, "Keypad + / -"},
        {{"テンキー +", "テンキー -"}, "テンキー + / -"},
        {{"←", "→"}, "← / →"},  // the same first bytes, but no word in common
        {{"Esc", "a click on the board"}, "Esc / a click on the board"},
        {{"Page Up", "Page"}, "Page Up / Page"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(joinedLabels(c.labels), c.joined);

    const std::vector<HelpSection> sections = helpSections(Mode::tape);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].heading, "どこでも");
    EXPECT_EQ(sections[1].heading, "テープ");
    ASSERT_EQ(sections[1].rows.size(), 3u);
    EXPECT_EQ(sections[1].rows[0].keys, "スペース");
    EXPECT_EQ(sections[1].rows[0].what, "テープを消す");
    EXPECT_EQ(sections[1].rows[1].keys, "Page Up / Down");
    EXPECT_EQ(sections[1].rows[2].keys, "Home");
}

// Where the user types what they hear, the page lists no key that types: the speed's
// Keypad + and - and the mute's M are gone from everywhere's keys, which keep the rest.
TEST(HelpPage, InCopyNoKeyThatTypesIsListed) {
    const std::vector<HelpSection> tape = helpSections(Mode::tape);
    const std::vector<HelpSection> copy = helpSections(Mode::copy);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].heading, "聞き取り");
    std::vector<std::string> kept, copyKeys;
    for (const HelpRow& row : tape[0].rows)
        if (row.keys != "テンキー + / −" && row.keys != "M") kept.push_back(row.keys);
    for (const HelpRow& row : copy[0].rows) copyKeys.push_back(row.keys);
    ASSERT_EQ(kept.size() + 2, tape[0].rows.size()) << "the keys that type are listed elsewhere";
    EXPECT_EQ(copyKeys, kept);
    ASSERT_EQ(copy[1].rows.size(), 3u);
    EXPECT_EQ(copy[1].rows[0].keys, "Enter / テンキー Enter");
    EXPECT_EQ(copy[1].rows[2].keys, "Backspace");
}

// ---- the board's note ----------------------------------------------------------------

const headless::DrawOp* textStartingWith(const std::vector<headless::DrawOp>& log, const std::string& start) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text && op.text.rfind(start, 0) == 0) return &op;
    return nullptr;
}

TEST(KeyNote, TheBoardNamesTheStraightKeyAndTheHelpKeyInEveryMode) {
    AppHarness h;
    for (Mode mode : modes) {
        h.app().setMode(mode);
        const std::vector<headless::DrawOp>& log = h.drawnFrame();
        for (const char* note : {"電鍵：Z", "F1：キー操作の一覧"}) {
            const headless::DrawOp* op = textStartingWith(log, note);
            ASSERT_NE(op, nullptr) << note;
            EXPECT_EQ(op->text, note);
            // On the board, below random send's buttons and above its play-time row.
            EXPECT_GE(op->x1, practiceAreaWidth);
            EXPECT_GT(op->y1, 205);
            EXPECT_LT(op->y1 + 15, 258);
        }
    }
    h.tap(kit::key::f2);
    h.tap(kit::key::rctrl);
    EXPECT_NE(textStartingWith(h.drawnFrame(), "電鍵：Right Ctrl"), nullptr);
}

TEST(KeyNote, AKeyTooLongForTheBoardIsCut) {
    AppHarness h(nullptr, 1, "[keying]\nkeys = Left Ctrl, Right Ctrl, Mouse Left, Mouse Middle\n");
    const headless::DrawOp* op = textStartingWith(h.drawnFrame(), "電鍵：Left Ctrl");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->text.substr(op->text.size() - 3), "…");
    // In the small font, on the board.
    EXPECT_LE(kit::measureTextWidth(op->text) * 15 / 24, 200);
    EXPECT_GE(op->x1, practiceAreaWidth);
}

}  // namespace

// ---- the hint on an empty practice area ----

namespace {

const std::string startHint = "Z を押し続けると打鍵できます";

const headless::DrawOp* hintIn(const std::vector<headless::DrawOp>& log) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text && op.text.ends_with("を押し続けると打鍵できます")) return &op;
    return nullptr;
}

}  // namespace

// Where the user keys freely, the empty area says how to begin; the first press takes the hint
// away and clearing the page or tape brings it back.
TEST(StartHint, ShownUntilTheKeyGoesDownAndAgainAfterAClear) {
    AppHarness h;
    for (Mode mode : {Mode::oscillator, Mode::note, Mode::tape}) {
        SCOPED_TRACE(static_cast<int>(mode));
        h.app().setMode(mode);
        const headless::DrawOp* op = hintIn(h.drawnFrame());
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->text, startHint);
        const int width = kit::measureTextWidth(op->text);
        EXPECT_EQ(op->x1, (practiceAreaWidth - width) / 2) << "centred on the practice area";
        EXPECT_GT(op->y1, 70);
        EXPECT_LT(op->y1 + 24, 299) << "above the tape";

        h.tap(kit::key::z);
        EXPECT_EQ(hintIn(h.drawnFrame()), nullptr) << "keyed";
        h.frames(200);
        EXPECT_EQ(hintIn(h.drawnFrame()), nullptr) << "the key resting again";
        h.tap(kit::key::space);
        EXPECT_NE(hintIn(h.drawnFrame()), nullptr) << "cleared";
        h.tap(kit::key::z);
    }
    h.app().setMode(Mode::oscillator);
    EXPECT_NE(hintIn(h.drawnFrame()), nullptr) << "a mode entered anew starts empty";
}

TEST(StartHint, NotWhereAModeOrAPageHasItsOwnWords) {
    AppHarness h;
    for (Mode mode : {Mode::randomSend, Mode::copy, Mode::echo}) {
        h.app().setMode(mode);
        EXPECT_EQ(hintIn(h.drawnFrame()), nullptr) << static_cast<int>(mode);
    }
    h.app().setMode(Mode::tape);
    for (int page : {kit::key::f1, kit::key::f3}) {
        h.tap(page);
        EXPECT_EQ(hintIn(h.drawnFrame()), nullptr) << page;
        h.tap(kit::key::escape);
    }
    EXPECT_NE(hintIn(h.drawnFrame()), nullptr);
}

// Named as the board names the key; a mouse button keying over the area takes it away too.
TEST(StartHint, NamesEveryStraightKeyAndAnyOfThemTakesItAway) {
    AppHarness h(nullptr, 1, "[keying]\nkeys = Left Ctrl, Mouse Left\n");
    const headless::DrawOp* op = hintIn(h.drawnFrame());
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->text.starts_with("Left Ctrl, ")) << op->text;
    EXPECT_NE(op->text.find("左"), std::string::npos) << op->text;
    h.click(300, 400);
    EXPECT_EQ(hintIn(h.drawnFrame()), nullptr);
}

TEST(StartHint, InEnglish) {
    text::activate(text::Language::english, VELKARO_TEST_CATALOGUES);
    {
        AppHarness h;
        const headless::DrawOp* op = hintIn(h.drawnFrame());
        EXPECT_EQ(op, nullptr) << "the Japanese words are gone";
        bool english = false;
        for (const headless::DrawOp& o : h.drawnFrame()) english = english || o.text == "Hold Z to key";
        EXPECT_TRUE(english);
    }
    text::activate(text::Language::japanese, VELKARO_TEST_CATALOGUES);
}
