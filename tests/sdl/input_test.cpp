// Input, quit requests, start-up failure and the clock of the SDL kit.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/headless/KeyNames.h"
#include "tests/sdl/SdlKitFixture.h"

namespace kit {

// For comparing and printing event lists in the expectations below.
bool operator==(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.code == b.code && a.timeMs == b.timeMs;
}
void PrintTo(const InputEvent& e, std::ostream* os) {
    static const char* const kinds[] = {"keyDown", "keyUp", "buttonDown", "buttonUp"};
    const auto kind = static_cast<std::size_t>(e.kind);
    *os << "{" << (kind < std::size(kinds) ? kinds[kind] : "?") << " " << e.code << " @" << e.timeMs << "}";
}

}  // namespace kit

namespace {

struct KeyCase {
    int code;
    SDL_Scancode scancode;
};

// Every named key code is the scancode of its key.
constexpr KeyCase programKeys[] = {
    {kit::key::escape, SDL_SCANCODE_ESCAPE},
    {kit::key::z, SDL_SCANCODE_Z},
    {kit::key::b, SDL_SCANCODE_B},
    {kit::key::space, SDL_SCANCODE_SPACE},
    {kit::key::f1, SDL_SCANCODE_F1},
    {kit::key::f2, SDL_SCANCODE_F2},
    {kit::key::f5, SDL_SCANCODE_F5},
    {kit::key::keypadMinus, SDL_SCANCODE_KP_MINUS},
    {kit::key::keypadPlus, SDL_SCANCODE_KP_PLUS},
    {kit::key::home, SDL_SCANCODE_HOME},
    {kit::key::end, SDL_SCANCODE_END},
    {kit::key::up, SDL_SCANCODE_UP},
    {kit::key::pageUp, SDL_SCANCODE_PAGEUP},
    {kit::key::left, SDL_SCANCODE_LEFT},
    {kit::key::right, SDL_SCANCODE_RIGHT},
    {kit::key::down, SDL_SCANCODE_DOWN},
    {kit::key::pageDown, SDL_SCANCODE_PAGEDOWN},
    {kit::key::enter, SDL_SCANCODE_RETURN},
    {kit::key::backspace, SDL_SCANCODE_BACKSPACE},
    {kit::key::tab, SDL_SCANCODE_TAB},
    {kit::key::leftBracket, SDL_SCANCODE_LEFTBRACKET},
    {kit::key::rightBracket, SDL_SCANCODE_RIGHTBRACKET},
    {kit::key::lctrl, SDL_SCANCODE_LCTRL},
    {kit::key::lshift, SDL_SCANCODE_LSHIFT},
    {kit::key::lalt, SDL_SCANCODE_LALT},
    {kit::key::rctrl, SDL_SCANCODE_RCTRL},
    {kit::key::rshift, SDL_SCANCODE_RSHIFT},
    {kit::key::ralt, SDL_SCANCODE_RALT},
};

TEST(SdlKeyCodes, EveryNamedKeyIsItsScancode) {
    for (const KeyCase& c : programKeys) EXPECT_EQ(c.code, c.scancode) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(kit::key::count, SDL_NUM_SCANCODES);
}

struct NameCase {
    std::string name;
    int code;
};

// Before start(), too: the preferences are read before the window opens.
TEST(SdlKeyNames, NamesAsSdlSpellsThemAnyCase) {
    const NameCase cases[] = {
        {"Z", SDL_SCANCODE_Z},
        {"z", SDL_SCANCODE_Z},
        {"Left Ctrl", SDL_SCANCODE_LCTRL},
        {"LEFT CTRL", SDL_SCANCODE_LCTRL},
        {"Right Ctrl", SDL_SCANCODE_RCTRL},
        {"[", SDL_SCANCODE_LEFTBRACKET},
        {"]", SDL_SCANCODE_RIGHTBRACKET},
        {"Space", SDL_SCANCODE_SPACE},
        {"F2", SDL_SCANCODE_F2},
        {"Keypad +", SDL_SCANCODE_KP_PLUS},
        {"keypad -", SDL_SCANCODE_KP_MINUS},
        {"PageUp", SDL_SCANCODE_PAGEUP},
        {"Return", SDL_SCANCODE_RETURN},  // not Return2, which SDL names the same
        {"Keypad ,", SDL_SCANCODE_KP_COMMA},
        {"", -1},
        {"Page Up", -1},
        {"Mouse Left", -1},
        {" Z", -1},
        {std::string("Z\0Space", 7), -1},
        {"Zed", -1},
    };
    for (const NameCase& c : cases) EXPECT_EQ(kit::keyFromName(c.name), c.code) << '"' << c.name << '"';
}

TEST(SdlKeyNames, EveryNamedCodeReadsBackAndOthersHaveNoName) {
    for (int code = 0; code < kit::key::count; ++code) {
        const std::string name = kit::keyName(code);
        EXPECT_EQ(name, code == 0 ? "" : SDL_GetScancodeName(static_cast<SDL_Scancode>(code))) << code;
        if (name.empty()) continue;
        const int back = kit::keyFromName(name);
        EXPECT_EQ(kit::keyName(back), name) << code;
        if (code != SDL_SCANCODE_RETURN2) {
            EXPECT_EQ(back, code) << name;
        }
    }
    for (int code : {-1, kit::key::count, 1000, INT_MAX, INT_MIN}) EXPECT_EQ(kit::keyName(code), "") << code;
}

// The headless kit names keys without SDL; what tests write must be what the program reads.
TEST(SdlKeyNames, TheHeadlessTableIsSdlsOwn) {
    std::set<int> listed;
    for (const headless::KeyNameEntry& entry : headless::keyNames) {
        EXPECT_EQ(entry.name, SDL_GetScancodeName(static_cast<SDL_Scancode>(entry.code))) << entry.code;
        EXPECT_TRUE(listed.insert(entry.code).second) << "listed twice: " << entry.code;
    }
    for (int code = 1; code < kit::key::count; ++code) {
        const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        if (*name) {
            EXPECT_TRUE(listed.count(code)) << "missing: " << name;
        }
    }
}

TEST(SdlMouseButtons, HeldMaskGivesTheKitsButtonsOnly) {
    struct MaskCase {
        Uint32 sdl;
        int kit;
    };
    const MaskCase cases[] = {
        {0, 0},
        {SDL_BUTTON_LMASK, kit::mouseLeft},
        {SDL_BUTTON_MMASK, kit::mouseMiddle},
        {SDL_BUTTON_RMASK, kit::mouseRight},
        {SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK, 0},
        {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_X2MASK, kit::mouseLeft | kit::mouseRight},
        {~Uint32{0}, kit::mouseLeft | kit::mouseMiddle | kit::mouseRight},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(kit::sdltest::mouseButtonsFromSdl(c.sdl), c.kit) << c.sdl;
}

TEST_F(SdlKitTest, KeysOutsideTheCodesAreNeverDown) {
    for (int code : {-1, 0, kit::key::count, INT_MAX, INT_MIN}) EXPECT_EQ(kit::isKeyDown(code), 0) << code;
}

void pushWheel(float notches, bool flipped = false) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseY = notches;
    event.wheel.y = static_cast<Sint32>(notches);
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

TEST_F(SdlKitTest, WheelCountsWholeNotchesAndKeepsTheRest) {
    pushWheel(1.0f);
    pushWheel(1.0f);
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(false), 2);
    EXPECT_EQ(kit::getMouseWheel(false), 2) << "not cleared yet";
    EXPECT_EQ(kit::getMouseWheel(true), 2);
    EXPECT_EQ(kit::getMouseWheel(true), 0);

    pushWheel(0.5f);  // a smooth-scrolling wheel or touchpad
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), 0);
    pushWheel(0.75f);
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), 1);
    pushWheel(-1.0f);  // 0.25 left over, then a notch back
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), 0);
    pushWheel(-0.5f);
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), -1);

    pushWheel(3.0f, true);  // "natural" scrolling reports the turn reversed
    kit::processMessages();
    EXPECT_EQ(kit::getMouseWheel(true), -3);
}

