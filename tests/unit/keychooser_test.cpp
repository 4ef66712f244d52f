// F2's prompt through whole frames: a key, or a mouse button over the practice area, chosen
// becomes the only straight key and is saved; Escape or a click on the board cancels; keys
// with a job are refused with their reason, the prompt staying open; nothing else reacts
// while it is open.
#include <ostream>
#include <string>

#include "core/SettingsFile.h"
#include "core/Text.h"
#include "input/Keymap.h"
#include "tests/unit/Harness.h"

namespace {

// The defaults, as the program writes them.
constexpr const char* settingsFile = "10\n10.000000\n0\n110\n5\n1.000000\n1\n0\n0\n1\n1\n";

// Scans one frame's draw log for a plain or formatted text op whose string equals `text` exactly.
// Text inside a longer string does not count, and an empty log gives false.
bool drewText(const std::vector<headless::DrawOp>& log, const std::string& text) {
    for (const headless::DrawOp& op : log)
        if ((op.op == headless::Op::formattedText || op.op == headless::Op::text) && op.text == text)
            return true;
    return false;
}

// Each test gets a fresh harness built from the default settings text. The fixture switches to
// tape mode, because `keys()` judges keying by the tape's mark count.
class KeyChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.started());
        h.app().setMode(Mode::tape);
    }
    // Releases every key, so a key left down in the headless input cannot carry into the next
    // test.
    void TearDown() override { headless::releaseAllKeys(); }

    void openPrompt() {
        h.tap(kit::key::f2);
        ASSERT_TRUE(h.app().choosingKey());
    }
    // Reads the headless sound state behind the side tone's current voice handle.
    const headless::SoundState& toneOf() { return headless::sound(h.app().tone().voice().handle); }
    // Both must hold: the tone wants to sound and its sound is playing. Either one alone does not
    // count as sounding.
    bool sounding() { return h.app().tone().wanted() && toneOf().playing; }
    // A key held for a frame: whether it sounded, and whether a mark was left.
    bool keys(int code) {
        // Holds `code` for one frame, then releases it for one frame. It returns true only if the
        // tone sounded while held, fell silent after release, and exactly one mark was added (for
        // example, 3 marks before must become 4).
        const int marks = h.app().tapeMarkCount();
        headless::pressKey(code);
        h.frames(1);
        const bool sounded = sounding();
        headless::releaseKey(code);
        h.frames(1);
        return sounded && !sounding() && h.app().tapeMarkCount() == marks + 1;
    }

    AppHarness h{settingsFile};
};

TEST_F(KeyChooserTest, ChosenKeyIsTheOnlyStraightKeyAndItsOwnPressDoesNotSound) {
    openPrompt();
    // The prompt's translated text must be on the frame drawn right after F2.
    EXPECT_TRUE(drewText(h.drawnFrame(), text::tr(KeyChooser::prompt)));
    headless::pressKey(kit::key::lctrl);
    h.frames(1);
    EXPECT_FALSE(h.app().choosingKey());
    // Left Ctrl stays down for three more frames after it was chosen. Its choosing press must
    // never start the tone.
    h.frames(3);  // still held after the choice
    EXPECT_FALSE(sounding());
    headless::releaseKey(kit::key::lctrl);
    // Once the choice is made, the prompt no longer appears in a drawn frame.
    EXPECT_FALSE(drewText(h.drawnFrame(), text::tr(KeyChooser::prompt)));

    // Left Ctrl now keys and Z no longer does. The saved preference holds the key's display name.
    EXPECT_TRUE(keys(kit::key::lctrl));
    EXPECT_FALSE(keys(kit::key::z));
    EXPECT_EQ(h.app().preferences().keys, std::vector<std::string>{"Left Ctrl"});
}

TEST_F(KeyChooserTest, MouseLeftChosenKeysOverThePracticeArea) {
    openPrompt();
    // (300, 300) lies over the practice area, where a mouse button is taken as the key.
    headless::moveMouse(300, 300);
    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
    EXPECT_FALSE(h.app().choosingKey());
    headless::setMouseButtons(0);
    // The release that follows the choosing click is not heard either. Only the next press sounds.
    h.frames(1);
    EXPECT_FALSE(sounding());

    headless::setMouseButtons(kit::mouseLeft);
    h.frames(1);
    EXPECT_TRUE(sounding());
    headless::setMouseButtons(0);
    h.frames(1);
    EXPECT_FALSE(sounding());
    EXPECT_FALSE(keys(kit::key::z));
    EXPECT_EQ(h.app().preferences().keys, std::vector<std::string>{"Mouse Left"});
}

