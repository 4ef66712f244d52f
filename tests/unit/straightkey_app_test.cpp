// The straight key as config/preferences.ini names it, through the whole program: what
// keys and what does not, a damaged file, a mouse button over the practice area and on
// the board, and the file left alone when nothing changed.
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/Harness.h"

namespace {

// The defaults, as the program writes them.
constexpr const char* settingsFile = "10\n10.000000\n0\n110\n5\n1.000000\n1\n0\n0\n1\n1\n";

const headless::SoundState& toneOf(AppHarness& h) { return headless::sound(h.app().tone().voice().handle); }

int waveformIndex(AppHarness& h) { return static_cast<int>(h.app().settings().waveform); }

// Holds the key for a frame and tells whether the tone sounded, then lets it go.
bool keysTheTone(AppHarness& h, int code) {
    headless::pressKey(code);
    h.frames(1);
    const bool sounded = h.app().tone().userGateOpen() && toneOf(h).playing;
    headless::releaseKey(code);
    h.frames(1);
    return sounded && !h.app().tone().userGateOpen() && !toneOf(h).playing;
}

struct BindingCase {
    const char* name;
    const char* preferences;  // nullptr: no file
    std::vector<int> keying;
    std::vector<int> silent;
};

void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }

class Bindings : public ::testing::TestWithParam<BindingCase> {};

TEST_P(Bindings, OnlyTheBoundKeysSoundTheTone) {
    const BindingCase& c = GetParam();
    AppHarness h(nullptr, 1, c.preferences);
    ASSERT_TRUE(h.started());
    for (int code : c.keying) EXPECT_TRUE(keysTheTone(h, code)) << "key " << code;
    for (int code : c.silent) EXPECT_FALSE(keysTheTone(h, code)) << "key " << code;
}

using namespace kit::key;

INSTANTIATE_TEST_SUITE_P(
    Files, Bindings,
    ::testing::Values(BindingCase{"NoFile", nullptr, {z}, {lctrl, rctrl}},
                      BindingCase{"LeftCtrl", "[keying]\nkeys = Left Ctrl\n", {lctrl}, {z, rctrl}},
                      BindingCase{"TwoKeys", "[keying]\nkeys = Right Ctrl, Tab\n", {rctrl, tab}, {z, lctrl}},
                      BindingCase{"NamesLetterCaseIgnored", "[keying]\nkeys = left SHIFT\n", {lshift}, {z}},
                      // Names that name nothing, or keys that have a job, are passed over: what is left keys.
                      BindingCase{
                          "UnknownNameSkipped", "[keying]\nkeys = Hyperdrive, Right Alt\n", {ralt}, {z}},
                      BindingCase{"KeyWithAJobFallsBackToZ", "[keying]\nkeys = Space\n", {z}, {}},
                      BindingCase{"EmptyList", "[keying]\nkeys =\n", {z}, {lctrl}},
                      BindingCase{"UnclosedQuote", "[keying]\nkeys = \"Left Ctrl\n", {z}, {lctrl}},
                      BindingCase{"WrongSection", "[decoder]\nkeys = Left Ctrl\n", {z}, {lctrl}},
                      BindingCase{"Garbage", "\x01\xff\xfe[[[\n=\n\0\0keys\n", {z}, {lctrl}}),
    [](const ::testing::TestParamInfo<BindingCase>& info) { return std::string(info.param.name); });

TEST(StraightKeyFile, AnUnchangedFileIsNeitherWrittenNorCreated) {
    const std::string text = "# mine\n[keying]\nkeys = Left Ctrl,   Hyperdrive\n\n[decoder]\nadaptive = no\n";
    {
        AppHarness h(settingsFile, 1, text.c_str());
        h.tap(lctrl);
        h.stop();
        EXPECT_EQ(h.folder.readPreferences(), text);
        EXPECT_EQ(h.folder.readSettings(), settingsFile);
    }
    {
        AppHarness h(settingsFile);
        h.frames(3);
        h.stop();
        EXPECT_FALSE(h.folder.hasPreferences());
    }
}

TEST(StraightKeyFile, AFolderInPlaceOfTheFileStillStarts) {
    AppHarness h;
    h.stop();
    fs::create_directories(h.folder.path() / "config" / "preferences.ini");
    ASSERT_TRUE(h.loop.startUp("", 1));
    h.frames(1);
    EXPECT_TRUE(keysTheTone(h, z));
    h.loop.shutDown();
    EXPECT_TRUE(fs::is_directory(h.folder.path() / "config" / "preferences.ini"));
}

// ---- Mouse Left as the straight key ----

class MouseKey : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.started());
        h.app().setMode(Mode::tape);
    }
    void step(int x, int y, int buttons) {
        headless::moveMouse(x, y);
        headless::setMouseButtons(buttons);
        h.frames(1);
    }
    bool sounding() { return h.app().tone().userGateOpen() && toneOf(h).playing; }

    AppHarness h{nullptr, 1, "[keying]\nkeys = Mouse Left\n"};
};

TEST_F(MouseKey, OverThePracticeAreaItKeysAndMarksTheTape) {
    const int marksBefore = h.app().tapeMarkCount();
    step(300, 300, kit::mouseLeft);
    EXPECT_TRUE(sounding());
    step(300, 300, kit::mouseLeft);
    step(300, 300, 0);
    EXPECT_FALSE(h.app().tone().wanted());
    EXPECT_EQ(h.app().tapeMarkCount(), marksBefore + 1);
    // Z no longer keys.
    EXPECT_FALSE(keysTheTone(h, z));
}

TEST_F(MouseKey, OnTheBoardItClicksAndStaysSilent) {
    step(780, 436, kit::mouseLeft);
    EXPECT_FALSE(h.app().tone().wanted());
    step(780, 436, 0);
    EXPECT_EQ(waveformIndex(h), 1);
    EXPECT_FALSE(h.app().tone().wanted());
    EXPECT_EQ(toneOf(h).timesStarted, 0);
}

TEST_F(MouseKey, APressDraggedOntoABoardButtonKeysAndDoesNotClick) {
    step(500, 436, kit::mouseLeft);
    EXPECT_TRUE(sounding());
    step(700, 436, kit::mouseLeft);
    step(780, 436, kit::mouseLeft);
    EXPECT_TRUE(sounding());
    step(780, 436, 0);
    EXPECT_FALSE(h.app().tone().wanted());
    EXPECT_EQ(waveformIndex(h), 0);
    // The button works for the next press that begins on it.
    step(780, 436, kit::mouseLeft);
    step(780, 436, 0);
    EXPECT_EQ(waveformIndex(h), 1);
}

}  // namespace
