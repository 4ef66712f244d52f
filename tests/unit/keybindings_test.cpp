// The straight key's bindings: names as the preferences file holds them, keys that
// already have a job, and the key as a whole frame by frame from keys and mouse buttons,
// a mouse button keying only when it goes down over the practice area.
#include "input/KeyBindings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Text.h"
#include "input/StraightKey.h"
#include "platform/headless/KeyNames.h"
#include "tests/unit/Harness.h"

// Gives gtest a readable form for a KeySource in failure messages, such as "key 29". Any kind
// other than Kind::key prints as a button.
void PrintTo(const KeySource& s, std::ostream* os) {
    *os << (s.kind == KeySource::Kind::key ? "key " : "button ") << s.code;
}
// Prints the skipped name in quotes so surrounding spaces show. Any reason other than unknownName
// prints as "has a job".
void PrintTo(const SkippedName& s, std::ostream* os) {
    *os << '"' << s.name << "\" " << (s.reason == SkipReason::unknownName ? "unknown" : "has a job");
}
// Prints an edge as "down@100" or "up@112": its direction and the event time in milliseconds.
void PrintTo(const KeyEdge& e, std::ostream* os) { *os << (e.down ? "down@" : "up@") << e.timeMs; }

namespace {

// Shorthand for a keyboard source; constexpr so it can appear in the constant tables below.
constexpr KeySource key(int code) { return {KeySource::Kind::key, code}; }
// Shorthand for a mouse-button source; the code is a kit mouse button, not a key code.
constexpr KeySource button(int code) { return {KeySource::Kind::mouseButton, code}; }

// ---- names ----------------------------------------------------------------------

struct NameCase {
    const char* name;
    // nullopt means the name must read as no source at all.
    std::optional<KeySource> source;
};

// Names are matched ignoring case and surrounding whitespace, but the inside of a name must match
// exactly. A doubled inner space, an extra word, a fourth button or a spelling other than SDL's
// reads as nothing.
TEST(KeySourceNames, KeysAsSdlNamesThemAndTheThreeMouseButtons) {
    const NameCase cases[] = {
        {"Z", key(kit::key::z)},
        {"z", key(kit::key::z)},
        {"  Left Ctrl\t", key(kit::key::lctrl)},
        {"right ctrl", key(kit::key::rctrl)},
        {"[", key(kit::key::leftBracket)},
        {"]", key(kit::key::rightBracket)},
        {"F2", key(kit::key::f2)},
        {"Keypad +", key(kit::key::keypadPlus)},
        {"Space", key(kit::key::space)},
        {"Mouse Left", button(kit::mouseLeft)},
        {"mouse middle", button(kit::mouseMiddle)},
        {" MOUSE RIGHT ", button(kit::mouseRight)},
        {"Mouse", std::nullopt},
        {"Mouse  Left", std::nullopt},
        {"Mouse Left Button", std::nullopt},
        {"Mouse X1", std::nullopt},
        {"", std::nullopt},
        {"Page Up", std::nullopt},  // SDL spells it PageUp
        {"Nonsense", std::nullopt},
    };
    // The name is quoted in the failure message so leading, trailing and empty names stay visible.
    for (const NameCase& c : cases) EXPECT_EQ(sourceFromName(c.name), c.source) << '"' << c.name << '"';
}

TEST(KeySourceNames, EveryNameReadsBackAsItsSource) {
    // The three mouse buttons are listed by hand next to the key table's entries.
    std::vector<KeySource> sources{button(kit::mouseLeft), button(kit::mouseMiddle), button(kit::mouseRight)};
    // A table entry joins only if kit::keyFromName maps its name back to that same code; any other
    // entry is left out of the round trip.
    for (const headless::KeyNameEntry& entry : headless::keyNames)
        if (kit::keyFromName(std::string(entry.name)) == entry.code) sources.push_back(key(entry.code));
    for (const KeySource& source : sources) {
        // Every listed source must have a non-empty name that sourceFromName turns back into the
        // same source.
        const std::string name = sourceName(source);
        EXPECT_FALSE(name.empty()) << source.code;
        EXPECT_EQ(sourceFromName(name), source) << name;
    }
    // The written form keeps this exact capitalisation, which is what ends up in the preferences
    // file.
    EXPECT_EQ(sourceName(key(kit::key::lctrl)), "Left Ctrl");
    EXPECT_EQ(sourceName(button(kit::mouseMiddle)), "Mouse Middle");
    // Codes outside the named range have no name and give an empty string: 0, -1 and
    // kit::key::count for keys, and 0, 3 and 8 for buttons.
    for (const KeySource& none : {key(0), key(-1), key(kit::key::count), button(0), button(3), button(8)})
        EXPECT_EQ(sourceName(none), "") << none.code;
}

// ---- keys with a job --------------------------------------------------------------

TEST(KeyJobs, EveryShortcutHasAReasonAndTheStraightKeysDoNot) {
    // Every key the program uses as a shortcut; each must report a job, so none can be bound as
    // the straight key.
    const int taken[] = {kit::key::space,       kit::key::b,     kit::key::escape,      kit::key::left,
                         kit::key::right,       kit::key::up,    kit::key::down,        kit::key::pageUp,
                         kit::key::pageDown,    kit::key::home,  kit::key::f5,          kit::key::keypadPlus,
                         kit::key::keypadMinus, kit::key::f2,    kit::key::f1,          kit::key::f3,
                         kit::key::f6,          kit::key::enter, kit::key::keypadEnter, kit::key::backspace};
    for (int code : taken) {
        const std::optional<KeyJob> job = jobOf(code);
        // The key's name is streamed on failure so the missing shortcut is identifiable.
        ASSERT_TRUE(job) << kit::keyName(code);
        EXPECT_EQ(job->code, code);
        // The reason is a text key; it is translated through text::tr before being searched, so
        // the check is on what the user is shown.
        const std::string shown = text::tr(std::string(job->reason).c_str());
        EXPECT_NE(shown.find("使われています"), std::string::npos) << job->reason;
        // The KeySource overload of jobOf must agree with the code overload for keyboard sources.
        EXPECT_EQ(jobOf(key(code))->reason, job->reason);
    }
    // The space key's reason must also name that key in its translated text, not only the shared
    // phrase.
    EXPECT_NE(std::string(text::tr(std::string(jobOf(kit::key::space)->reason).c_str())).find("スペース"),
              std::string::npos);
    // Keys with no job, including the default Z, the Ctrl keys and codes out of range (0, -1,
    // 9999), must give nullopt.
    for (int code :
         {kit::key::z, kit::key::lctrl, kit::key::rctrl, kit::key::tab, kit::key::rshift, 0, -1, 9999})
        EXPECT_FALSE(jobOf(code)) << code;
    // A mouse button's code is no key's: Mouse Middle is not the key with code 2.
    for (int b : {kit::mouseLeft, kit::mouseMiddle, kit::mouseRight}) EXPECT_FALSE(jobOf(button(b)));
    // Even a button whose number equals the space key's code has no job, so jobOf must look at the
    // source's kind.
    EXPECT_FALSE(jobOf(button(kit::key::space)));
}

// Anything the program does besides keying, it does on a key in the list: every other key,
// tapped in any mode, leaves what is drawn and kept exactly as it was.
std::string snapshot(AppHarness& h) {
    // Serialises every draw op of the last frame, field by field, one op per line. Two snapshots
    // are equal only if the drawing is identical.
    std::ostringstream out;
    for (const headless::DrawOp& op : h.drawnFrame())
        out << static_cast<int>(op.op) << ' ' << op.target << ' ' << op.handle << ' ' << op.x1 << ' ' << op.y1
            << ' ' << op.x2 << ' ' << op.y2 << ' ' << op.colour << ' ' << op.filled << ' '
            << static_cast<int>(op.blend) << ' ' << static_cast<int>(op.opacity) << ' ' << op.text << '\n';
    // Then appends the app's mode, its running flags, the tone gate, the fps display and every
    // kept setting. A key that changes only state, with nothing drawn, still shows up.
    const App& app = h.app();
    const SettingsValues v = app.settings().toValues();
    out << static_cast<int>(app.mode()) << app.sendRunning() << app.sendEditable() << app.demoOn()
        << app.tone().userGateOpen() << h.loop.fpsShown() << ' ' << v.playMinutes << ' ' << v.drawSpeed << ' '
        << v.waveform << ' ' << v.toneHz << ' ' << v.speedCpm << ' ' << v.sendDrawSpeed << ' ' << v.kana
        << v.numbers << v.signs << v.wiWe << v.blind;
    return out.str();
}

// Taps every key code in every mode and compares snapshots. A key must be on the job list if
// tapping it changes anything.
TEST(KeyJobs, NoOtherKeyDoesAnythingInAnyMode) {
    AppHarness h;
    for (Mode mode : {Mode::oscillator, Mode::note, Mode::tape, Mode::randomSend}) {
        h.app().setMode(mode);
        // Two frames let the mode change settle before any snapshot is taken.
        h.frames(2);
        // The check itself sees a key that acts.
        for (int code : {kit::key::up, kit::key::keypadPlus, kit::key::left, kit::key::f5}) {
            const std::string before = snapshot(h);
            h.tap(code);
            EXPECT_NE(snapshot(h), before) << kit::keyName(code);
        }
        // Walks every code from 0 up to kit::key::count - 1, named or not.
        for (int code = 0; code < kit::key::count; ++code) {
            // Z is skipped because it is the default straight key and keying it changes the tone
            // gate. Keys with a job are skipped because they are expected to act.
            if (code == kit::key::z || jobOf(code)) continue;
            const std::string before = snapshot(h);
            h.tap(code);
            // The mode number and key name identify which of the many taps failed.
            EXPECT_EQ(snapshot(h), before)
                << "mode " << static_cast<int>(mode) << ", key " << code << " " << kit::keyName(code);
        }
    }
}

// ---- bindings ----------------------------------------------------------------------

struct BindingCase {
    const char* text;
    // The sources kept, in the order they were first named.
    std::vector<KeySource> sources;
    // Names left out with their reasons, in the order they appeared in the text.
    std::vector<SkippedName> skipped;
    // True when nothing usable was named and the sources fell back to Z alone.
    bool usedDefault;
};

TEST(KeyBindings, NamesThatNameNothingOrAKeyWithAJobAreLeftOut) {
    const KeySource z = key(kit::key::z);
    // Unknown names are skipped and job keys are skipped as hasJob. When nothing is left, Z is
    // used with usedDefault set, as for "Nonsense, Qux", "Keypad +" or "". Repeats are dropped
    // regardless of case. Quotes let a name hold a comma, and an unclosed quote makes the whole
    // text one unknown name.
    const BindingCase cases[] = {
        {"Z", {z}, {}, false},
        {"Z, Left Ctrl, Mouse Left", {z, key(kit::key::lctrl), button(kit::mouseLeft)}, {}, false},
        {"Right Ctrl, [, ]",
         {key(kit::key::rctrl), key(kit::key::leftBracket), key(kit::key::rightBracket)},
         {},
         false},
        {"Left Ctrl, Nonsense, Mouse Right",
         {key(kit::key::lctrl), button(kit::mouseRight)},
         {{"Nonsense", SkipReason::unknownName}},
         false},
        {"Nonsense, Qux",
         {z},
         {{"Nonsense", SkipReason::unknownName}, {"Qux", SkipReason::unknownName}},
         true},
        {"Space, B, Z", {z}, {{"Space", SkipReason::hasJob}, {"B", SkipReason::hasJob}}, false},
        {"Keypad +", {z}, {{"Keypad +", SkipReason::hasJob}}, true},
        {"", {z}, {}, true},
        {"Z, z, Mouse Left, mouse left", {z, button(kit::mouseLeft)}, {}, false},
        {R"("Keypad ,", ",")", {key(133), key(54)}, {}, false},
        {R"(Z, "open)", {z}, {{R"(Z, "open)", SkipReason::unknownName}}, true},
        {"Mouse Middle", {button(kit::mouseMiddle)}, {}, false},
    };
    for (const BindingCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The string_view overload parses the raw comma-separated value as the preferences file
        // holds it.
        const KeyBindings b = parseKeyBindings(std::string_view(c.text));
        EXPECT_EQ(b.sources, c.sources);
        EXPECT_EQ(b.skipped, c.skipped);
        EXPECT_EQ(b.usedDefault, c.usedDefault);
        // What is kept writes back as names that read back the same.
        const std::vector<std::string> names = bindingNames(b.sources);
        EXPECT_EQ(parseKeyBindings(names).sources, b.sources);
        EXPECT_TRUE(parseKeyBindings(names).skipped.empty());
    }
    EXPECT_EQ(bindingNames({key(kit::key::lctrl), button(kit::mouseRight)}),
              (std::vector<std::string>{"Left Ctrl", "Mouse Right"}));
    // The vector-of-names overload matches case-insensitively, like the text overload.
    EXPECT_EQ(parseKeyBindings(std::vector<std::string>{"left ctrl"}).sources,
              (std::vector{key(kit::key::lctrl)}));
}

