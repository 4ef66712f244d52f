// A long random session: the whole program on the headless kit, driven by a seeded
// generator through keys, clicks, drags, the wheel and clock jumps in all four modes,
// with the program's invariants checked after every frame. A failure names the seed
// and the frame, so the run can be replayed with VELKARO_SOAK_SEED / _FRAMES.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "modes/ModeSet.h"
#include "modes/NoteMode.h"
#include "modes/OscillatorMode.h"
#include "modes/PracticeMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMark.h"
#include "modes/TapeMode.h"
#include "panel/ControlPanel.h"
#include "tests/unit/Harness.h"

namespace {

// Replay parameters; the command line (--seed=, --frames=) overrides the environment.
std::uint32_t gSeed = 1;
long gFrames = 100000;

namespace key = kit::key;

const int allKeys[] = {key::z,     key::f5,    key::space,       key::escape,     key::b,
                       key::left,  key::right, key::up,          key::down,       key::keypadPlus,
                       key::keypadMinus, key::pageUp, key::pageDown, key::home};

struct Point {
    int x, y;
};
// Step buttons: decrease at x 620, increase at x 780, one pair per row.
constexpr int decreaseX = 620, increaseX = 780;
constexpr int modeRowY = 46, playTimeRowY = 296, drawSpeedRowY = 366, speedRowY = 576;
const int stepRowsY[] = {46, 296, 366, 436, 506, 576};
const Point stopButton{670, 100}, restartButton{700, 100}, playButton{730, 100};
const Point demoButton{666, 130}, blindButton{734, 130};
const Point imageButtons[] = {{670, 100}, {700, 100}, {730, 100}, {666, 130}, {734, 130},
                              {666, 160}, {734, 160}, {634, 190}, {700, 190}, {766, 190}};

// Lists longer than this are taken as broken links (a ring that never closes).
constexpr long listLimit = 100000;
constexpr int tapeMarkLimit = 10000;

bool isFlag(int v) { return v == 0 || v == 1; }
bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// ---- invariants ---------------------------------------------------------------------

class Checker {
public:
    std::string check() {
        if (!theApp) return "theApp is gone";
        const App& app = *theApp;
        checkModeObjects(app);
        checkPanel(app);
        checkSettings(app);
        checkFlags(app);
        checkMarks(app);
        return out_.str();
    }

private:
    template <typename T>
    void fail(const T& what) {
        if (out_.tellp() == 0) out_ << what;
    }

    void checkModeObjects(const App& app) {
        if (!app.modeSet) return fail("no ModeSet");
        const ModeSet& m = *app.modeSet;
        const int filled = (m.oscillator != nullptr) + (m.note != nullptr) + (m.tape != nullptr) +
                           (m.randomSend != nullptr);
        if (filled != 1) fail("ModeSet holds " + std::to_string(filled) + " mode objects");
        const bool right = (app.mode == oscillatorMode && m.oscillator) || (app.mode == noteMode && m.note) ||
                           (app.mode == tapeMode && m.tape) || (app.mode == randomSendMode && m.randomSend);
        if (!right) fail("the mode object is not the one of mode " + std::to_string(app.mode));
    }

    void checkPanel(const App& app) {
        if (!app.panel) return fail("no ControlPanel");
        const ControlPanel& p = *app.panel;
        if (!p.waveformRow || !p.toneRow || !p.speedRow || !p.modeRow || !p.drawSpeedRow)
            fail("a setting row that is always there is missing");
        const bool members[] = {p.playTimeRow != nullptr,    p.playPauseButton != nullptr,
                                p.stopButton != nullptr,     p.restartButton != nullptr,
                                p.demoButton != nullptr,     p.englishButton != nullptr,
                                p.japaneseButton != nullptr, p.numberButton != nullptr,
                                p.signButton != nullptr,     p.ieButton != nullptr,
                                p.blindButton != nullptr};
        const bool wanted = app.mode == randomSendMode;
        for (bool present : members)
            if (present != wanted) fail("random-send panel members present outside mode 3 or missing in it");
    }

