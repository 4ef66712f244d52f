// What the program keeps of the user's keying: the decoder reading it as it comes, the
// practice sessions it falls into, and config/history.db they are saved to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/CopyRecord.h"
#include "core/EchoRecord.h"
#include "core/History.h"
#include "core/PracticeSessions.h"
#include "core/Settings.h"
#include "input/StraightKey.h"
#include "morse/Decoder.h"

class PracticeLog final : private SessionHost {
public:
    // Opens the history at `historyFile` (history off, one line on standard error, when it
    // cannot be used); the decoder starts from the settings' speed and alphabet.
    PracticeLog(const std::string& historyFile, const Settings& settings, Mode mode, bool adaptive);
    PracticeLog(const PracticeLog&) = delete;
    PracticeLog& operator=(const PracticeLog&) = delete;

    // Once a frame: this frame's straight-key edges (none while F2's prompt has the keys),
    // then the time, the mode and the settings as they stand now.
    void frame(const std::vector<KeyEdge>& edges, std::int32_t nowMs, Mode mode, const Settings& settings);
    // Random send's try `id` began (a new text, or the text at its start again): its session
    // begins now, with the settings as they stand.
    void tryStarted(int id, std::int32_t nowMs, const Settings& settings);
    // That try ended, scored: its session ends now and keeps the score. The end of a try
    // whose start the log did not hear (the log closed) changes nothing.
    void tryEnded(int id, TextScore score, std::int32_t nowMs);
    // A text to copy begins to play: its session (mode copy) begins now, with the settings
    // as they stand. The straight key pressed meanwhile is kept with it.
    void copyStarted(std::int32_t nowMs, const Settings& settings);
    // That text ended, judged: its session ends now and keeps the record. Call it before the
    // mode changes, as a mode left ends its session unjudged. The end of a text whose start
    // the log did not hear, or whose session has ended since, changes nothing.
    void copyEnded(CopyRecord record, std::int32_t nowMs);
    // An echo run begins: its session (mode echo) begins now, with the settings as they
    // stand, and keeps the straight key's presses until the run ends.
    void echoStarted(std::int32_t nowMs, const Settings& settings);
    // That run ended: its session ends now and keeps the record, as copyEnded does.
    void echoEnded(EchoRecord record, std::int32_t nowMs);
    // The program closes: the session in progress is read and saved; a text still being
    // copied is kept unjudged (its caller ends it first when it has an answer to keep).
    // False when history is on and a session could not be written.
    bool close(std::int32_t nowMs);
    void setAdaptive(bool adaptive) { decoder_.setAdaptive(adaptive); }

    const Decoder& decoder() const { return decoder_; }
    const HistoryStore& history() const { return store_; }
    // What the decoder told since the last call, across the new start each session makes.
    std::vector<DecodedItem> takeNew();

private:
    std::int64_t wallClockMs() override;
    void sessionStarted() override;
    SessionReading readSession() override;
    void sessionFinished(const SessionRecord& record) override;

    static PracticeSettings practiceSettings(Mode mode, const Settings& settings);
    void follow(const Settings& settings);
    // A copied text or an echo run (`mode`) begins: its session begins now.
    void drillStarted(Mode mode, std::int32_t nowMs, const Settings& settings);

    HistoryStore store_;
    Decoder decoder_;
    PracticeSessions sessions_;
    std::vector<DecodedItem> told_;
    int openTry_ = 0;  // the random-send try whose session is open, or 0
    // copy or echo: the mode of the drill whose text (or run) has its session open.
    std::optional<Mode> drillOpen_;
    bool closed_ = false;
    bool saveFailed_ = false;
};