TEST(KeyBindings, ThePracticeAreaEndsWhereTheBoardBegins) {
    // The practice area covers x from 0 to 599; from x 600 on is the board.
    EXPECT_TRUE(overPracticeArea(0));
    EXPECT_TRUE(overPracticeArea(599));
    EXPECT_FALSE(overPracticeArea(600));
    EXPECT_FALSE(overPracticeArea(799));
}

TEST(KeyBindings, AButtonKeysOnlyOverThePracticeAreaAKeyAnywhere) {
    // A keyboard source keys wherever the pointer is.
    EXPECT_TRUE(keysFromHere(key(kit::key::z), 599));
    EXPECT_TRUE(keysFromHere(key(kit::key::z), 600));
    EXPECT_TRUE(keysFromHere(button(kit::mouseLeft), 599));
    // A button keys only when pressed at x 599 or less; at 600 the same press is the board's.
    EXPECT_FALSE(keysFromHere(button(kit::mouseLeft), 600));
}

// ---- the key frame by frame -----------------------------------------------------------

class StraightKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the headless platform and stops its automatic clock. Event times then move only
        // with setClock and advanceClock, so every expected millisecond is exact.
        headless::reset();
        headless::setAutoClock(false);
    }
    // Resets again so no pressed key or button carries into the next test.
    void TearDown() override { headless::reset(); }

    // The key hears each event once, as it happens, as the program's input watch hands it on.
    static void watch(StraightKey& key) {
        // Installs a watch that feeds each event to the key as it happens, before any frame. The
        // lambda holds the key by reference, so the key must stay alive while events can still
        // arrive.
        kit::setInputWatch([&key](const kit::InputEvent& e) {
            int x = 0, y = 0;
            // The pointer's x is read when the event is handled, so a button press is judged by
            // where the pointer was at that moment.
            kit::getMousePosition(x, y);
            key.feed(e, x);
        });
    }
    void frame(StraightKey& key) {
        // Order matters: pending events are delivered first, feeding the key through the watch;
        // then the frame input and the key start their frame at the current clock.
        kit::processMessages();
        input.beginFrame();
        key.beginFrame(input, kit::millis());
    }

    FrameInput input;
};