    void checkSettings(const App& app) {
        std::ostringstream s;
        if (app.speedCpm < 5 || app.speedCpm > 300) s << "speedCpm " << app.speedCpm << ' ';
        if (app.toneHz < 110 || app.toneHz > 880) s << "toneHz " << app.toneHz << ' ';
        if (app.waveform < 0 || app.waveform > 5) s << "waveform " << app.waveform << ' ';
        if (app.playMinutes < 1 || app.playMinutes > 10) s << "playMinutes " << app.playMinutes << ' ';
        if (!(app.drawSpeed >= 1.0 && app.drawSpeed <= 10.0)) s << "drawSpeed " << app.drawSpeed << ' ';
        // Starting from the defaults, the random-send speed only ever comes from drawSpeed.
        if (!(app.sendDrawSpeed >= 1.0 && app.sendDrawSpeed <= 10.0)) s << "sendDrawSpeed " << app.sendDrawSpeed << ' ';
        if (app.mode < 0 || app.mode > 3) s << "mode " << app.mode << ' ';
        if (!near(app.dotMs, 60000.0 / (app.speedCpm * 10))) s << "dotMs " << app.dotMs << ' ';
        if (!near(app.dotPixels, app.dotMs * app.drawSpeed / (1000.0 / app.framesPerSecond)))
            s << "dotPixels " << app.dotPixels << ' ';
        if (!near(app.playbackRate, app.toneHz / 440.0 * 44100.0)) s << "playbackRate " << app.playbackRate << ' ';
        if (app.toneSound != app.toneSounds[std::clamp(app.waveform, 0, 5)]) s << "toneSound not of the waveform ";
        if (app.toneSound >= 0 && headless::sound(app.toneSound).frequency != static_cast<int>(app.playbackRate))
            s << "tone frequency " << headless::sound(app.toneSound).frequency << ' ';
        if (s.tellp() != 0) fail("setting out of range or inconsistent: " + s.str());
    }

    void checkFlags(const App& app) {
        const int flags[] = {app.keyWasDown, app.keyDown,   app.toneOn,    app.sendRunning,
                             app.sendRestart, app.demoOn,   app.englishSet, app.numbersOn,
                             app.signsOn,    app.wiWeOn,    app.blindOn,   app.sendEditable};
        for (int f : flags)
            if (!isFlag(f)) fail("a flag holds " + std::to_string(f));
        const RandomSendMode* send = app.modeSet ? app.modeSet->randomSend.get() : nullptr;
        if (send) {
            const int expected = send->markCount == 0 ? 1 : 0;
            if (app.sendEditable != expected)
                fail("sendEditable " + std::to_string(app.sendEditable) + " with markCount " +
                     std::to_string(send->markCount));
        } else {
            if (app.sendEditable != 1) fail("sendEditable 0 outside mode 3");
            if (app.sendRunning != 0 || app.sendRestart != 0) fail("transmission flags set outside mode 3");
        }
    }

    // Walks a TapeMark ring; returns its node count including the head, or -1 when broken.
    long walkTapeMarks(const TapeMark* head, const TapeMark* openMark, bool leftToRight, const char* name) {
        if (!head) {
            fail(std::string(name) + ": no head");
            return -1;
        }
        long count = 1;
        bool openSeen = openMark == nullptr;
        for (const TapeMark* m = head;; m = m->next) {
            if (!m->next || m->next->prev != m) {
                fail(std::string(name) + ": next->prev is not the node");
                return -1;
            }
            if (m->next == head) break;
            const TapeMark* n = m->next;
            if (++count > listLimit) {
                fail(std::string(name) + ": ring does not close");
                return -1;
            }
            if (std::isnan(n->start) || std::isnan(n->end)) fail(std::string(name) + ": NaN position");
            if (n == openMark) {
                openSeen = true;
                if (n->open != 1) fail(std::string(name) + ": openMark is closed");
            } else if (n->open != 0) {
                fail(std::string(name) + ": an open mark that is not openMark");
            }
            const double along = leftToRight ? n->end - n->start : n->start - n->end;
            if (along < -1e-6) fail(std::string(name) + ": a mark of negative length");
        }
        if (!openSeen) fail(std::string(name) + ": openMark is not in the list");
        return count;
    }