TEST_F(SdlKitTest, MousePositionFollowsMotionEvents) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 623;
    event.motion.y = 45;
    SDL_PushEvent(&event);
    kit::processMessages();
    int x = 0, y = 0;
    kit::getMousePosition(x, y);
    EXPECT_EQ(x, 623);
    EXPECT_EQ(y, 45);
    EXPECT_EQ(kit::getMouseButtons() & ~kit::mouseLeft, 0);
}

SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    return event;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button, int x = 0, int y = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// Queues an event with the given SDL timestamp (SDL_PushEvent would stamp it with the time now).
void queueAt(SDL_Event event, Uint32 timestamp) {
    event.common.timestamp = timestamp;
    ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1) << SDL_GetError();
}

std::vector<kit::InputEvent> events() { return kit::inputEvents(); }

TEST_F(SdlKitTest, KeyAndButtonEventsKeepTheirOrderAndOwnTimes) {
    using kit::InputKind;
    // Just before SDL's 32-bit tick count wraps: times follow millis() through the wrap.
    const Uint32 t0 = 0xFFFFFFF0u;
    queueAt(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE), t0);
    queueAt(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true), t0 + 5);  // auto-repeat
    queueAt(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), t0 + 6);
    queueAt(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN), t0 + 7);  // a key the system cannot name
    queueAt(keyEvent(SDL_KEYDOWN, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 10)), t0 + 8);
    queueAt(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), t0 + 10);
    queueAt(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), t0 + 12);
    queueAt(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), t0 + 13);  // side buttons are left out
    queueAt(keyEvent(SDL_KEYUP, SDL_SCANCODE_A), t0 + 14);
    queueAt(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), t0 + 15);
    queueAt(keyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE), t0 + 20);
    queueAt(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1), t0 + 21);
    queueAt(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), t0 + 25);
    queueAt(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE), t0 + 27);
    queueAt(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), t0 + 30);
    kit::processMessages();
    const std::vector<kit::InputEvent> expected{
        {InputKind::keyDown, kit::key::space, -16},  {InputKind::keyDown, SDL_SCANCODE_A, -10},
        {InputKind::buttonDown, kit::mouseLeft, -6}, {InputKind::buttonDown, kit::mouseRight, -4},
        {InputKind::keyUp, SDL_SCANCODE_A, -2},      {InputKind::buttonDown, kit::mouseMiddle, -1},
        {InputKind::keyUp, kit::key::space, 4},      {InputKind::buttonUp, kit::mouseRight, 9},
        {InputKind::buttonUp, kit::mouseMiddle, 11}, {InputKind::buttonUp, kit::mouseLeft, 14},
    };
    EXPECT_EQ(events(), expected);

    kit::processMessages();
    EXPECT_EQ(events(), std::vector<kit::InputEvent>{}) << "each frame hands out only its own events";
}

