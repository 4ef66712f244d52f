// Where practice sessions begin and end: the mode changing, 30 s without keying, the
// program closing, a random-send try, a copied text or an echo run from its start to its end; events timed
// from the session's start; the wall-clock times, the caller's reading and a try's score in the record.
#include "core/PracticeSessions.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/Millis.h"

// Lets gtest print a SessionEvent in failure messages as "down@" or "up@" followed by its time, so
// a mismatched event list shows readable edges instead of raw bytes.
void PrintTo(const SessionEvent& e, std::ostream* os) { *os << (e.down ? "down@" : "up@") << e.tMs; }

namespace {

// The wall clock reads 2026-12-13T20:01:02+09:00 when the kit's clock reads the first step's time.
constexpr std::int64_t wallAtFirstStep = 1797159662000;

// Stands in for the host the sessions report to. It serves a wall clock the test moves, counts
// session starts, and keeps each finished record in order. Its reading text carries the number of
// records finished before it, so the first session should read "TEXT0" and the second "TEXT1".
class FakeHost : public SessionHost {
public:
    std::int64_t wallClockMs() override { return wallNow; }
    void sessionStarted() override { ++started; }
    // The text uses records.size() at the moment of reading, so a record only gets "TEXT" plus its
    // own index if the reading is asked for before that record is handed to sessionFinished.
    SessionReading readSession() override { return {"TEXT" + std::to_string(records.size()), 42.5}; }
    void sessionFinished(const SessionRecord& record) override { records.push_back(record); }