    void checkMarks(const App& app) {
        int expectedCount = 0;
        if (!app.modeSet) return;
        if (const NoteMode* note = app.modeSet->note.get()) {
            if (std::isnan(note->penX) || std::isnan(note->previousX) || std::isnan(note->lineY))
                fail("note: NaN position");
        }
        if (const TapeMode* tape = app.modeSet->tape.get()) {
            if (std::isnan(tape->scrollOffset)) fail("tape: NaN scroll offset");
            const long n = walkTapeMarks(tape->head, tape->openMark, true, "tape");
            if (n > tapeMarkLimit + 1) fail("tape holds more than the mark limit: " + std::to_string(n - 1));
            expectedCount += static_cast<int>(n);
        }
        if (const RandomSendMode* send = app.modeSet->randomSend.get()) {
            if (std::isnan(send->scrollOffset) || std::isnan(send->nextY) || std::isnan(send->startBottom))
                fail("random send: NaN position");
            expectedCount += static_cast<int>(walkTapeMarks(send->keyedMarks, send->openMark, false, "keyed"));
            checkSentMarks(*send);
        }
        if (app.tapeMarkCount != expectedCount)
            fail("tapeMarkCount " + std::to_string(app.tapeMarkCount) + ", marks and heads alive " +
                 std::to_string(expectedCount));
    }

    void checkSentMarks(const RandomSendMode& send) {
        const SentMark* head = send.sentMarks;
        if (!head) return fail("sent: no head");
        long count = 0;
        for (const SentMark* m = head;; m = m->next) {
            if (!m->next || m->next->prev != m) return fail("sent: next->prev is not the node");
            if (m->next == head) break;
            const SentMark* n = m->next;
            if (++count > listLimit) return fail("sent: ring does not close");
            if (std::isnan(n->bottom) || std::isnan(n->top)) fail("sent: NaN position");
            if (!(n->bottom > n->top)) fail("sent: a mark without length");
            // Laid out upward in sending order: each mark starts above the previous one's top.
            if (m != head && !(n->bottom < m->top + 1e-6)) fail("sent: marks out of order");
            if (!isFlag(n->lit)) fail("sent: lit not 0/1");
        }
        if (count != send.markCount)
            fail("sent: " + std::to_string(count) + " marks in the list, markCount " + std::to_string(send.markCount));
    }

    std::ostringstream out_;
};

// ---- the random user ------------------------------------------------------------------

class Session {
public:
    Session(std::uint32_t seed, long frames) : seed_(seed), total_(frames), rng_(seed) { start(nullptr); }

    void run() {
        while (!done()) episode();
        if (!failed_) shutDownAndCheckSaved();
        printCoverage();
    }

    bool failed() const { return failed_; }
    long frame() const { return frame_; }

private:
    // ---- framework

    bool done() const { return failed_ || frame_ >= total_; }

    void start(const char* settings) {
        harness_ = std::make_unique<AppHarness>(settings);
        if (!harness_->started()) return failWith("the program did not start");
        // Program's own rand() follows the session seed, so a failure replays exactly.
        std::srand(static_cast<unsigned>(rng_()));
        held_.clear();
        buttons_ = 0;
    }

    void failWith(const std::string& what) {
        if (failed_) return;
        failed_ = true;
        ADD_FAILURE() << "soak failure, seed " << seed_ << " frame " << frame_ << ": " << what
                      << "\nreplay: VELKARO_SOAK_SEED=" << seed_ << " VELKARO_SOAK_FRAMES=" << frame_
                      << " tests/soak/velkaro_soak_tests";
    }

    // One frame of the program, then every invariant.
    void step() {
        if (done()) return;
        headless::clearDrawLog();  // the log would otherwise grow for the whole session
        ++frame_;
        if (!frameLoop::runFrame()) return failWith("the frame loop asked to quit");
        std::string problem = Checker().check();
        if (!problem.empty()) return failWith(problem);
        count();
    }