// `name` labels the case in test names and failure output. `code` is the key pressed.
struct RefusedCase {
    const char* name;
    int code;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public KeyChooserTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, ReasonShownPromptOpenNothingElseReacts) {
    // Settings and mark count are taken before the prompt opens, so that later checks can prove
    // the refused key changed nothing.
    const int code = GetParam().code;
    const Settings before = h.app().settings();
    const int marks = h.app().tapeMarkCount();
    openPrompt();
    headless::pressKey(code);
    const auto& log = h.drawnFrame();
    EXPECT_TRUE(h.app().choosingKey());
    // The refusal is the translated reason of the key's job. This only works if every listed key
    // has a job, because `jobOf` is dereferenced.
    EXPECT_EQ(h.app().keyChooser().refusal(), text::tr(std::string(jobOf(code)->reason).c_str()));
    EXPECT_TRUE(drewText(log, h.app().keyChooser().refusal()));
    EXPECT_TRUE(drewText(log, text::tr(KeyChooser::prompt)));
    // Not even F5's readout.
    for (const headless::DrawOp& op : log) EXPECT_EQ(op.text.rfind("FPS=", 0), std::string::npos);
    headless::releaseKey(code);
    h.frames(30);
    EXPECT_TRUE(h.app().choosingKey());
    // The settings are compared through their formatted text, so any changed value shows up as a
    // differing string.
    EXPECT_EQ(formatSettings(h.app().settings().toValues()), formatSettings(before.toValues()));
    EXPECT_EQ(h.app().mode(), Mode::tape);
    EXPECT_EQ(h.app().tapeMarkCount(), marks);

    // The next usable key is taken; the refused one never keys.
    h.tap(kit::key::rctrl);
    EXPECT_FALSE(h.app().choosingKey());
    EXPECT_TRUE(keys(kit::key::rctrl));
    EXPECT_EQ(h.app().preferences().keys, std::vector<std::string>{"Right Ctrl"});
}