// One frame's doings, a character each: 'Z' 'z' Z down and up, 'C' 'c' Left Ctrl, 'L' 'l' the
// left button, 'M' 'm' the middle one, '<' the pointer to x 599 (practice area), '>' to x 600
// (board), '.' nothing. Frames are separated by spaces.
void play(const char* frameScript) {
    // Applies one frame's characters in order. Several characters make several events before the
    // same frame, as with "Zz", a tap between frames.
    for (const char* p = frameScript; *p; ++p) {
        switch (*p) {
            case 'Z':
                headless::pressKey(kit::key::z);
                break;
            case 'z':
                headless::releaseKey(kit::key::z);
                break;
            case 'C':
                headless::pressKey(kit::key::lctrl);
                break;
            case 'c':
                headless::releaseKey(kit::key::lctrl);
                break;
            case 'L':
            case 'l':
            case 'M':
            case 'm': {
                // L and l act on the left button, M and m on the middle one.
                const int b = *p == 'L' || *p == 'l' ? kit::mouseLeft : kit::mouseMiddle;
                // Upper case sets the button's bit and lower case clears it, starting from the
                // current buttons, so the other button keeps its state.
                headless::setMouseButtons(*p == 'L' || *p == 'M' ? kit::getMouseButtons() | b
                                                                 : kit::getMouseButtons() & ~b);
                break;
            }
            case '<':
                headless::moveMouse(599, 300);
                break;
            case '>':
                headless::moveMouse(600, 300);
                break;
            // '.' and any other character do nothing, leaving an empty frame.
            default:
                break;
        }
    }
}

