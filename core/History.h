// The practice history in config/history.db, an SQLite file: one row of `sessions` for
// each finished session and its straight-key edges in `key_events`, so a session can be
// decoded again later. Each session is written in one transaction on a write-ahead log,
// so a crash loses at most the session still in progress and never leaves a half one.
//
// The store is opened for the whole run and holds the file's lock all that time, so a
// second copy of the program cannot write between our sessions. A file that cannot be
// opened, is in use by another copy, is damaged, does not hold our tables or was written by
// a newer Velkaro turns history off for the run: one line on standard error, the file left
// exactly as it was, and every method below a no-op. A copy that finds the file held by
// another changes nothing of it, not even the log beside it; a file the store made itself
// and could not make into a history (a full disk) is taken away again while it is still
// empty.
//
// The texts (what was read, what was sent, each character of a score) are kept in their
// plain form (core/PlainText.h): Latin letters, digits and punctuation in ASCII, as other
// tools search them, kana as they are. What is saved is made plain, an older file's rows
// are made plain once as it is opened, and the CSV is plain.
//
// The tables and their columns: core/HistorySchema.h. The CSV: core/HistoryCsv.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Alphabet.h"
#include "core/EchoRecord.h"
#include "core/Mode.h"
#include "core/Score.h"

struct sqlite3;

// What a copied text adds to its session: the answer and the drill it came from. An echo
// run has the drill's part too (its speed, lesson and material) but no answer typed.
struct CopiedText {
    std::optional<std::string> typedText;  // the answer as typed, read back plain; none in echo
    int effectiveCpm = 0;                  // characters right per minute of the text's time
    std::optional<int> lesson;             // the Koch lesson; none outside the lessons
    std::string material;                  // koch, groups, words, callsigns, abbreviations or file
    // How soon each of the score's chars was typed after its sound ended, in order; NaN
    // where it was not measured (a missed or extra character, one typed after the text).
    // Kept in char_results; empty in recentSessions().
    std::vector<double> responseMs;
};

// One row of char_results: a judged character, and for a copied one how soon it was typed
// (NaN where not measured, kept as NULL).
struct CharRow {
    std::string ch;  // plain
    CharVerdict verdict = CharVerdict::right;
    double responseMs = NAN;
};

// One edge of the straight key, in ms from its session's start.
struct SessionEvent {
    std::int32_t tMs = 0;
    bool down = false;

    bool operator==(const SessionEvent&) const = default;
};

struct SessionRecord {
    std::int64_t id = 0;    // the store's; 0 until saved
    std::string startedAt;  // local time with its offset, 2026-12-13T20:01:02+09:00
    std::string endedAt;
    Mode mode = Mode::oscillator;
    Alphabet alphabet = Alphabet::latin;
    int speedCpm = 60;         // the speed setting
    std::string decodedText;   // UTF-8; read back plain
    double trackedCpm = 0.0;   // the decoder's estimate at the end
    int marks = 0;             // presses of the key
    std::vector<SessionEvent> events;  // oldest first; empty in recentSessions()
    // A random-send or copied text's score against the sent text; none for other sessions
    // (and for rows saved before scoring). Its chars go to char_results.
    std::optional<TextScore> score;
    // A copied text's answer and figures, an echo run's material and speed; none for other
    // sessions.
    std::optional<CopiedText> copied;
    // An echo run's tries, in the order keyed, kept in echo_tries; empty for other sessions
    // and in recentSessions().
    std::vector<EchoTry> echoTries;
};

// One scored text, keyed (random send, echo) or copied, for the progress page.
struct ProgressPoint {
    std::string startedAt;     // as stored: 2026-12-13T20:01:02+09:00
    double percentRight = 0.0; // chars_right / chars_total
    // Keyed: the decoder's estimate at the end; copied: the effective speed. NaN when none.
    double speedCpm = 0.0;
};

// How often one sent character was keyed (or copied) right.
struct CharAccuracy {
    std::string ch;  // plain
    int right = 0;
    int total = 0;  // right + wrong + missed
};

// The order of charAccuracy(): the lowest share right first, then the most keyed, then by
// the character's text.
bool weakerFirst(const CharAccuracy& a, const CharAccuracy& b);

