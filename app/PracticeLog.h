// What the program keeps of the user's keying: the decoder reading it as it comes, the
// practice sessions it falls into, and config/history.db they are saved to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/PracticeSessions.h"
#include "core/Settings.h"
#include "input/KeyBindings.h"
#include "morse/Decoder.h"

// Random send's text as the log follows it, frame by frame.
struct TextState {
    bool present = false;  // a text is composed (playing, paused or run out)
    int attempt = 0;       // a new text or a restart from its start counts up
    bool ranOut = false;   // this try was played to its end
};

class PracticeLog final : private SessionHost {
public:
    // Opens the history at `historyFile` (history off, one line on standard error, when it
    // cannot be used); the decoder starts from the settings' speed and alphabet.
    PracticeLog(const std::string& historyFile, const Settings& settings, Mode mode, bool adaptive);
    PracticeLog(const PracticeLog&) = delete;
    PracticeLog& operator=(const PracticeLog&) = delete;

    // Once a frame: this frame's straight-key edges (none while F2's prompt has the keys),
    // then the time, the mode, the settings and random send's text as they stand now.
    void frame(const std::vector<KeyEdge>& edges, std::int32_t nowMs, Mode mode, const Settings& settings,
               TextState text);
    // The program closes: the session in progress is read and saved. False when history is
    // on and a session could not be written.
    bool close(std::int32_t nowMs);
    void setAdaptive(bool adaptive) { decoder_.setAdaptive(adaptive); }
    // The score of the random-send try that ends now: saved with its session as it ends.
    void setTextScore(TextScore score) { textScore_ = std::move(score); }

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

    HistoryStore store_;
    Decoder decoder_;
    PracticeSessions sessions_;
    std::vector<DecodedItem> told_;
    TextState text_;
    std::optional<TextScore> textScore_;
    bool closed_ = false;
    bool saveFailed_ = false;
};
