// Where practice sessions begin and end, from the straight key's edges, the mode and the
// random-send tries' starts and ends. No clock of its own: times come in on the kit's
// millisecond clock, the wall clock from the host when a session is finished.
//
// A session is the keying in one mode from its first press until the mode changes, the
// program closes, or 30 s pass without keying; after those 30 s it ends at its last key
// edge, so the wait is not counted. A key held down is keying: a long hold never splits.
// In random send a session is one try at a text instead, from its start until it ends (run
// out, stopped, restarted, ...), pauses included, with the try's score; it is kept even
// when nothing was keyed. In copy a session is one copied text the same way, with its
// answer; the key pressed meanwhile is kept with it. In echo a session is one run of items,
// keyed back, with its tries. Presses in random send, copy or echo with no text (or run)
// are not recorded: there is nothing they practise against, and they are usually a try of
// the key before play.
//
// A session's events alternate from a press: a key already held when a text starts is a
// press at 0, and a key still held when a session ends is released at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/Mode.h"

// The mode and the settings a session records, as they stand when it begins.
struct PracticeSettings {
    Mode mode = Mode::oscillator;
    Alphabet alphabet = Alphabet::latin;
    int speedCpm = 60;
};

// What was read from a session's keying, by whoever decodes it.
struct SessionReading {
    std::string decodedText;
    double trackedCpm = 0.0;
};

// The program around the tracker.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    // Now, in ms since the Unix epoch.
    virtual std::int64_t wallClockMs() = 0;
    // A session begins; called before its first edge, so a decoder can start afresh.
    virtual void sessionStarted() {}
    // What the decoder read of the session that is ending.
    virtual SessionReading readSession() = 0;
    // A finished session, to keep (HistoryStore::save).
    virtual void sessionFinished(const SessionRecord& record) = 0;
};

class PracticeSessions {
public:
    static constexpr std::int32_t idleMs = 30000;

    PracticeSessions(SessionHost& host, const PracticeSettings& settings);

    // One edge of the straight key at the time of its event. Feed it before a decoder
    // sees it: a press after 30 s ends the old session (asking for its reading) and begins
    // a new one. A repeated press or release changes nothing.
    void keyEdge(bool down, std::int32_t timeMs);
    // Once a frame, with the mode and settings now: ends a session whose mode changed (at
    // nowMs) or whose keying stopped 30 s ago.
    void update(std::int32_t nowMs, const PracticeSettings& settings);
    // A text starts in `settings.mode`, random send, copy or echo: a random-send try (a new
    // text, or a text back at its start; not a resume), a text to copy or an echo run. A
    // session still open is ended first, with no score.
    void textStarted(std::int32_t nowMs, const PracticeSettings& settings);
    // The text ended, however it did: its session ends at nowMs and keeps `score`, a copied
    // text's or an echo run's `copied`, and an echo run's tries. Outside a text it changes
    // nothing.
    void textEnded(std::int32_t nowMs, std::optional<TextScore> score,
                   std::optional<CopiedText> copied = std::nullopt, std::vector<EchoTry> echoTries = {});
    // The program is closing: a session in progress ends now.
    void close(std::int32_t nowMs);

    bool inSession() const { return open_.has_value(); }

private:
    struct Open {
        PracticeSettings settings;
        bool text = false;
        std::int32_t startMs = 0;
        std::int32_t lastEdgeMs = 0;  // the start, before any edge
        std::vector<SessionEvent> events;
        int marks = 0;
    };

    void begin(std::int32_t startMs, const PracticeSettings& settings, bool text);
    void add(bool down, std::int32_t timeMs);
    // Ends a free session whose keying stopped 30 s before nowMs, at its last edge.
    void endIfIdle(std::int32_t nowMs);
    void finish(std::int32_t endMs, std::int32_t nowMs, std::optional<TextScore> score = std::nullopt,
                std::optional<CopiedText> copied = std::nullopt, std::vector<EchoTry> echoTries = {});

    SessionHost& host_;
    PracticeSettings settings_;
    bool keyDown_ = false;
    std::optional<Open> open_;
};