struct KeyScript {
    const char* name;
    std::vector<KeySource> sources;
    // Frames separated by whitespace, each played through play().
    const char* script;
    // One character per frame: '1' if held() was true after that frame. pressed and released
    // follow the same pattern.
    const char* held;
    const char* pressed;
    const char* released;
};

void PrintTo(const KeyScript& c, std::ostream* os) { *os << c.name; }

class StraightKeyScripts : public StraightKeyTest, public ::testing::WithParamInterface<KeyScript> {};

TEST_P(StraightKeyScripts, FrameByFrame) {
    const KeyScript& c = GetParam();
    StraightKey key(c.sources);
    watch(key);
    std::string held, pressed, released;
    std::istringstream frames(c.script);
    // Splits the script into frames at whitespace. For "Zz . ZzZ z", frame three taps and presses
    // again, giving held 1 and pressed 1 but released 0, since it ends down.
    for (std::string f; frames >> f;) {
        play(f.c_str());
        frame(key);
        held += key.held() ? '1' : '0';
        pressed += key.pressed() ? '1' : '0';
        released += key.released() ? '1' : '0';
    }
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(released, c.released);
}

// Shared sources for the script cases below.
const KeySource z = key(kit::key::z);
const KeySource ctrl = key(kit::key::lctrl);
const KeySource left = button(kit::mouseLeft);
const KeySource middle = button(kit::mouseMiddle);