    std::int64_t wallNow = wallAtFirstStep;
    int started = 0;
    std::vector<SessionRecord> records;
};

// Each kind of step a case can take. The test's switch turns each into one call on
// PracticeSessions, and end and stop turn into the same call.
enum class Op { press, release, frame, play, end, stop, copyPlay, copyEnd, echoPlay, echoEnd, close };
// One call at kit-clock time t. Only frames read mode; the other helpers fix it to their text's
// mode or leave the default.
struct Step {
    Op op;
    std::int32_t t;
    Mode mode = Mode::oscillator;  // for frame
};
Step press(std::int32_t t) { return {Op::press, t}; }
Step release(std::int32_t t) { return {Op::release, t}; }
Step frame(std::int32_t t, Mode mode = Mode::oscillator) { return {Op::frame, t, mode}; }
Step play(std::int32_t t) { return {Op::play, t, Mode::randomSend}; }
// A try's end, ran out or stopped: both hand on its score.
Step end(std::int32_t t) { return {Op::end, t, Mode::randomSend}; }
Step stop(std::int32_t t) { return {Op::stop, t, Mode::randomSend}; }
Step close(std::int32_t t) { return {Op::close, t}; }
// A text to copy starts, and ends judged.
Step copyPlay(std::int32_t t) { return {Op::copyPlay, t, Mode::copy}; }
Step copyEnd(std::int32_t t) { return {Op::copyEnd, t, Mode::copy}; }
// An echo run starts, and ends judged with two tries.
Step echoPlay(std::int32_t t) { return {Op::echoPlay, t, Mode::echo}; }
Step echoEnd(std::int32_t t) { return {Op::echoEnd, t, Mode::echo}; }

// Short names so the case table below stays readable.
constexpr Mode osc = Mode::oscillator, note = Mode::note, tape = Mode::tape, send = Mode::randomSend,
               copy = Mode::copy, echo = Mode::echo;

// One session as its record should show it. Event times count from startMs: in "stop ends the
// text", play is at 1000 and the press at 1300, so the press shows as down(300).
struct Expected {
    std::int32_t startMs;  // on the kit's clock, like the steps
    std::int32_t endMs;
    Mode mode;
    std::vector<SessionEvent> events;
    bool scored = false;    // ended by its try's end, which handed on a score
    bool copied = false;    // ... and a copied text's answer (or an echo run's material)
    std::size_t tries = 0;  // ... and an echo run's tries
};

// The name is shown through SCOPED_TRACE, firstMode goes to the constructor, the steps run in
// order, and sessions lists the records in the order they finish.
struct Case {
    const char* name;
    Mode firstMode;
    std::vector<Step> steps;
    std::vector<Expected> sessions;
};

// Expected events, built from an offset within the session and the edge's direction.
SessionEvent down(std::int32_t t) { return {t, true}; }
SessionEvent up(std::int32_t t) { return {t, false}; }

// Sits 100 ms below INT32_MAX, so the steps 200, 300 and 1200 ms later pass the top of the 32-bit
// range. They are stamped with millis::add, because a plain + would overflow a signed int.
const std::int32_t nearWrap = INT32_MAX - 100;

// Worked limits. In the first case the last edge is at 2600. The frame at 32599 is 29999 ms later
// and ends nothing, while the frame at 32600 is 30000 ms later and ends the session. That
// session's end is stamped 2600, not 32600. In the second case the frame at 30099 is 29999 ms
// after the release at 100, so the press at 30099 still joins the first session.
const Case cases[] = {
    {"30 s without keying ends the session at its last edge",
     osc,
     {press(2000), release(2300), press(2500), release(2600), frame(32599), frame(32600), frame(90000)},
     {{2000, 2600, osc, {down(0), up(300), down(500), up(600)}}}},
    {"a press just inside 30 s goes on with the same session",
     osc,
     {press(0), release(100), frame(30099), press(30099), release(30200), frame(60199), close(60199)},
     {{0, 60199, osc, {down(0), up(100), down(30099), up(30200)}}}},
    {"a press 30 s after the last edge starts a new one, frame or no frame",
     osc,
     {press(0), release(100), press(30100), release(30200), close(31000)},
     {{0, 100, osc, {down(0), up(100)}}, {30100, 31000, osc, {down(0), up(100)}}}},
    {"a key held for longer than 30 s does not split",
     tape,
     {press(0), frame(20000, tape), frame(40000, tape), frame(60000, tape), release(65000),
      frame(94999, tape), frame(95000, tape), press(100000), release(100050), close(101000)},
     {{0, 65000, tape, {down(0), up(65000)}}, {100000, 101000, tape, {down(0), up(50)}}}},
    {"a mode change ends the session at the change",
     osc,
     {press(1000), release(1100), frame(5000, note), press(6000), release(6100), close(7000)},
     {{1000, 5000, osc, {down(0), up(100)}}, {6000, 7000, note, {down(0), up(100)}}}},
    {"a key held over a mode change is released there and starts nothing after",
     osc,
     {press(1000), frame(2000, tape), release(3000), frame(4000, tape), close(5000)},
     {{1000, 2000, osc, {down(0), up(1000)}}}},
    {"closing ends the session in progress",
     note,
     {press(1000), release(1100), frame(20000, note), close(20000)},
     {{1000, 20000, note, {down(0), up(100)}}}},
    {"nothing keyed, nothing recorded", osc, {frame(0), frame(100000), close(200000)}, {}},
    {"a random-send text with no keying is kept",
     send,
     {frame(0, send), play(1000), frame(40000, send), end(61000), frame(100000, send)},
     {{1000, 61000, send, {}, true}}},
    {"stop ends the text; its events count from play",
     send,
     {play(1000), press(1300), release(1400), press(1500), release(1700), stop(3000)},
     {{1000, 3000, send, {down(300), up(400), down(500), up(700)}, true}}},
    {"30 s without keying does not end a text",
     send,
     {play(0), press(100), release(200), frame(40000, send), press(50000), release(50100), end(60000)},
     {{0, 60000, send, {down(100), up(200), down(50000), up(50100)}, true}}},
    {"presses in random send without a text are not recorded",
     send,
     {frame(0, send), press(1000), release(1100), frame(40000, send), stop(41000), press(42000),
      release(42100), close(80000)},
     {}},
    {"a key held as a text starts and as it ends",
     send,
     {press(500), play(1000), release(1200), press(2000), end(3000), release(3500), play(4000), close(5000)},
     {{1000, 3000, send, {down(0), up(200), down(1000), up(2000)}, true}, {4000, 5000, send, {}}}},
    {"closing during a text with the key held",
     send,
     {play(1000), press(1500), close(2000)},
     {{1000, 2000, send, {down(500), up(1000)}}}},
    {"leaving random send ends the text at the change",
     send,
     {play(1000), press(1200), release(1300), frame(4000, osc), end(4500)},
     {{1000, 4000, send, {down(200), up(300)}}}},
    {"play in the frame random send is chosen ends the session of the mode before",
     osc,
     {press(1000), release(1100), play(2000), frame(2000, send), end(5000)},
     {{1000, 2000, osc, {down(0), up(100)}}, {2000, 5000, send, {}, true}}},
    {"a new text without a stop ends the one before",
     send,
     {play(0), press(100), release(200), play(1000), end(2000)},
     {{0, 1000, send, {down(100), up(200)}}, {1000, 2000, send, {}, true}}},
    {"a try's end in a free session neither ends it nor leaves a score",
     osc,
     {press(1000), release(1100), end(2000), press(3000), release(3100), close(4000)},
     {{1000, 4000, osc, {down(0), up(100), down(2000), up(2100)}}}},
    {"a copied text is one session with the key pressed during it",
     copy,
     {frame(0, copy), press(100), release(160), copyPlay(1000), press(1500), release(1560),
      frame(40000, copy), copyEnd(45000), press(46000), release(46100), close(50000)},
     {{1000, 45000, copy, {down(500), up(560)}, true, true}}},
    {"leaving copy ends the text unjudged at the change",
     copy,
     {copyPlay(1000), press(1200), release(1300), frame(4000, osc), copyEnd(4500)},
     {{1000, 4000, copy, {down(200), up(300)}}}},
    {"a random-send try after a copied text ends it unjudged",
     copy,
     {copyPlay(0), play(1000), frame(1000, send), end(2000)},
     {{0, 1000, copy, {}}, {1000, 2000, send, {}, true}}},
    {"an echo run is one session with the key pressed during it and its tries",
     echo,
     {frame(0, echo), press(100), release(160), echoPlay(1000), press(1500), release(1560),
      frame(40000, echo), echoEnd(45000), press(46000), release(46100), frame(80000, echo), close(80000)},
     {{1000, 45000, echo, {down(500), up(560)}, true, true, 2}}},
    {"leaving echo ends the run unjudged at the change, without its tries",
     echo,
     {echoPlay(1000), press(1200), release(1300), frame(4000, osc), echoEnd(4500)},
     {{1000, 4000, echo, {down(200), up(300)}}}},
    {"a copied text after an echo run ends it unjudged",
     echo,
     {echoPlay(0), press(100), copyPlay(1000), frame(1000, copy), release(1100), copyEnd(2000)},
     {{0, 1000, echo, {down(100), up(1000)}}, {1000, 2000, copy, {down(0), up(100)}, true, true}}},
    {"the kit's clock wrapping inside a session",
     osc,
     {press(nearWrap), release(millis::add(nearWrap, 200)), frame(millis::add(nearWrap, 300)),
      close(millis::add(nearWrap, 1200))},
     {{nearWrap, millis::add(nearWrap, 1200), osc, {down(0), up(200)}}}},
    {"repeated edges and an edge stamped before the one it follows",
     osc,
     {press(1000), press(1050), release(1100), release(1150), press(1090), release(1300), close(2000)},
     {{1000, 2000, osc, {down(0), up(100), down(100), up(300)}}}},
};

// In Japan's time, which has no summer time, so the expected texts are fixed.
class SessionTracking : public ::testing::Test {
protected:
    // Saves the caller's TZ, then sets a fixed nine-hour offset with no summer rule. tzset makes
    // the local-time conversions behind isoLocalTime use it, so the expected "+09:00" texts don't
    // depend on the machine.
    void SetUp() override {
        // The pointer getenv returns may not survive a later setenv, so its text is copied at
        // once.
        const char* tz = getenv("TZ");
        if (tz) savedTz_ = tz;
        // Kept apart from savedTz_ so that an unset TZ is told apart from one set to an empty
        // text.
        hadTz_ = tz != nullptr;
        setenv("TZ", "JST-9", 1);
        tzset();
    }
    // Puts TZ back exactly as it was, set or unset, and calls tzset again so later tests see the
    // machine's zone.
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

// The score an end hands on, told apart by the number of sessions recorded before it.
TextScore scoreOfSession(std::size_t recorded) {
    // Sets charsTotal to the number of sessions recorded before the end, so the test can see which
    // session a score landed on. In "a new text without a stop ends the one before", the play at
    // 1000 records session 0 with no score. The end at 2000 then finds one record and gives
    // session 1 a charsTotal of 1.
    TextScore score;
    score.charsTotal = static_cast<int>(recorded);
    return score;
}

// The zone-fixing fixture, parameterised by one Case.
class Boundaries : public SessionTracking, public ::testing::WithParamInterface<Case> {};

TEST_P(Boundaries, GiveTheExpectedSessions) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.name);
    FakeHost host;
    // The third setting is the speed: the settings test reads 80 back as speedCpm. Every frame
    // passes latin and 60 again, so across the steps only the mode changes.
    PracticeSessions sessions(host, {c.firstMode, Alphabet::latin, 60});
    // front() needs a step, and each case has one. The first step anchors the wall clock: each
    // step sets wallNow to wallAtFirstStep plus millis::between from firstStep. The wrap case
    // needs that gap to count 1200 across the top of the range.
    const std::int32_t firstStep = c.steps.front().t;
    for (const Step& step : c.steps) {
        host.wallNow = wallAtFirstStep + millis::between(step.t, firstStep);
        switch (step.op) {
            case Op::press: sessions.keyEdge(true, step.t); break;
            case Op::release: sessions.keyEdge(false, step.t); break;
            case Op::frame: sessions.update(step.t, {step.mode, Alphabet::latin, 60}); break;
            // play always starts a random-send text at latin 60, whatever the last frame said. The
            // case where play comes just before the frame choosing random send depends on this.
            case Op::play: sessions.textStarted(step.t, {send, Alphabet::latin, 60}); break;
            case Op::end:
            case Op::stop: sessions.textEnded(step.t, scoreOfSession(host.records.size())); break;
            case Op::copyPlay:
                sessions.textStarted(step.t, {copy, Alphabet::latin, 60});
                break;
            case Op::copyEnd:
                // A copied text's end passes an answer. An echo run's end passes no answer but two
                // tries, which the expected tries of 2 counts.
                sessions.textEnded(step.t, scoreOfSession(host.records.size()),
                                   CopiedText{"AB", 30, 3, "koch", {}});
                break;
            case Op::echoPlay:
                sessions.textStarted(step.t, {echo, Alphabet::latin, 60});
                break;
            case Op::echoEnd:
                sessions.textEnded(step.t, scoreOfSession(host.records.size()),
                                   CopiedText{std::nullopt, 30, 3, "koch", {}},
                                   {{"CQ", "CA", false}, {"CQ", "CQ", true}});
                break;
            case Op::close: sessions.close(step.t); break;
        }
    }
    // Each case's steps finish with a close, a text's end, a mode change or a frame past the 30 s,
    // so no session may still be open.
    EXPECT_FALSE(sessions.inSession());
    ASSERT_EQ(host.records.size(), c.sessions.size());
    // Each recorded session must have been announced by exactly one sessionStarted call.
    EXPECT_EQ(host.started, static_cast<int>(c.sessions.size()));
    for (std::size_t i = 0; i < c.sessions.size(); ++i) {
        SCOPED_TRACE("session " + std::to_string(i));
        const SessionRecord& got = host.records[i];
        const Expected& want = c.sessions[i];
        // Expected times map to the wall clock the same way the steps did. In the first case an
        // endMs of 2600 becomes wallAtFirstStep plus 600 ms.
        EXPECT_EQ(got.startedAt, isoLocalTime(wallAtFirstStep + millis::between(want.startMs, firstStep)));
        EXPECT_EQ(got.endedAt, isoLocalTime(wallAtFirstStep + millis::between(want.endMs, firstStep)));
        EXPECT_EQ(got.mode, want.mode);
        EXPECT_EQ(got.events, want.events);
        // marks must equal the number of key-down events in the session.
        EXPECT_EQ(got.marks, std::count_if(want.events.begin(), want.events.end(),
                                           [](const SessionEvent& e) { return e.down; }));
        // "TEXT" plus the index shows the reading was taken once per session, before its record
        // was handed on.
        EXPECT_EQ(got.decodedText, "TEXT" + std::to_string(i));
        EXPECT_EQ(got.trackedCpm, 42.5);
        EXPECT_EQ(got.score.has_value(), want.scored);
        EXPECT_EQ(got.copied.has_value(), want.copied);
        EXPECT_EQ(got.echoTries.size(), want.tries);
        if (got.score) {
            // A charsTotal equal to i shows the score was taken at this session's own end, not
            // carried over from another session.
            EXPECT_EQ(got.score->charsTotal, static_cast<int>(i)) << "the score of another session";
        }
    }
}