// The lambda names each instance after its case, so every name must be unique and usable in a test
// name.
INSTANTIATE_TEST_SUITE_P(
    Keys, Refused,
    ::testing::Values(RefusedCase{"Space", kit::key::space}, RefusedCase{"B", kit::key::b},
                      RefusedCase{"Left", kit::key::left}, RefusedCase{"Up", kit::key::up},
                      RefusedCase{"PageDown", kit::key::pageDown}, RefusedCase{"Home", kit::key::home},
                      RefusedCase{"F5", kit::key::f5}, RefusedCase{"KeypadPlus", kit::key::keypadPlus},
                      RefusedCase{"F2", kit::key::f2}, RefusedCase{"F1", kit::key::f1}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Whatever table gives a key its job, the prompt refuses it; only its own keys (Escape) do
// what its table says.
TEST_F(KeyChooserTest, EveryKeyWithAJobIsRefused) {
    openPrompt();
    // Keys that the prompt's own table gives a command are skipped, because they act instead of
    // being refused. F2 is among the keys tapped here, while the prompt is already open.
    for (const KeyJob& job : keyJobs()) {
        if (commandOf(KeyContext::keyPrompt, job.code)) continue;
        h.tap(job.code);
        EXPECT_TRUE(h.app().choosingKey()) << kit::keyName(job.code);
        EXPECT_EQ(h.app().keyChooser().refusal(), text::tr(std::string(job.reason).c_str()));
    }
    // After every refusal the key is still the default Z.
    EXPECT_EQ(h.app().preferences().keys, std::vector<std::string>{"Z"});
}

// A click on the board cancels: Mouse Left does not become the only key (leaving Z dead), and
// the click works nothing on the board either.
TEST_F(KeyChooserTest, AClickOnTheBoardCancelsAndWorksNothingThere) {
    // The waveform is recorded once. Both buttons must leave it unchanged, proving the click
    // reached nothing on the board.
    const int waveform = static_cast<int>(h.app().settings().waveform);
    for (int button : {kit::mouseLeft, kit::mouseRight}) {
        // The prompt is reopened for each button, because each click closes it.
        openPrompt();
        headless::moveMouse(780, 436);  // the waveform row's right arrow
        headless::setMouseButtons(button);
        h.frames(1);
        EXPECT_FALSE(h.app().choosingKey()) << button;
        headless::setMouseButtons(0);
        h.frames(2);
        EXPECT_EQ(static_cast<int>(h.app().settings().waveform), waveform) << button;
        // The pointer goes back over the practice area before Z is tried.
        headless::moveMouse(300, 300);
        EXPECT_TRUE(keys(kit::key::z)) << button;
    }
    // Cancelling saves nothing, so no preferences file exists after shut-down.
    h.stop();
    EXPECT_FALSE(h.folder.hasPreferences());
}

TEST_F(KeyChooserTest, ThePromptNamesTheStraightKeyAndHowToCancelEvenWhileRefusing) {
    openPrompt();
    headless::pressKey(kit::key::space);
    const auto& log = h.drawnFrame();
    headless::releaseKey(kit::key::space);
    // Even while a key is being refused, the frame still shows the current key Z and the cancel
    // hint next to the refusal.
    EXPECT_TRUE(drewText(log, "いまの電鍵：Z"));
    EXPECT_TRUE(drewText(log, h.app().keyChooser().refusal()));
    EXPECT_TRUE(drewText(log, "Esc または ボードのクリックで取消"));
}

TEST_F(KeyChooserTest, EscapeCancelsAndLeavesTheKeyAndTheFile) {
    openPrompt();
    h.tap(kit::key::escape);
    EXPECT_FALSE(h.app().choosingKey());
    EXPECT_FALSE(drewText(h.drawnFrame(), text::tr(KeyChooser::prompt)));
    EXPECT_TRUE(keys(kit::key::z));
    h.stop();
    EXPECT_FALSE(h.folder.hasPreferences());
}

TEST_F(KeyChooserTest, AKeyHeldAsThePromptOpensFallsSilentAndItsMarkCloses) {
    // Z is held for two frames so the tone is already sounding when F2 arrives with Z still down.
    headless::pressKey(kit::key::z);
    h.frames(2);
    ASSERT_TRUE(sounding());
    headless::pressKey(kit::key::f2);
    h.frames(1);
    EXPECT_TRUE(h.app().choosingKey());
    EXPECT_FALSE(sounding());
    // Opening the prompt must close the mark Z had begun on the tape.
    EXPECT_FALSE(h.app().modeAs<TapeMode>()->hasOpenMark());
}

TEST_F(KeyChooserTest, TheChoiceSurvivesARestartAndTheSettingsAreUntouched) {
    openPrompt();
    h.tap(kit::key::rctrl);
    // Written at once, before shut-down.
    EXPECT_NE(h.folder.readPreferences().find("keys = Right Ctrl"), std::string::npos);
    h.stop();
    // The settings file stays byte for byte the defaults, because the key lives only in the
    // preferences.
    EXPECT_EQ(h.folder.readSettings(), settingsFile);

    // The headless state is reset and the same loop started again. The choice must be read back:
    // Right Ctrl keys and Z does not.
    headless::reset();
    ASSERT_TRUE(h.loop.startUp("", 1));
    h.app().setMode(Mode::tape);
    EXPECT_TRUE(keys(kit::key::rctrl));
    EXPECT_FALSE(keys(kit::key::z));
    h.loop.shutDown();
    EXPECT_EQ(h.folder.readSettings(), settingsFile);
}

TEST(KeyChooserFile, AUsersOwnLinesSurviveAChoice) {
    const std::string text = "# my key\n[keying]\nkeys = Tab\n\n[decoder]\nadaptive = no\n";
    // The third argument seeds a preferences file that has a comment, a blank line and a second
    // section.
    AppHarness h(settingsFile, 1, text.c_str());
    h.tap(kit::key::f2);
    h.tap(kit::key::ralt);
    h.stop();
    // Only the `keys` value changes. The comment, blank line and the decoder section survive
    // untouched.
    EXPECT_EQ(h.folder.readPreferences(),
              "# my key\n[keying]\nkeys = Right Alt\n\n[decoder]\nadaptive = no\n");
}

TEST(WrapText, BreaksOnlyWhereAWordEnds) {
    headless::reset();
    // Widths are given in characters and turned into pixels. The cases show that Latin and kana
    // characters alike take one `charWidth` here.
    const int w = headless::charWidth;
    struct Case {
        const char* name;
        const char* text;
        int widthChars;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"where kanji meet katakana", "電鍵キー", 2, {"電鍵", "キー"}},
        {"a Latin word with no space: anywhere", "abcde", 2, {"ab", "cd", "e"}},
        {"after a particle", "あいうをえおか", 5, {"あいうを", "えおか"}},
        {"after a comma", "あいう、えおかき", 6, {"あいう、", "えおかき"}},
        {"an early particle keeps the word whole", "をあいうえおか", 5, {"を", "あいうえお", "か"}},
        {"at a space, which neither line keeps", "Page Up is used", 9, {"Page Up", "is used"}},
        {"never inside a polite ending", "使われています", 5, {"使われて", "います"}},
        {"not before a small kana", "アキャ", 2, {"ア", "キャ"}},
        {"nor before the long mark", "アキー", 2, {"ア", "キー"}},
        {"after a quoted key name",
         "「テンキー −」は通信速度の変更に使われています",
         12,
         {"「テンキー −」は", "通信速度の変更に", "使われています"}},
        {"where kana runs into kanji",
         "このキーは再生と答え合わせに使われています",
         14,
         {"このキーは再生と答え合わせに", "使われています"}},
        {"narrower than a character: one a line, nothing lost", "電鍵", 0, {"電", "鍵"}},
        {"nothing", "", 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `std::max` turns the zero-width case into 1 pixel, which still places one character on
        // each line and drops nothing.
        EXPECT_EQ(wrapText(c.text, std::max(1, c.widthChars * w)), c.lines);
    }
}

}  // namespace