// "NoSourcesIsZ" shows that an empty source list keys on Z. In "OverlappingSources", Z's release
// changes nothing while Ctrl still holds the key.
INSTANTIATE_TEST_SUITE_P(
    Scripts, StraightKeyScripts,
    ::testing::Values(KeyScript{"ZAlone", {z}, "Z . z .", "1100", "1000", "0010"},
                      KeyScript{"TapBetweenFrames", {z}, "Zz . ZzZ z", "1010", "1010", "0101"},
                      KeyScript{"NoSourcesIsZ", {}, "Z z", "10", "10", "01"},
                      KeyScript{"AKeyNotBoundDoesNothing", {z}, "C . c L l", "00000", "00000", "00000"},
                      // Two sources make one key: nothing happens while the other one still holds it.
                      KeyScript{"OverlappingSources", {z, ctrl}, "Z C z . c .", "111100", "100000", "000010"},
                      KeyScript{"OneSourceAfterTheOther", {z, ctrl}, "Z zC c", "110", "100", "001"},
                      KeyScript{"ButtonOverThePracticeArea", {z, left}, "<L . l .", "1100", "1000", "0010"},
                      KeyScript{"ButtonOverTheBoard", {z, left}, ">L . l .", "0000", "0000", "0000"},
                      // A keying press keeps keying wherever the pointer goes until the button comes up...
                      KeyScript{"DraggedOntoTheBoard", {left}, "<L > l .", "1100", "1000", "0010"},
                      // ...and a press on the board never keys, wherever it is dragged.
                      KeyScript{"DraggedOffTheBoard", {left}, ">L < . l", "0000", "0000", "0000"},
                      KeyScript{"ClickBetweenFrames", {left}, "<Ll . >Ll", "100", "100", "010"},
                      KeyScript{"OnlyTheBoundButton", {middle}, "<L l M m", "0010", "0010", "0001"},
                      KeyScript{"ButtonAndKeyTogether", {z, left}, "<L Z l . z", "11110", "10000", "00001"}),
    [](const auto& info) { return std::string(info.param.name); });