// Each test is named by its case's index, because the case names hold spaces, which gtest
// parameter names can't contain.
INSTANTIATE_TEST_SUITE_P(Sessions, Boundaries, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

// The record carries the settings as they were when the session began, the wall-clock
// times as written to the file, and asks for the reading once, after the last edge.
TEST_F(SessionTracking, RecordsTheSettingsAtTheStartAndTheWallClockTimes) {
    // Counts readings, so the test can check that a session asks for its reading exactly once.
    struct Host : FakeHost {
        SessionReading readSession() override {
            ++readings;
            return {"CQ", 57.0};
        }
        int readings = 0;
    } host;
    // Starts in note at kana 80. These are the settings the first record must keep.
    PracticeSessions sessions(host, {Mode::note, Alphabet::kana, 80});
    host.wallNow = wallAtFirstStep;
    sessions.keyEdge(true, 500);
    // The settings change 20 ms into the session, yet the record still shows kana 80 from the
    // session's start.
    sessions.update(520, {Mode::note, Alphabet::latin, 120});  // changed during the session
    sessions.keyEdge(false, 700);
    host.wallNow = wallAtFirstStep + 30200;  // 30 s after the release, at kit time 30700
    // This frame is 30000 ms after the release at 700, so it ends the session. The end is stamped
    // at the edge, 200 ms after the start, which is why both times read the same second.
    sessions.update(30700, {Mode::note, Alphabet::latin, 120});
    ASSERT_EQ(host.records.size(), 1u);
    EXPECT_EQ(host.readings, 1);
    const SessionRecord& r = host.records[0];
    EXPECT_EQ(r.startedAt, "2026-12-13T20:01:02+09:00");
    EXPECT_EQ(r.endedAt, "2026-12-13T20:01:02+09:00");
    EXPECT_EQ(r.alphabet, Alphabet::kana);
    EXPECT_EQ(r.speedCpm, 80);
    EXPECT_EQ(r.decodedText, "CQ");
    EXPECT_EQ(r.trackedCpm, 57.0);
    // The first record made by this object has id 0.
    EXPECT_EQ(r.id, 0);

    // A text takes the settings it is started with.
    host.wallNow = wallAtFirstStep + 100000;
    // The text starts 100 s of wall time after the anchor, at 20:02:42. Its end at anchor plus 163
    // s reads 20:03:45.
    sessions.textStarted(100500, {Mode::randomSend, Alphabet::latin, 150});
    host.wallNow = wallAtFirstStep + 163000;
    // A default score is enough here, since only the times and settings are checked.
    sessions.textEnded(163500, TextScore{});
    ASSERT_EQ(host.records.size(), 2u);
    EXPECT_EQ(host.records[1].startedAt, "2026-12-13T20:02:42+09:00");
    EXPECT_EQ(host.records[1].endedAt, "2026-12-13T20:03:45+09:00");
    EXPECT_EQ(host.records[1].alphabet, Alphabet::latin);
    EXPECT_EQ(host.records[1].speedCpm, 150);
}

}  // namespace