SDL_Event textEvent(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
}

// Typing: the text as the layout or the input method made it, with its own time, beside
// the key events (which still come), and only in the frame that gathered it.
TEST_F(SdlKitTest, TypedTextComesWithItsOwnTimeBesideTheKeys) {
    EXPECT_FALSE(SDL_IsTextInputActive()) << "off until a mode types: an input method could take the key";
    kit::acceptText(true);
    EXPECT_TRUE(SDL_IsTextInputActive());
    const Uint32 t0 = 0xFFFFFFF8u;  // through the tick count's wrap, as the keys
    queueAt(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q), t0);
    queueAt(textEvent("q"), t0);
    queueAt(keyEvent(SDL_KEYUP, SDL_SCANCODE_Q), t0 + 40);
    queueAt(textEvent("ア"), t0 + 50);
    queueAt(textEvent("CQ DE"), t0 + 60);  // an input method commits a whole word at once
    kit::processMessages();
    const std::vector<kit::TextEvent> texts = kit::textEvents();
    ASSERT_EQ(texts.size(), 3u);
    const std::pair<std::string, std::int32_t> expected[] = {{"q", -8}, {"ア", 42}, {"CQ DE", 52}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text, expected[i].first) << i;
        EXPECT_EQ(texts[i].timeMs, expected[i].second) << texts[i].text;
    }
    EXPECT_EQ(events().size(), 2u) << "the key's own press and release still come";

    kit::processMessages();
    EXPECT_TRUE(kit::textEvents().empty()) << "each frame hands out only its own text";
}