    // What the session went through, printed at the end to show its reach.
    struct Coverage {
        long framesInMode[4] = {};
        long framesSending = 0;
        long longestSend = 0;
        long texts = 0;
        int mostSentMarks = 0;
        int mostTapeMarks = 0;
        int tapeLimitClears = 0;
        int clockWraps = 0;
        int restarts = 0;
    };
    void count() {
        const App& a = app();
        ++seen_.framesInMode[std::clamp(a.mode, 0, 3)];
        const bool sending = a.mode == randomSendMode && a.sendRunning == 1;
        runLength_ = sending ? runLength_ + 1 : 0;
        seen_.framesSending += sending;
        seen_.longestSend = std::max(seen_.longestSend, runLength_);
        if (const RandomSendMode* send = a.modeSet->randomSend.get()) {
            if (send->markCount > 0 && lastMarkCount_ == 0) ++seen_.texts;
            lastMarkCount_ = send->markCount;
            seen_.mostSentMarks = std::max(seen_.mostSentMarks, send->markCount);
        } else {
            lastMarkCount_ = 0;
        }
        if (a.modeSet->tape) {
            if (a.tapeMarkCount < lastTapeCount_ - 5000) ++seen_.tapeLimitClears;
            seen_.mostTapeMarks = std::max(seen_.mostTapeMarks, a.tapeMarkCount - 1);
        }
        lastTapeCount_ = a.tapeMarkCount;
        const std::int32_t now = kit::millis();
        if (now < 0 && lastClock_ > INT32_MAX - 100000) ++seen_.clockWraps;
        lastClock_ = now;
    }
    void printCoverage() const {
        std::cout << "frames in modes 0..3: " << seen_.framesInMode[0] << ' ' << seen_.framesInMode[1] << ' '
                  << seen_.framesInMode[2] << ' ' << seen_.framesInMode[3] << "; sending " << seen_.framesSending
                  << " (longest " << seen_.longestSend << "), texts " << seen_.texts << ", most sent marks "
                  << seen_.mostSentMarks << "; most tape marks " << seen_.mostTapeMarks << ", limit clears "
                  << seen_.tapeLimitClears << "; clock wraps " << seen_.clockWraps << ", restarts "
                  << seen_.restarts << '\n';
    }
    void steps(long n) {
        for (long i = 0; i < n && !done(); ++i) step();
    }

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    App& app() { return *theApp; }

    void press(int code) {
        headless::pressKey(code);
        held_.insert(code);
    }
    void release(int code) {
        headless::releaseKey(code);
        held_.erase(code);
    }
    void toggleKey(int code) { held_.count(code) ? release(code) : press(code); }
    void tap(int code) {
        press(code);
        step();
        release(code);
        step();
    }
    void releaseEverything() {
        headless::releaseAllKeys();
        held_.clear();
        setButtons(0);
        step();
    }
    void setButtons(int b) {
        buttons_ = b;
        headless::setMouseButtons(b);
    }
    void click(Point p) {
        if (buttons_ != 0) {
            setButtons(0);
            step();
        }
        headless::moveMouse(p.x, p.y);
        setButtons(kit::mouseLeft);
        step();
        setButtons(0);
        step();
    }
    // Button held while the mouse travels from a to b over a few frames.
    void drag(Point a, Point b) {
        headless::moveMouse(a.x, a.y);
        setButtons(kit::mouseLeft);
        step();
        const int n = uniform(1, 8);
        for (int i = 1; i <= n && !done(); ++i) {
            headless::moveMouse(a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n);
            step();
        }
        setButtons(0);
        step();
    }

    Point somewhereOnTheBoard() {
        Point p{};
        switch (uniform(0, 3)) {
        case 0:
            p = {chance(0.5) ? decreaseX : increaseX, stepRowsY[uniform(0, 5)]};
            break;
        case 1:
            p = imageButtons[uniform(0, 9)];
            break;
        case 2:
            return {uniform(600, 799), uniform(0, 599)};
        default:
            return {uniform(-20, 820), uniform(-20, 620)};
        }
        // Around the hit box edges too.
        return {p.x + uniform(-30, 30) * uniform(0, 1), p.y + uniform(-15, 15) * uniform(0, 1)};
    }