// While the user types what they hear, the printing keys type: only the key's other sources
// key. A printing key keying as typing starts still comes up; after typing it keys again.
TEST_F(StraightKeyTest, WhileTypingOnlyTheSourcesThatDoNotTypeKey) {
    // Z, Ctrl and the left button all key until typing starts; the pointer at x 100 is over the
    // practice area.
    StraightKey key({z, ctrl, left});
    watch(key);
    std::vector<KeyEdge> heard;
    key.setListener([&heard](const KeyEdge& e) { heard.push_back(e); });
    headless::moveMouse(100, 100);
    headless::setClock(100);
    headless::pressKey(kit::key::z);
    frame(key);
    // Typing starts while Z is down from a press that keyed; its release must still come up, at
    // 110.
    key.setTyping(true);
    headless::setClock(110);
    headless::releaseKey(kit::key::z);
    frame(key);
    EXPECT_EQ(heard, (std::vector<KeyEdge>{{true, 100}, {false, 110}})) << "the press that keyed comes up";

    heard.clear();
    headless::setClock(120);
    headless::pressKey(kit::key::z);
    headless::setClock(125);
    headless::releaseKey(kit::key::z);
    frame(key);
    // A Z tap between frames while typing gives no edge and leaves the key up.
    EXPECT_TRUE(heard.empty()) << "Z types";
    EXPECT_FALSE(key.held());
    // keys() reports whether an event would key; Z's press while typing does not.
    EXPECT_FALSE(key.keys({kit::InputKind::keyDown, kit::key::z, 120}, 100));
    headless::setClock(130);
    // Ctrl goes down at 130 and keys. The button goes down at 135 and Ctrl comes up at 135: no
    // edge, since the button still holds the key. The button up at 140 ends it.
    headless::pressKey(kit::key::lctrl);
    headless::setClock(135);
    headless::setMouseButtons(kit::mouseLeft);
    headless::releaseKey(kit::key::lctrl);
    headless::setClock(140);
    headless::setMouseButtons(0);
    frame(key);
    EXPECT_EQ(heard, (std::vector<KeyEdge>{{true, 130}, {false, 140}})) << "Ctrl and the button still key";

    heard.clear();
    // With typing off again, Z keys from its next press.
    key.setTyping(false);
    headless::setClock(150);
    headless::pressKey(kit::key::z);
    frame(key);
    EXPECT_EQ(heard, (std::vector<KeyEdge>{{true, 150}}));
}

TEST_F(StraightKeyTest, EdgesCarryTheTimesOfTheEventsBehindThem) {
    StraightKey key({z, ctrl, left});
    watch(key);
    headless::moveMouse(100, 100);
    // Z goes down at 1000, Ctrl at 1005 (no edge) and Z up at 1010 (no edge, Ctrl holds). Ctrl up
    // at 1015 ends it, and the left button at 1020 keys again. That gives three edges in one
    // frame.
    headless::setClock(1000);
    headless::pressKey(kit::key::z);
    headless::advanceClock(5);
    headless::pressKey(kit::key::lctrl);  // the key is already down
    headless::advanceClock(5);
    headless::releaseKey(kit::key::z);
    headless::advanceClock(5);
    headless::releaseKey(kit::key::lctrl);
    headless::advanceClock(5);
    headless::setMouseButtons(kit::mouseLeft);
    frame(key);
    EXPECT_EQ(key.edges(), (std::vector<KeyEdge>{{true, 1000}, {false, 1015}, {true, 1020}}));
    EXPECT_TRUE(key.pressed());

    headless::advanceClock(7);
    // Clock at 1027, pointer at x 700. The middle button goes down at 1027 over the board, and the
    // left comes up at 1030, giving the only edge.
    headless::moveMouse(700, 100);  // a board press while the left button keys
    headless::setMouseButtons(kit::mouseLeft | kit::mouseMiddle);
    headless::advanceClock(3);
    headless::setMouseButtons(kit::mouseMiddle);
    frame(key);
    EXPECT_EQ(key.edges(), (std::vector<KeyEdge>{{false, 1030}}));
    EXPECT_TRUE(key.released());

    // Releasing the middle button gives no edge: it is not a source, and its press was over the
    // board.
    headless::setMouseButtons(0);
    frame(key);
    EXPECT_TRUE(key.edges().empty()) << "the middle button is no source";
    EXPECT_FALSE(key.held());

    headless::advanceClock(10);
    // Ctrl goes down at 1040 and up at 1042, both before the frame, so the frame sees one press
    // and one release.
    headless::pressKey(kit::key::lctrl);
    headless::advanceClock(2);
    headless::releaseKey(kit::key::lctrl);
    frame(key);
    EXPECT_EQ(key.edges(), (std::vector<KeyEdge>{{true, 1040}, {false, 1042}}));
    EXPECT_TRUE(key.pressed()) << "a tap between frames is held for its frame";
}