TEST_F(SdlKitTest, EveryKeyComesBackWithItsScancodeAsItsCode) {
    using kit::InputKind;
    std::vector<kit::InputEvent> expected;
    Uint32 t = 1000;
    for (int code = 1; code < kit::key::count; ++code) {
        const auto scancode = static_cast<SDL_Scancode>(code);
        queueAt(keyEvent(SDL_KEYDOWN, scancode), t);
        expected.push_back({InputKind::keyDown, code, static_cast<std::int32_t>(t)});
        queueAt(keyEvent(SDL_KEYUP, scancode), t + 1);
        expected.push_back({InputKind::keyUp, code, static_cast<std::int32_t>(t + 1)});
        t += 2;
    }
    kit::processMessages();
    EXPECT_EQ(events(), expected);
}

// A tap whose press and release arrive within one frame comes as a press and a release, each
// with the time it happened; the program turns it into a held frame itself.
TEST_F(SdlKitTest, QuickTapGivesAPressThenAReleaseWithTheirTimes) {
    for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
        SDL_Event event = buttonEvent(type, SDL_BUTTON_LEFT, 780, 46);
        SDL_PushEvent(&event);
        SDL_Delay(10);
    }
    kit::processMessages();
    const std::int32_t handled = kit::millis();
    const std::vector<kit::InputEvent> got = events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, kit::InputKind::buttonDown);
    EXPECT_EQ(got[1].kind, kit::InputKind::buttonUp);
    EXPECT_EQ(got[0].code, kit::mouseLeft);
    EXPECT_EQ(got[1].code, kit::mouseLeft);
    EXPECT_GE(got[1].timeMs - got[0].timeMs, 9) << "pushed 10 ms apart";
    EXPECT_GE(handled - got[1].timeMs, 9) << "the release's own time, not the time it was handled";
    EXPECT_EQ(kit::getMouseButtons() & kit::mouseLeft, 0) << "the real button was never held";
    int x = 0, y = 0;
    kit::getMousePosition(x, y);
    EXPECT_EQ(x, 780);
    EXPECT_EQ(y, 46);
    kit::processMessages();
    EXPECT_TRUE(kit::inputEvents().empty());
}

TEST_F(SdlKitTest, QuitEventIsStickyAndAFreshStartForgetsIt) {
    EXPECT_EQ(kit::processMessages(), 0);
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    EXPECT_NE(kit::processMessages(), 0);
    EXPECT_NE(kit::processMessages(), 0);
    kit::shutdown();
    ASSERT_EQ(kit::start(), 0);
    EXPECT_EQ(kit::processMessages(), 0);
}

// Ctrl+C, a plain kill or the session's end, the terminal gone: each asks to quit, so the
// program saves, instead of ending it where it stands. After shut-down each signal is handled
// as it was before the start.
TEST(SdlKitSignals, QuitSignalsAskToQuitAndAreGivenBackAtShutDown) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        ASSERT_EQ(kit::start(), 0);
        EXPECT_EQ(kit::processMessages(), 0);
        std::raise(signal);
        EXPECT_NE(kit::processMessages(), 0);
        EXPECT_NE(kit::processMessages(), 0);
        kit::shutdown();
        struct sigaction after {};
        sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
        ASSERT_EQ(kit::start(), 0);
        EXPECT_EQ(kit::processMessages(), 0) << "a fresh start forgets the signal";
        kit::shutdown();
    }
}

// Started under nohup, or as a background job, the program keeps the signal ignored.
TEST(SdlKitSignals, ASignalIgnoredAtStartStaysIgnored) {
    for (int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction old {};
        sigaction(signal, &ignore, &old);
        ASSERT_EQ(kit::start(), 0);
        std::raise(signal);
        EXPECT_EQ(kit::processMessages(), 0);
        kit::shutdown();
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        sigaction(signal, &old, nullptr);
    }
}