// A time on the wall clock (ms since the Unix epoch) as local time with its offset,
// to the second: 2026-12-13T20:01:02+09:00.
std::string isoLocalTime(std::int64_t unixMs);

// ---- weak characters, for the drills that chase them ----

// How often one character was judged, and how often of those it was wrong or missed.
struct CharMisses {
    std::string ch;  // plain
    int total = 0;   // right + wrong + missed
    int missed = 0;  // wrong + missed

    bool operator==(const CharMisses&) const = default;
};

class HistoryStore {
public:
    enum class State { on, cannotOpen, locked, damaged, newer };

    // Opens (or creates) the file at `path` and brings it up to date: missing tables and
    // columns made, and an older file's texts made plain, in one transaction. A file a
    // newer Velkaro wrote (its user_version above ours) is left as it is. Never fails: see
    // state(). When history is off, the line for standard error is printed here and kept
    // in problem().
    explicit HistoryStore(const std::string& path);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    State state() const { return state_; }
    bool on() const { return state_ == State::on; }
    // Why history is off (or why the last save failed), as printed; empty when all is well.
    const std::string& problem() const { return problem_; }

    // Writes the session and its events in one transaction. Its new id, or 0 when history
    // is off or the write failed (one line on standard error; nothing of it is kept). A
    // file found damaged while writing turns history off.
    std::int64_t save(const SessionRecord& record);

    // The newest `count` sessions, of one mode or of all, newest first, without events.
    std::vector<SessionRecord> recentSessions(int count, std::optional<Mode> mode = std::nullopt) const;
    // A session's events, oldest first; none for an unknown id.
    std::vector<SessionEvent> sessionEvents(std::int64_t sessionId) const;
    // A session's char_results in the order saved; none for an unknown id.
    std::vector<CharResult> charResults(std::int64_t sessionId) const;
    // The same with each character's response time.
    std::vector<CharRow> charRows(std::int64_t sessionId) const;

    // The newest `count` sessions of `mode` (random send or copy) that have a score
    // (chars_total > 0) and were tried (copied, or keyed: marks > 0), oldest first.
    std::vector<ProgressPoint> progress(int count, Mode mode = Mode::randomSend) const;
    // Per sent character over the tried sessions of `mode` started at or after `sinceUnixMs`: right
    // against right + wrong + missed; weakest first (lowest share right, then most keyed,
    // then label).
    std::vector<CharAccuracy> charAccuracy(std::int64_t sinceUnixMs, Mode mode = Mode::randomSend) const;

    // ---- echo runs, and practice counted over several modes
    // An echo session's tries in the order keyed; none for an unknown id or another mode.
    std::vector<EchoTry> echoTries(std::int64_t sessionId) const;
    // progress() and charAccuracy() over the sessions of any of `modes` together (keying:
    // random send and echo). A keyed text's speed is the decoder's, a copied one's its
    // effective speed.
    std::vector<ProgressPoint> progress(int count, std::span<const Mode> modes) const;
    std::vector<CharAccuracy> charAccuracy(std::int64_t sinceUnixMs, std::span<const Mode> modes) const;

    // ---- weak characters ----
    // Per character over the sessions of any of `modes` started at or after `sinceUnixMs` (the
    // window as charAccuracy's): how often it was judged and how often wrong or missed, in
    // the order of the characters' texts. An extra character was never sent: it counts for none.
    std::vector<CharMisses> charMisses(std::int64_t sinceUnixMs, std::span<const Mode> modes) const;

private:
    void open();
    bool holdFile();
    void turnOff(State state, const std::string& why);
    void report(const std::string& line) const;

    std::string path_;
    sqlite3* db_ = nullptr;
    State state_ = State::cannotOpen;
    // Our own descriptor of the file, open from before SQLite's until after it is closed:
    // it carries our lock, and closing it while SQLite's connection is open would drop
    // SQLite's locks too (POSIX locks are the process's, let go at any close of the file).
    int fd_ = -1;
    bool holdsLock_ = false;   // our lock is taken: only then may anything be removed
    bool created_ = false;     // the file was made at this start
    bool ownNewFile_ = false;  // ...and found without tables with SQLite's lock ours: all in it is ours
    bool walExisted_ = false;
    mutable std::string problem_;
};