    void clockJump() {
        switch (uniform(0, 4)) {
        case 0:
            headless::advanceClock(uniform(0, 3000));
            break;
        case 1:
            headless::advanceClock(uniform(3000, 10000000));
            break;
        case 2:  // just before the wrap of the millisecond counter
            headless::setClock(INT32_MAX - uniform(0, 2000));
            break;
        case 3:
            headless::setClock(static_cast<std::int32_t>(rng_()));
            break;
        default:
            headless::advanceClock(-uniform(1, 5000));  // a clock that steps back
            break;
        }
    }

    // Z held and released with human-like timing; call once per frame.
    void keyRhythm(int maxHold, int maxGap) {
        if (zLeft_-- > 0) return;
        if (held_.count(key::z)) {
            release(key::z);
            zLeft_ = uniform(0, maxGap);
        } else {
            press(key::z);
            zLeft_ = uniform(0, maxHold);
        }
    }

    // ---- steering

    void gotoMode(int target) {
        if (held_.size() || buttons_) releaseEverything();
        const bool right = chance(0.5);
        for (int i = 0; i < 8 && !done() && app().mode != target; ++i)
            click({right ? increaseX : decreaseX, modeRowY});
    }

    // Clicks a row's step buttons until value() reaches target (or a bounded number of tries).
    template <typename Value>
    void stepRowTo(int rowY, int target, Value value, int maxClicks) {
        for (int i = 0; i < maxClicks && !done(); ++i) {
            const int v = value();
            if (v == target) break;
            click({v < target ? increaseX : decreaseX, rowY});
        }
    }

    // ---- episodes

    void episode() {
        const int kind = uniform(0, 99);
        if (kind < 20)
            chaos(uniform(50, 2000));
        else if (kind < 50)
            randomSend();
        else if (kind < 62)
            tape();
        else if (kind < 72)
            note();
        else if (kind < 77)
            keyingStorm();
        else if (kind < 85)
            oscillator();
        else if (kind < 92)
            restartProgram();
        else
            settingsTour();
    }

    // Everything at random: keys, mouse, drags, wheel and clock.
    void chaos(long n) {
        for (long i = 0; i < n && !done(); ++i) {
            if (chance(0.08)) toggleKey(chance(0.3) ? key::z : allKeys[uniform(0, 13)]);
            if (chance(0.05)) {
                const Point p = somewhereOnTheBoard();
                headless::moveMouse(p.x, p.y);
            }
            if (chance(0.03)) setButtons(buttons_ ? 0 : kit::mouseLeft);
            if (chance(0.005)) drag(somewhereOnTheBoard(), somewhereOnTheBoard());
            if (chance(0.01)) headless::turnWheel(uniform(-3, 3));
            if (chance(0.005)) headless::turnWheelUnits(uniform(-200, 200));
            if (chance(0.0005)) headless::turnWheel(uniform(-20000, 20000));  // a free-spinning wheel
            if (chance(0.002)) clockJump();
            if (chance(0.0005)) releaseEverything();
            step();
        }
    }

    void oscillator() {
        gotoMode(oscillatorMode);
        const long n = uniform(200, 2000);
        for (long i = 0; i < n && !done(); ++i) {
            keyRhythm(40, 60);
            if (chance(0.003)) tap(allKeys[uniform(0, 13)]);
            if (chance(0.001)) clockJump();
            step();
        }
    }

    void note() {
        gotoMode(noteMode);
        const long n = uniform(500, 8000);
        for (long i = 0; i < n && !done(); ++i) {
            keyRhythm(uniform(0, 1) ? 10 : 60, 90);
            if (chance(0.001)) tap(key::space);
            if (chance(0.001)) clockJump();
            if (chance(0.0005)) click({increaseX, drawSpeedRowY});
            step();
        }
    }

    void tape() {
        gotoMode(tapeMode);
        const long n = uniform(500, 8000);
        for (long i = 0; i < n && !done(); ++i) {
            keyRhythm(40, 120);
            if (chance(0.003)) headless::turnWheel(uniform(-4, 4));
            if (chance(0.002)) toggleKey(chance(0.5) ? key::pageUp : key::pageDown);
            if (chance(0.002)) toggleKey(key::home);
            if (chance(0.0005)) tap(key::space);
            if (chance(0.001)) clockJump();
            if (chance(0.0005)) click({chance(0.5) ? increaseX : decreaseX, drawSpeedRowY});
            step();
        }
    }