TEST(SdlKitStart, FailsCleanlyWithoutVideo) {
    {
        sdltestutil::ScopedEnv noVideo("SDL_VIDEODRIVER", "no-such-driver");
        EXPECT_EQ(kit::start(), -1);
        EXPECT_EQ(SDL_WasInit(0), 0u) << "nothing left open";
        EXPECT_NE(kit::lastError().find("no-such-driver"), std::string::npos) << kit::lastError();
        // The program does not go on after a failed start, but nothing may crash either.
        kit::drawLine(0, 0, 10, 10, 0, 1);
        EXPECT_EQ(kit::createSurface(10, 10, false), -1);
        EXPECT_EQ(kit::createFont("", 20, kit::FontWeight::regular, kit::FontEdges::antiAliased), -1);
        kit::presentFrame();
        kit::shutdown();
    }
    ASSERT_EQ(kit::start(), 0);
    EXPECT_EQ(kit::lastError(), "") << "a good start forgets the failure";
    EXPECT_EQ(kit::processMessages(), 0);
    kit::shutdown();
}

struct NoDisplayCase {
    const char* x;        // DISPLAY, or null for unset
    const char* wayland;  // WAYLAND_DISPLAY, or null for unset
    const char* reason;   // lastError() up to what every one of them adds
};

// With no display answering SDL falls back to its offscreen driver, and the program would run
// on where nobody sees it: unless the user named that driver, start fails and says why.
TEST(SdlKitStart, FailsWithoutADisplayUnlessADriverIsNamed) {
    const NoDisplayCase cases[] = {
        {":7731", nullptr, "no display: cannot open the X display ':7731'"},
        {nullptr, "velkaro-none", "no display: cannot open the Wayland display 'velkaro-none'"},
        {":7731", "velkaro-none",
         "no display: cannot open the X display ':7731' or the Wayland display 'velkaro-none'"},
        {nullptr, nullptr, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
    };
    sdltestutil::TempDir runtime;  // holds no Wayland socket, whatever desktop runs the tests
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.reason);
        sdltestutil::ScopedEnv noDriver("SDL_VIDEODRIVER", nullptr);
        sdltestutil::ScopedEnv x("DISPLAY", c.x);
        sdltestutil::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        sdltestutil::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
        EXPECT_EQ(kit::start(), -1);
        EXPECT_EQ(SDL_WasInit(0), 0u) << "nothing left open";
        EXPECT_EQ(kit::lastError(),
                  std::string(c.reason) + "; Velkaro needs an X or Wayland display to show its window");
        EXPECT_EQ(kit::processMessages(), 0);
        kit::shutdown();
    }
    ASSERT_EQ(kit::start(), 0) << "SDL_VIDEODRIVER=offscreen again: " << kit::lastError();
    EXPECT_EQ(kit::lastError(), "");
    kit::shutdown();
}

TEST_F(SdlKitTest, ClockAdvances) {
    const std::int32_t before = kit::millis();
    SDL_Delay(30);
    EXPECT_GE(kit::millis() - before, 20);
}

