// A long random session: the whole program on the headless kit, driven by a seeded
// generator through keys, clicks, drags, the wheel and clock jumps in all four modes,
// with the program's invariants checked after every frame. A failure names the seed
// and the frame, so the run can be replayed with VELKARO_SOAK_SEED / _FRAMES.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "modes/CopyMode.h"
#include "modes/EchoMode.h"
#include "modes/NoteMode.h"
#include "modes/OscillatorMode.h"
#include "core/Millis.h"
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

const int allKeys[] = {key::z,           key::f5,     key::space,    key::escape, key::b,
                       key::left,        key::right,  key::up,       key::down,   key::keypadPlus,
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

// Where the program draws, as the user sees it.
constexpr double tapePenX = 590.0;
constexpr double notePageFirst = 10.0, noteRightMargin = 590.0, noteLastLine = 590.0;
constexpr int sentMarkLeftX = 293;
constexpr kit::Colour litGreen = 0x00FF00;

// What the board must show for the mode and the waveform.
const std::array<const char*, modeCount> modeNames{"発振器", "ノート", "テープ", "乱数送信", "聞き取り", "反復"};
const std::array<const char*, waveformCount> waveformNames{"正弦波",     "矩形波",   "三角波",
                                                           "ノコギリ波", "パルス波", "パルス波2"};

bool finite(double v) { return std::isfinite(v); }
bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }
// Looser, for positions that summed many moves.
bool nearPosition(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

std::string oneDecimal(double v) {
    char number[32];
    std::snprintf(number, sizeof number, "%0.1f", v);
    return number;
}

// ---- invariants ---------------------------------------------------------------------

class Checker {
public:
    // Called after every frame; remembers the open keyed mark from one frame to the next.
    std::string check(const App& app) {
        out_.str("");
        out_.clear();
        checkModeObject(app);
        checkPanel(app);
        checkSettings(app);
        checkTone(app);
        checkTransmission(app);
        checkNote(app);
        checkMarks(app);
        return out_.str();
    }

private:
    template <typename T>
    void fail(const T& what) {
        if (out_.tellp() == 0) out_ << what;
    }

    // The variant holds one object by construction; it must be the current mode's.
    void checkModeObject(const App& app) {
        const bool right = (app.mode() == Mode::oscillator && app.modeAs<OscillatorMode>()) ||
                           (app.mode() == Mode::note && app.modeAs<NoteMode>()) ||
                           (app.mode() == Mode::tape && app.modeAs<TapeMode>()) ||
                           (app.mode() == Mode::randomSend && app.modeAs<RandomSendMode>()) ||
                           (app.mode() == Mode::copy && app.modeAs<CopyMode>()) ||
                           (app.mode() == Mode::echo && app.modeAs<EchoMode>());
        if (!right)
            fail("the mode object is not the one of mode " + std::to_string(static_cast<int>(app.mode())));
    }

    void checkPanel(const App& app) {
        const ControlPanel& p = app.panel();
        using R = SettingRow::Which;
        using W = ButtonWidget::Which;
        for (R which : {R::waveform, R::tone, R::speed, R::mode})
            if (!p.row(which)) fail("a setting row that is always there is missing");
        // Copy and echo have the effective speed in the drawing speed's place, and their own
        // play buttons; their character buttons follow the material.
        const bool drill = app.mode() == Mode::copy || app.mode() == Mode::echo;
        if ((p.row(R::drawSpeed) != nullptr) == drill) fail("the drawing-speed row where it does not belong");
        if ((p.row(R::effectiveSpeed) != nullptr) != drill || (p.row(R::material) != nullptr) != drill)
            fail("copy's rows outside copy and echo, or missing in them");
        if ((p.widget(W::copyStart) != nullptr) != drill) fail("copy's play button where it does not belong");
        const bool wanted = app.mode() == Mode::randomSend;
        if ((p.row(R::playTime) != nullptr) != (wanted || app.mode() == Mode::copy))
            fail("the playback-time row outside random send and copy or missing in them");
        for (W which : {W::playPause, W::stop, W::restart, W::demo, W::blind})
            if ((p.widget(which) != nullptr) != wanted)
                fail("random-send picture buttons present outside random send or missing in it");
        if (!drill)
            for (W which : {W::english, W::japanese, W::number, W::sign, W::ie})
                if ((p.widget(which) != nullptr) != wanted)
                    fail("random-send character buttons present outside random send or missing in it");

        // Every row shows the value as it stands after the frame, whatever slot changed it.
        const Settings& s = app.settings();
        auto shows = [&](R which, const std::string& text) {
            if (const SettingRow* row = p.row(which); row && row->value() != text)
                fail("row " + std::to_string(static_cast<int>(which)) + " shows '" + row->value() +
                     "', not '" + text + "'");
        };
        shows(R::mode, modeNames[static_cast<std::size_t>(app.mode())]);
        shows(R::waveform, waveformNames[static_cast<std::size_t>(s.waveform)]);
        shows(R::tone, std::to_string(s.toneHz) + "[Hz]");
        shows(R::speed, std::to_string(s.speedCpm) + "[字/分]");
        shows(R::playTime, std::to_string(s.playMinutes) + "[分]");
        shows(R::drawSpeed, oneDecimal(app.drawSpeed()) + "[倍]");
    }

    void checkSettings(const App& app) {
        const Settings& st = app.settings();
        std::ostringstream s;
        if (st.speedCpm < Settings::minSpeedCpm || st.speedCpm > Settings::maxSpeedCpm)
            s << "speedCpm " << st.speedCpm << ' ';
        if (st.toneHz < Settings::minToneHz || st.toneHz > Settings::maxToneHz)
            s << "toneHz " << st.toneHz << ' ';
        const int waveform = static_cast<int>(st.waveform);
        if (waveform < 0 || waveform >= waveformCount) s << "waveform " << waveform << ' ';
        if (st.playMinutes < Settings::minPlayMinutes || st.playMinutes > Settings::maxPlayMinutes)
            s << "playMinutes " << st.playMinutes << ' ';
        if (!(st.drawSpeed >= Settings::minDrawSpeed && st.drawSpeed <= Settings::maxDrawSpeed))
            s << "drawSpeed " << st.drawSpeed << ' ';
        // Starting from the defaults, the random-send speed only ever comes through the board's range.
        if (!(st.sendDrawSpeed >= Settings::minDrawSpeed && st.sendDrawSpeed <= Settings::maxDrawSpeed))
            s << "sendDrawSpeed " << st.sendDrawSpeed << ' ';
        const int mode = static_cast<int>(app.mode());
        if (mode < 0 || mode >= modeCount) s << "mode " << mode << ' ';
        const double current = app.mode() == Mode::randomSend ? st.sendDrawSpeed : st.drawSpeed;
        if (app.drawSpeed() != current) s << "drawSpeed() " << app.drawSpeed() << " is not the mode's ";
        if (!near(app.dotMs(), 60000.0 / (st.speedCpm * 10))) s << "dotMs " << app.dotMs() << ' ';
        if (!near(app.dotPixels(), app.dotMs() * app.drawSpeed() / (1000.0 / 60.0)))
            s << "dotPixels " << app.dotPixels() << ' ';
        if (s.tellp() != 0) fail("setting out of range or inconsistent: " + s.str());
    }

    // The side tone: the chosen voice at the chosen pitch, sounding exactly while a gate
    // is open, and no other voice left sounding.
    void checkTone(const App& app) {
        const SideTone& tone = app.tone();
        const Settings& st = app.settings();
        if (tone.playbackRate() != static_cast<int>(st.toneHz / 440.0 * 44100.0))
            fail("playbackRate " + std::to_string(tone.playbackRate()) + " for " + std::to_string(st.toneHz) +
                 " Hz");
        if (tone.voice() != tone.voiceOf(st.waveform)) fail("the voice is not the waveform's");
        const int voice = tone.voice().handle;
        if (voice < 0) return fail("the tone voice did not load");
        const headless::SoundState& sound = headless::sound(voice);
        if (sound.frequency != tone.playbackRate())
            fail("tone frequency " + std::to_string(sound.frequency) + ", rate " +
                 std::to_string(tone.playbackRate()));
        if (sound.playing != tone.userGateOpen())
            fail(std::string("the voice's loop is ") + (sound.playing ? "playing" : "silent") +
                 " with the user's gate " + (tone.userGateOpen() ? "open" : "closed"));
        // Every demo span the tone still expects to sound is live in the kit, on the demo's
        // voice of the same waveform, which sounds the interval above and never loops.
        if (tone.demoVoice() != tone.demoVoiceOf(st.waveform)) fail("the demo's voice is not the waveform's");
        const headless::SoundState& demo = headless::sound(tone.demoVoice().handle);
        if (demo.frequency != tone.demoPlaybackRate() || tone.demoPlaybackRate() < tone.playbackRate() ||
            tone.demoPlaybackRate() > 2 * tone.playbackRate() + 1)
            fail("demo frequency " + std::to_string(demo.frequency) + ", rate " +
                 std::to_string(tone.demoPlaybackRate()));
        if (demo.playing) fail("the demo's voice loops");
        const double now = kit::millis();
        for (const DemoSpan& d : tone.demoSpans()) {
            if (d.endMs() <= now) continue;
            const bool live =
                std::any_of(demo.spans.begin(), demo.spans.end(), [&d](const headless::SoundSpan& s) {
                    return !s.cancelled && s.startMs == d.startMs && s.lengthMs == d.lengthMs;
                });
            if (!live) fail("a demo span the tone expects is not live in the kit's demo voice");
        }
        for (int w = 0; w < waveformCount; ++w) {
            const SoundId other = tone.voiceOf(static_cast<Waveform>(w));
            if (other != tone.voice() && other.valid() && headless::sound(other.handle).playing)
                fail("waveform " + std::to_string(w) + "'s voice sounds, not the chosen one's");
        }
        // Only the key's press opens the user's gate; its release or an action closes it.
        if (tone.userGateOpen() && !app.straightKey().held())
            fail("the user's gate is open with the straight key up");
    }

    void checkTransmission(const App& app) {
        // Copy's and echo's texts have invariants of their own, tested with them.
        if (app.mode() == Mode::copy || app.mode() == Mode::echo) return;
        const RandomSendMode* send = app.modeAs<RandomSendMode>();
        if (!send) {
            if (!app.sendEditable()) fail("sendEditable false outside random send");
            if (app.sendRunning()) fail("a transmission runs outside random send");
            if (app.tone().demoPendingAfter(kit::millis()))
                fail("a demo span is pending outside random send");
            return;
        }
        if (app.sendEditable() == send->hasText()) fail("sendEditable does not follow whether a text exists");
        if (app.sendRunning() && !send->hasText()) fail("running without a text");
        if (send->restartPending()) fail("a restart still pending after the frame that asked for it");
        if (!send->keyedMarks().empty() && !send->hasText()) fail("keyed marks without a text");

        // The demo sounds only for a running text, and a lit mark of it has its span: one that
        // covers this frame's time or the frame before (the span ends as the mark's top reaches
        // the line, at most a frame before the mark goes dark). A mark whose top stands on the
        // line (to the rounding of its moves) has nothing left to sound: set off or turned on
        // just then, it gets no span.
        const std::vector<SentMark>& sent = send->sentMarks();
        const bool anyLit = std::any_of(
            sent.begin(), sent.end(), [](const SentMark& m) { return m.lit && m.top < readingLineY - 1e-6; });
        const SideTone& tone = app.tone();
        const double now = kit::millis();
        const bool demoRuns = app.demoOn() && app.sendRunning();
        if (!demoRuns && tone.demoPendingAfter(now))
            fail(std::string("a demo span is pending with demo ") + (app.demoOn() ? "on" : "off") +
                 ", running " + (app.sendRunning() ? "yes" : "no"));
        if (demoRuns && anyLit) {
            // Checked after the frame (its clock moved on). A clock jump short of a stall
            // (250 ms) moves the tape on with it, so the span still covers the frame.
            constexpr double slackMs = 2 * 1000.0 / 60.0 + 5.0;
            const bool covered = std::any_of(
                tone.demoSpans().begin(), tone.demoSpans().end(),
                [&](const DemoSpan& s) {
                    return millis::offset(s.startMs, now) <= 5.0 && millis::offset(s.endMs(), now) > -slackMs;
                });
            if (!covered) fail("a lit mark of the running demo has no span over this frame");
        }
        checkShownText(app, *send);
    }

    // What the frame drew of the text: green only on the reading line, one box per lit
    // mark, and no mark boxes at all in blind mode.
    void checkShownText(const App& app, const RandomSendMode& send) {
        int green = 0, outlines = 0;
        for (const headless::DrawOp& op : headless::drawLog()) {
            if (op.op != headless::Op::box || op.target != kit::backBuffer || op.x1 != sentMarkLeftX ||
                op.filled)
                continue;
            ++outlines;
            if (op.colour != litGreen) continue;
            ++green;
            if (!(op.y1 <= readingLineY && op.y2 >= readingLineY))
                fail("a lit mark drawn away from the reading line, at y " + std::to_string(op.y1) + ".." +
                     std::to_string(op.y2));
        }
        if (app.settings().blind) {
            if (outlines != 0) fail("sent marks drawn in blind mode");
            return;
        }
        const auto lit = std::count_if(send.sentMarks().begin(), send.sentMarks().end(),
                                       [](const SentMark& m) { return m.lit; });
        if (green != lit)
            fail(std::to_string(green) + " green boxes for " + std::to_string(lit) + " lit marks");
    }

    void checkNote(const App& app) {
        const NoteMode* note = app.modeAs<NoteMode>();
        if (!note) return;
        if (!finite(note->penX()) || !finite(note->previousX()) || !finite(note->lineY()))
            return fail("note: position not finite");
        // The pen stays on the page, and this frame's stroke runs forward.
        if (note->penX() < notePageFirst || note->penX() > noteRightMargin)
            fail("note: pen x " + std::to_string(note->penX()) + " off the page");
        if (note->lineY() < notePageFirst || note->lineY() > noteLastLine)
            fail("note: line y " + std::to_string(note->lineY()) + " off the page");
        if (note->previousX() < notePageFirst || note->previousX() > note->penX())
            fail("note: stroke from " + std::to_string(note->previousX()) + " to " +
                 std::to_string(note->penX()));
    }

    // Keyed marks, newest first: finite, never of negative length, at most one open, and
    // that one the newest and only while Z is held. `along` is +1 when marks grow toward
    // larger coordinates (the tape), -1 when they grow toward smaller ones (random send
    // runs down the screen).
    void checkKeyedMarks(const App& app, const std::deque<TapeMark>& marks, double along, const char* name) {
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const TapeMark& m = marks[i];
            if (!finite(m.start) || !finite(m.end)) return fail(std::string(name) + ": position not finite");
            if (along * (m.end - m.start) < -1e-6) fail(std::string(name) + ": a mark of negative length");
            if (m.open && i != 0) fail(std::string(name) + ": an open mark that is not the newest");
        }
        if (!marks.empty() && marks.front().open && !app.straightKey().held())
            fail(std::string(name) + ": a mark still open with the straight key up");
    }

    // The open keyed mark's end stays where the key went down and moves only when the
    // text is scrolled: end minus scroll offset keeps its value from the press on. (A
    // press after scrolling starts on the line itself, so the value differs per mark.)
    void checkOpenKeyedMark(const RandomSendMode& send) {
        if (!send.hasOpenMark()) {
            openAnchor_.reset();
            return;
        }
        const TapeMark& open = send.keyedMarks().front();
        const double anchor = open.end - send.scrollOffset();
        // Z stays held while a mark is open, so no new press can have replaced it.
        if (openAnchor_ && openCount_ == send.keyedMarks().size()) {
            if (!nearPosition(anchor, *openAnchor_))
                fail("keyed: the open mark's end moved to " + std::to_string(open.end) +
                     " with the scroll offset at " + std::to_string(send.scrollOffset()));
        } else if (open.end != readingLineY) {
            fail("keyed: a new mark starts at " + std::to_string(open.end) + ", off the reading line");
        }
        openAnchor_ = anchor;
        openCount_ = send.keyedMarks().size();
    }

    void checkMarks(const App& app) {
        int expectedCount = 0;
        if (const TapeMode* tape = app.modeAs<TapeMode>()) {
            if (!finite(tape->scrollOffset())) fail("tape: scroll offset not finite");
            const std::deque<TapeMark>& marks = tape->marks();
            if (marks.size() > TapeMode::markLimit)
                fail("tape holds more than the mark limit: " + std::to_string(marks.size()));
            checkKeyedMarks(app, marks, 1.0, "tape");
            // Keying brings the tape back to live first, so the open mark's end is on the pen
            // but for scrolling in this frame.
            if (tape->hasOpenMark() && !nearPosition(marks.front().end, tapePenX + tape->scrollOffset()))
                fail("tape: the open mark's end at " + std::to_string(marks.front().end) + ", pen at " +
                     std::to_string(tapePenX + tape->scrollOffset()));
            // Scrolling moves the whole tape: each mark stays right of the one keyed before it.
            for (std::size_t i = 1; i < marks.size(); ++i)
                if (marks[i].end > marks[i - 1].start + 1e-6) {
                    fail("tape: mark " + std::to_string(i) + " overlaps the newer one");
                    break;
                }
            if (tape->atLive() && tape->scrollOffset() != 0.0) fail("tape: live with a scroll offset");
            expectedCount = 1 + static_cast<int>(marks.size());
        }
        if (!app.modeAs<RandomSendMode>()) openAnchor_.reset();
        if (const RandomSendMode* send = app.modeAs<RandomSendMode>()) {
            if (!finite(send->scrollOffset()) || !finite(send->startBottom()))
                fail("random send: position not finite");
            checkKeyedMarks(app, send->keyedMarks(), -1.0, "keyed");
            checkOpenKeyedMark(*send);
            checkSentMarks(*send);
            expectedCount = 1 + static_cast<int>(send->keyedMarks().size());
        }
        if (app.tapeMarkCount() != expectedCount)
            fail("tapeMarkCount " + std::to_string(app.tapeMarkCount()) + ", marks and head " +
                 std::to_string(expectedCount));
    }

    void checkSentMarks(const RandomSendMode& send) {
        const std::vector<SentMark>& sent = send.sentMarks();
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const SentMark& n = sent[i];
            if (!finite(n.bottom) || !finite(n.top)) return fail("sent: position not finite");
            if (!(n.bottom > n.top)) return fail("sent: a mark without length");
            // Laid out upward in sending order: each mark starts above the previous one's top.
            if (i > 0 && !(n.bottom < sent[i - 1].top + 1e-6)) return fail("sent: marks out of order");
            const bool onLine = n.top <= readingLineY && n.bottom >= readingLineY;
            if (n.lit != onLine)
                return fail("sent: mark " + std::to_string(i) + (n.lit ? " lit off" : " dark on") +
                            " the reading line, " + std::to_string(n.top) + ".." + std::to_string(n.bottom));
        }
        if (!sent.empty() && sent.front().charIndex < 0) fail("sent: the text does not start a character");
    }

    std::ostringstream out_;
    std::optional<double> openAnchor_;  // random send's open keyed mark, last frame
    std::size_t openCount_ = 0;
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
        // The program's own generator follows the session seed, so a failure replays exactly.
        harness_ = std::make_unique<AppHarness>(settings, static_cast<unsigned>(rng_()));
        if (!harness_->started()) return failWith("the program did not start");
        checker_ = Checker{};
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
        headless::clearDrawLog();  // the log would otherwise grow for the whole session; the checks read this
                                   // frame's
        ++frame_;
        if (!harness_->loop.runFrame()) return failWith("the frame loop asked to quit");
        std::string problem = checker_.check(app());
        if (!problem.empty()) return failWith(problem);
        count();
    }

    // What the session went through, printed at the end to show its reach.
    struct Coverage {
        long framesInMode[modeCount] = {};
        long framesSending = 0;
        long longestSend = 0;
        long framesDemoSounding = 0;
        long texts = 0;
        int notePages = 0;
        std::size_t mostSentMarks = 0;
        std::size_t mostKeyedMarks = 0;
        std::size_t mostTapeMarks = 0;
        int tapeLimitClears = 0;
        int clockWraps = 0;
        int restarts = 0;
    };
    void count() {
        const App& a = app();
        ++seen_.framesInMode[static_cast<int>(a.mode())];
        const bool sending = a.sendRunning();
        runLength_ = sending ? runLength_ + 1 : 0;
        seen_.framesSending += sending;
        seen_.longestSend = std::max(seen_.longestSend, runLength_);
        seen_.framesDemoSounding += a.tone().demoSoundingAt(kit::millis());
        if (const RandomSendMode* send = a.modeAs<RandomSendMode>()) {
            const std::size_t n = send->sentMarks().size();
            if (n > 0 && lastSentCount_ == 0) ++seen_.texts;
            lastSentCount_ = n;
            seen_.mostSentMarks = std::max(seen_.mostSentMarks, n);
            seen_.mostKeyedMarks = std::max(seen_.mostKeyedMarks, send->keyedMarks().size());
        } else {
            lastSentCount_ = 0;
        }
        if (const NoteMode* note = a.modeAs<NoteMode>()) {
            // A full page, not Space, takes the pen back to the top from the last line.
            if (note->lineY() < lastLineY_ && lastLineY_ >= noteLastLine && note->penX() > notePageFirst)
                ++seen_.notePages;
            lastLineY_ = note->lineY();
        } else {
            lastLineY_ = 0.0;
        }
        if (const TapeMode* tape = a.modeAs<TapeMode>()) {
            const std::size_t n = tape->marks().size();
            if (n + 5000 < lastTapeCount_) ++seen_.tapeLimitClears;
            seen_.mostTapeMarks = std::max(seen_.mostTapeMarks, n);
            lastTapeCount_ = n;
        } else {
            lastTapeCount_ = 0;
        }
        const std::int32_t now = kit::millis();
        if (now < 0 && lastClock_ > INT32_MAX - 100000) ++seen_.clockWraps;
        lastClock_ = now;
    }
    void printCoverage() const {
        std::cout << "frames in modes 0..3: " << seen_.framesInMode[0] << ' ' << seen_.framesInMode[1] << ' '
                  << seen_.framesInMode[2] << ' ' << seen_.framesInMode[3] << "; sending "
                  << seen_.framesSending << " (longest " << seen_.longestSend << "), demo sounding "
                  << seen_.framesDemoSounding << ", texts " << seen_.texts << ", most sent marks "
                  << seen_.mostSentMarks << ", most keyed marks " << seen_.mostKeyedMarks
                  << "; full note pages " << seen_.notePages << "; most tape marks " << seen_.mostTapeMarks
                  << ", limit clears " << seen_.tapeLimitClears << "; clock wraps " << seen_.clockWraps
                  << ", restarts " << seen_.restarts << '\n';
    }

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    // Const: the program is only read, never written, by the session.
    const App& app() { return harness_->app(); }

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

    // A press and release both between two frames: the program sees one held frame.
    void quickTap(int code) {
        if (held_.count(code)) return;
        headless::pressKey(code);
        headless::releaseKey(code);
    }

    // ---- steering

    void gotoMode(Mode target) {
        if (held_.size() || buttons_) releaseEverything();
        const bool right = chance(0.5);
        for (int i = 0; i < 8 && !done() && app().mode() != target; ++i)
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
            if (chance(0.01)) quickTap(chance(0.5) ? key::z : allKeys[uniform(0, 13)]);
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
        gotoMode(Mode::oscillator);
        const long n = uniform(200, 2000);
        for (long i = 0; i < n && !done(); ++i) {
            keyRhythm(40, 60);
            if (chance(0.003)) tap(allKeys[uniform(0, 13)]);
            if (chance(0.001)) clockJump();
            step();
        }
    }

    void note() {
        gotoMode(Mode::note);
        // Now and then a fast pen and few wipes, so pages fill up and start afresh.
        const bool fast = chance(0.3);
        if (fast)
            stepRowTo(
                drawSpeedRowY, uniform(16, 20), [this] { return static_cast<int>(app().drawSpeed() * 2); },
                20);
        const long n = fast ? uniform(6000, 12000) : uniform(500, 8000);
        for (long i = 0; i < n && !done(); ++i) {
            keyRhythm(uniform(0, 1) ? 10 : 60, 90);
            if (chance(fast ? 0.00005 : 0.001)) tap(key::space);
            if (chance(0.001)) clockJump();
            if (chance(0.0005)) click({increaseX, drawSpeedRowY});
            step();
        }
    }

    void tape() {
        gotoMode(Mode::tape);
        const long n = uniform(500, 8000);
        for (long i = 0; i < n && !done(); ++i) {
            keyRhythm(40, 120);
            if (chance(0.003)) headless::turnWheel(uniform(-4, 4));
            if (chance(0.002)) toggleKey(chance(0.5) ? key::pageUp : key::pageDown);
            if (chance(0.002)) toggleKey(key::home);
            if (chance(0.0005)) tap(key::space);
            if (chance(0.001)) clockJump();
            if (chance(0.0005)) click({chance(0.5) ? increaseX : decreaseX, drawSpeedRowY});
            if (chance(0.001)) quickTap(key::z);
            step();
        }
    }

    // Key down every other frame in Tape mode until the mark limit clears the tape.
    void keyingStorm() {
        gotoMode(Mode::tape);
        if (chance(0.5)) headless::setClock(INT32_MAX - uniform(0, 200000));
        const long limit = static_cast<long>(TapeMode::markLimit);
        const long n = chance(0.5) ? uniform(2000, 6000) : uniform(2 * limit + 2, 2 * limit + 600);
        for (long i = 0; i < n && !done(); ++i) {
            toggleKey(key::z);
            step();
        }
        release(key::z);
    }

    void randomSend() {
        gotoMode(Mode::randomSend);
        if (app().mode() != Mode::randomSend) return;
        // A different character set now and then.
        for (int i = uniform(0, 3); i > 0 && !done(); --i) click(imageButtons[uniform(3, 9)]);
        const bool longText = chance(0.3);
        if (!app().sendEditable() && (longText || chance(0.6))) tap(key::escape);
        if (longText) {
            // Up to 3000 characters: about 18000 marks running for up to ten minutes.
            stepRowTo(
                speedRowY, uniform(100, 300), [this] { return app().settings().speedCpm; }, 320);
            stepRowTo(
                playTimeRowY, uniform(5, 10), [this] { return app().settings().playMinutes; }, 12);
        } else if (chance(0.5)) {
            const int speed = chance(0.2) ? (chance(0.5) ? 300 : 5) : uniform(5, 150);
            stepRowTo(
                speedRowY, speed, [this] { return app().settings().speedCpm; }, 320);
            stepRowTo(
                playTimeRowY, uniform(1, 4), [this] { return app().settings().playMinutes; }, 12);
        }
        if (chance(0.3))
            stepRowTo(
                drawSpeedRowY, uniform(2, 20), [this] { return static_cast<int>(app().drawSpeed() * 2); },
                20);
        if (!app().sendRunning()) chance(0.5) ? tap(key::space) : click(playButton);
        play(longText ? uniform(15000, 40000) : uniform(1000, 8000), longText ? 0.02 : 1.0);
    }

    bool textFinished() {
        const RandomSendMode* send = app().modeAs<RandomSendMode>();
        return send && send->hasText() && send->sentMarks().back().top >= 600.0;
    }

    // The transmission runs; the user keys along, and now and then (scaled by
    // `interruptions`) scrolls, restarts, stops or changes the drawing speed.
    void play(long n, double interruptions) {
        long pausedFor = 0;
        const double p = interruptions;
        for (long i = 0; i < n && !done() && app().mode() == Mode::randomSend; ++i) {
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
            if (done() || app().mode() != Mode::randomSend) break;
            if (!app().sendRunning() && ++pausedFor > 30) {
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
    // setting must come back as it was, with the mode back at the oscillator. Each mode
    // keeps its own drawing speed, so nothing is swapped on the way.
    std::string compare(const Settings& s) {
        const App& a = app();
        const Settings& now = a.settings();
        std::ostringstream d;
        if (now.playMinutes != s.playMinutes)
            d << "playMinutes " << now.playMinutes << " != " << s.playMinutes << ' ';
        if (now.waveform != s.waveform)
            d << "waveform " << static_cast<int>(now.waveform) << " != " << static_cast<int>(s.waveform)
              << ' ';
        if (now.toneHz != s.toneHz) d << "toneHz " << now.toneHz << " != " << s.toneHz << ' ';
        if (now.speedCpm != s.speedCpm) d << "speedCpm " << now.speedCpm << " != " << s.speedCpm << ' ';
        if (now.latin != s.latin || now.numbers != s.numbers || now.signs != s.signs || now.wiWe != s.wiWe ||
            now.blind != s.blind)
            d << "character set flags ";
        if (std::fabs(now.drawSpeed - s.drawSpeed) > 1e-6)
            d << "drawSpeed " << now.drawSpeed << " != " << s.drawSpeed << ' ';
        if (std::fabs(now.sendDrawSpeed - s.sendDrawSpeed) > 1e-6)
            d << "sendDrawSpeed " << now.sendDrawSpeed << " != " << s.sendDrawSpeed << ' ';
        if (a.mode() != Mode::oscillator) d << "mode " << static_cast<int>(a.mode()) << ' ';
        return d.str();
    }
    void restartProgram() {
        const Settings saved = app().settings();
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
    Checker checker_;
    std::set<int> held_;
    int buttons_ = 0;
    int zLeft_ = 0;
    Coverage seen_;
    long runLength_ = 0;
    std::size_t lastSentCount_ = 0;
    std::size_t lastTapeCount_ = 0;
    double lastLineY_ = 0.0;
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
    if (const char* s = std::getenv("VELKARO_SOAK_SEED"))
        gSeed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    if (const char* f = std::getenv("VELKARO_SOAK_FRAMES")) gFrames = std::strtol(f, nullptr, 10);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seed=", 0) == 0)
            gSeed = static_cast<std::uint32_t>(std::strtoul(arg.c_str() + 7, nullptr, 10));
        if (arg.rfind("--frames=", 0) == 0) gFrames = std::strtol(arg.c_str() + 9, nullptr, 10);
    }
    return RUN_ALL_TESTS();
}