    // Key down every other frame in Tape mode until the mark limit clears the tape.
    void keyingStorm() {
        gotoMode(tapeMode);
        if (chance(0.5)) headless::setClock(INT32_MAX - uniform(0, 200000));
        const long n = chance(0.5) ? uniform(2000, 6000) : uniform(2 * tapeMarkLimit + 2, 2 * tapeMarkLimit + 600);
        for (long i = 0; i < n && !done(); ++i) {
            toggleKey(key::z);
            step();
        }
        release(key::z);
    }

    void randomSend() {
        gotoMode(randomSendMode);
        if (app().mode != randomSendMode) return;
        // A different character set now and then.
        for (int i = uniform(0, 3); i > 0 && !done(); --i) click(imageButtons[uniform(3, 9)]);
        const bool longText = chance(0.3);
        if (app().sendEditable == 0 && (longText || chance(0.6))) tap(key::escape);
        if (longText) {
            // Up to 3000 characters: about 18000 marks running for up to ten minutes.
            stepRowTo(speedRowY, uniform(100, 300), [this] { return app().speedCpm; }, 320);
            stepRowTo(playTimeRowY, uniform(5, 10), [this] { return app().playMinutes; }, 12);
        } else if (chance(0.5)) {
            const int speed = chance(0.2) ? (chance(0.5) ? 300 : 5) : uniform(5, 150);
            stepRowTo(speedRowY, speed, [this] { return app().speedCpm; }, 320);
            stepRowTo(playTimeRowY, uniform(1, 4), [this] { return app().playMinutes; }, 12);
        }
        if (chance(0.3))
            stepRowTo(drawSpeedRowY, uniform(2, 20), [this] { return static_cast<int>(app().drawSpeed * 2); }, 20);
        if (app().sendRunning == 0) chance(0.5) ? tap(key::space) : click(playButton);
        play(longText ? uniform(15000, 40000) : uniform(1000, 8000), longText ? 0.02 : 1.0);
    }

    bool textFinished() {
        const RandomSendMode* send = app().modeSet->randomSend.get();
        return send && send->markCount > 0 && send->sentMarks->prev->top >= 600.0;
    }

    // The transmission runs; the user keys along, and now and then (scaled by
    // `interruptions`) scrolls, restarts, stops or changes the drawing speed.
    void play(long n, double interruptions) {
        long pausedFor = 0;
        const double p = interruptions;
        for (long i = 0; i < n && !done() && app().mode == randomSendMode; ++i) {
            keyRhythm(uniform(0, 1) ? 6 : 20, 25);
            if (chance(0.0005 * p)) headless::turnWheel(uniform(-2, 2));
            if (chance(0.0005 * p)) toggleKey(chance(0.5) ? key::pageUp : key::pageDown);
            if (held_.count(key::pageUp) && chance(0.05)) release(key::pageUp);
            if (held_.count(key::pageDown) && chance(0.05)) release(key::pageDown);
            if (chance(0.0003 * p)) tap(key::home);
            if (chance(0.0003 * p)) click(restartButton);
            if (chance(0.0003)) click(demoButton);
            if (chance(0.0002)) tap(key::b);
            if (chance(0.0002 * p)) click({chance(0.5) ? increaseX : decreaseX, drawSpeedRowY});
            if (chance(0.0001)) clockJump();
            if (chance(0.0001 * p)) {
                tap(key::escape);
                tap(key::space);
            }
            step();
            if (done() || app().mode != randomSendMode) break;
            if (app().sendRunning == 0 && ++pausedFor > 30) {
                pausedFor = 0;
                if (textFinished()) {
                    if (chance(0.5)) return;
                    chance(0.5) ? click(restartButton) : tap(key::escape);
                }
                chance(0.5) ? tap(key::space) : click(playButton);
            }
        }
    }

    void settingsTour() {
        for (int i = uniform(5, 40); i > 0 && !done(); --i) {
            if (chance(0.5))
                click({chance(0.5) ? increaseX : decreaseX, stepRowsY[uniform(0, 5)]});
            else
                tap(allKeys[uniform(5, 11)]);  // arrows and keypad plus/minus
        }
    }