TEST_F(SdlKitTest, WindowTitleAndIconApplyBeforeOrAfterStart) {
    const std::string icon = temp.file("icon.png");
    ASSERT_TRUE(sdltestutil::writePng(icon, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    kit::shutdown();
    kit::setWindowTitle("Velkaro Ver1.0");
    kit::setWindowIcon(icon);
    ASSERT_EQ(kit::start(), 0);
    SDL_Window* window = nullptr;  // the kit's only window; its id grows with every start
    for (Uint32 id = 1; !window && id < 100000; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Velkaro Ver1.0");
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    kit::setWindowTitle("Other");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Other");

    testing::internal::CaptureStderr();
    kit::setWindowIcon(temp.file("no-icon.png"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no-icon.png"), std::string::npos);
    kit::setWindowIcon("");
}

}  // namespace

// Every label of the board is text: with no font to be found the kit does not open a window
// that nobody could read, and says why. (fontconfig reads its configuration once per process;
// each test here runs in a process of its own.)
TEST(SdlKitStart, FailsWithoutAUsableFont) {
    sdltestutil::TempDir dir;
    {
        std::ofstream conf(dir.file("fonts.conf"));
        conf << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << dir.path()
             << "</cachedir></fontconfig>\n";
    }
    sdltestutil::ScopedEnv config("FONTCONFIG_FILE", dir.file("fonts.conf").c_str());
    EXPECT_EQ(kit::start(), -1);
    EXPECT_NE(kit::lastError().find("no usable font"), std::string::npos) << kit::lastError();
    EXPECT_EQ(SDL_WasInit(0), 0u) << "nothing left open";
    kit::shutdown();
}

namespace {

// What the input watch was told: each event and the pointer's place as it heard it.
struct Watched {
    Watched() {
        kit::setInputWatch([this](const kit::InputEvent& e) {
            events.push_back(e);
            int x = 0, y = 0;
            kit::getMousePosition(x, y);
            places.emplace_back(x, y);
        });
    }
    ~Watched() { kit::setInputWatch({}); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

    std::vector<kit::InputEvent> events;
    std::vector<std::pair<int, int>> places;
};

// The frame's wait listens for input: key and button events reach the watch before
// presentFrame returns, and the next processMessages still hands out all of them in order.
TEST_F(SdlKitTest, TheFrameWaitTellsTheWatchAndKeepsEveryEventForTheNextFrame) {
    using kit::InputKind;
    Watched log;
    std::vector<kit::InputEvent>& watched = log.events;
    std::vector<std::pair<int, int>>& places = log.places;
    kit::processMessages();
    kit::presentFrame();  // the pace starts here; the next present waits

    queueAt(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z), 100);
    queueAt(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z, true), 101);  // auto-repeat: nobody hears it
    queueAt(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 50, 60), 102);
    queueAt(keyEvent(SDL_KEYUP, SDL_SCANCODE_Z), 103);
    // Pushed from another thread while the main one waits in presentFrame.
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        queueAt(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 70, 80), 104);
    });
    const std::vector<kit::InputEvent> expected{
        {InputKind::keyDown, kit::key::z, 100},
        {InputKind::buttonDown, kit::mouseLeft, 102},
        {InputKind::keyUp, kit::key::z, 103},
        {InputKind::buttonUp, kit::mouseLeft, 104},
    };
    // A loaded machine may push the last one after this frame's wait: then the next one's.
    for (int frame = 0; frame < 100 && watched.size() < expected.size(); ++frame) kit::presentFrame();
    later.join();
    EXPECT_EQ(watched, expected);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[1], std::pair(50, 60)) << "a button's watch reads the button's own place";
    EXPECT_EQ(places[3], std::pair(70, 80));

    kit::processMessages();
    EXPECT_EQ(events(), expected);
    int x = 0, y = 0;
    kit::getMousePosition(x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(70, 80));
}

// An event that came while no wait listened (queued during the frame's own work) reaches
// the watch from processMessages, before the frame reads it; each event is told once.
TEST_F(SdlKitTest, AnEventOutsideTheWaitIsToldOnceByProcessMessages) {
    using kit::InputKind;
    Watched log;
    std::vector<kit::InputEvent>& watched = log.events;
    std::vector<std::pair<int, int>>& places = log.places;
    kit::processMessages();
    queueAt(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z), 200);
    queueAt(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40), 201);
    kit::processMessages();
    const std::vector<kit::InputEvent> expected{
        {InputKind::keyDown, kit::key::z, 200},
        {InputKind::buttonDown, kit::mouseLeft, 201},
    };
    EXPECT_EQ(watched, expected);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1], std::pair(30, 40)) << "a button's watch reads the button's own place";
    EXPECT_EQ(events(), expected);
    kit::processMessages();
    EXPECT_EQ(watched, expected) << "told once";
}

}  // namespace