// The listener hears each edge once, as its event is fed, not at the frame; the frame
// then reads the same edges.
TEST_F(StraightKeyTest, TheListenerHearsEachEdgeAsItHappensAndTheFrameReadsTheSame) {
    StraightKey key({z, ctrl});
    watch(key);
    std::vector<KeyEdge> heard;
    key.setListener([&heard](const KeyEdge& e) { heard.push_back(e); });
    headless::setClock(100);
    // The watch feeds the event at once, so the listener hears the press before any frame runs.
    headless::pressKey(kit::key::z);
    EXPECT_EQ(heard, (std::vector<KeyEdge>{{true, 100}})) << "before any frame";
    headless::advanceClock(4);
    // Ctrl goes down at 104 and Z up at 108 while Ctrl holds; neither makes an edge. Ctrl up at
    // 112 does.
    headless::pressKey(kit::key::lctrl);
    headless::advanceClock(4);
    headless::releaseKey(kit::key::z);
    EXPECT_EQ(heard.size(), 1u) << "a second source changes nothing";
    headless::advanceClock(4);
    headless::releaseKey(kit::key::lctrl);
    frame(key);
    const std::vector<KeyEdge> both{{true, 100}, {false, 112}};
    EXPECT_EQ(heard, both);
    EXPECT_EQ(key.edges(), both);
    // downMs returns the time of this frame's press, 100, and the given fallback, 200, when the
    // frame had none. upMs does the same for releases.
    EXPECT_EQ(key.downMs(200), 100);
    EXPECT_EQ(key.upMs(200), 112);
    frame(key);
    EXPECT_EQ(heard, both) << "a frame tells nothing again";
    EXPECT_EQ(key.downMs(200), 200) << "no press in this frame";
}

// A release that never came as an event (the focus lost) still brings the key up, at the
// frame that sees its source up; letting go (F2's prompt) brings it up at once, and a source
// held through it, or through a new choice of key, keys only from its next press.
TEST_F(StraightKeyTest, ALostReleaseALetGoAndANewChoiceLeaveTheKeyUpUntilTheNextPress) {
    StraightKey key({z});
    watch(key);
    std::vector<KeyEdge> heard;
    key.setListener([&heard](const KeyEdge& e) { heard.push_back(e); });
    headless::setClock(100);
    // The press is fed straight to the key, so the kit still sees Z up. The frame at 150 finds the
    // source up and brings the key up at the frame's time.
    key.feed({kit::InputKind::keyDown, kit::key::z, 100}, 0);  // the kit never saw it
    headless::setClock(150);
    frame(key);
    EXPECT_EQ(key.edges(), (std::vector<KeyEdge>{{true, 100}, {false, 150}}));
    EXPECT_TRUE(key.pressed()) << "its frame still sees the press";
    EXPECT_EQ(heard, key.edges());

    heard.clear();
    headless::pressKey(kit::key::z);
    frame(key);
    ASSERT_TRUE(key.held());
    // letGo brings the held key up at once at the given time, and the listener hears it then, not
    // at the next frame.
    key.letGo(170);
    EXPECT_FALSE(key.held());
    EXPECT_TRUE(key.released());
    EXPECT_EQ(heard, (std::vector<KeyEdge>{{true, 150}, {false, 170}}));
    EXPECT_EQ(key.edges(), heard);
    headless::releaseKey(kit::key::z);
    frame(key);
    // The real release after letGo finds the key already up and makes no edge.
    EXPECT_TRUE(key.edges().empty()) << "its release was let go already";

    heard.clear();
    headless::pressKey(kit::key::lctrl);
    // Ctrl is already down when it becomes the only source. Its current press must not key; only
    // its next press does.
    key.rebind({ctrl}, 190);
    frame(key);
    EXPECT_FALSE(key.held()) << "the chosen key's own press";
    headless::releaseKey(kit::key::lctrl);
    frame(key);
    EXPECT_TRUE(heard.empty());
    headless::pressKey(kit::key::lctrl);
    frame(key);
    EXPECT_TRUE(key.pressed());
    // The listener set before rebind still hears edges afterwards.
    EXPECT_EQ(heard.size(), 1u) << "the listener stays with the key";

    // Replaced while held, the key comes up first: nobody is left hearing it down.
    heard.clear();
    // Rebinding while held first sends an up edge at the given time, so the key never ends held by
    // a source it no longer has.
    key.rebind({z}, 230);
    EXPECT_EQ(heard, (std::vector<KeyEdge>{{false, 230}}));
    EXPECT_FALSE(key.held());
}

}  // namespace