    // Shut down (writing the settings) and start again from the written file: every
    // setting must come back as it was, with the mode back at 0.
    struct Saved {
        int playMinutes, waveform, toneHz, speedCpm, englishSet, numbersOn, signsOn, wiWeOn, blindOn;
        double drawSpeed, sendDrawSpeed;
    };
    Saved expectedAfterSave() {
        const App& a = app();
        Saved s{a.playMinutes, a.waveform, a.toneHz,  a.speedCpm,    a.englishSet, a.numbersOn,
                a.signsOn,     a.wiWeOn,   a.blindOn, a.drawSpeed,   a.sendDrawSpeed};
        if (const RandomSendMode* send = a.modeSet->randomSend.get()) {
            // Leaving mode 3 hands the drawing speeds back.
            s.sendDrawSpeed = a.drawSpeed;
            s.drawSpeed = send->savedDrawSpeed;
        }
        return s;
    }
    std::string compare(const Saved& s) {
        const App& a = app();
        std::ostringstream d;
        if (a.playMinutes != s.playMinutes) d << "playMinutes " << a.playMinutes << " != " << s.playMinutes << ' ';
        if (a.waveform != s.waveform) d << "waveform " << a.waveform << " != " << s.waveform << ' ';
        if (a.toneHz != s.toneHz) d << "toneHz " << a.toneHz << " != " << s.toneHz << ' ';
        if (a.speedCpm != s.speedCpm) d << "speedCpm " << a.speedCpm << " != " << s.speedCpm << ' ';
        if (a.englishSet != s.englishSet || a.numbersOn != s.numbersOn || a.signsOn != s.signsOn ||
            a.wiWeOn != s.wiWeOn || a.blindOn != s.blindOn)
            d << "character set flags ";
        if (std::fabs(a.drawSpeed - s.drawSpeed) > 1e-6) d << "drawSpeed " << a.drawSpeed << " != " << s.drawSpeed << ' ';
        if (std::fabs(a.sendDrawSpeed - s.sendDrawSpeed) > 1e-6)
            d << "sendDrawSpeed " << a.sendDrawSpeed << " != " << s.sendDrawSpeed << ' ';
        if (a.mode != oscillatorMode) d << "mode " << a.mode << ' ';
        return d.str();
    }
    void restartProgram() {
        const Saved saved = expectedAfterSave();
        harness_->stop();
        const std::string text = harness_->folder.readSettings();
        harness_.reset();
        ++seen_.restarts;
        start(text.c_str());
        if (failed_) return;
        const std::string diff = compare(saved);
        if (!diff.empty()) return failWith("settings changed across a restart: " + diff);
        step();
    }
    void shutDownAndCheckSaved() {
        restartProgram();
        harness_->stop();
    }

    std::uint32_t seed_;
    long total_;
    long frame_ = 0;
    bool failed_ = false;
    std::mt19937 rng_;
    std::unique_ptr<AppHarness> harness_;
    std::set<int> held_;
    int buttons_ = 0;
    int zLeft_ = 0;
    Coverage seen_;
    long runLength_ = 0;
    int lastMarkCount_ = 0;
    int lastTapeCount_ = 0;
    std::int32_t lastClock_ = 0;
};

TEST(Soak, RandomSessionKeepsEveryInvariant) {
    std::cout << "seed " << gSeed << ", " << gFrames << " frames\n";
    Session session(gSeed, gFrames);
    session.run();
    EXPECT_FALSE(session.failed());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* s = std::getenv("VELKARO_SOAK_SEED")) gSeed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    if (const char* f = std::getenv("VELKARO_SOAK_FRAMES")) gFrames = std::strtol(f, nullptr, 10);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seed=", 0) == 0) gSeed = static_cast<std::uint32_t>(std::strtoul(arg.c_str() + 7, nullptr, 10));
        if (arg.rfind("--frames=", 0) == 0) gFrames = std::strtol(arg.c_str() + 9, nullptr, 10);
    }
    return RUN_ALL_TESTS();
}
