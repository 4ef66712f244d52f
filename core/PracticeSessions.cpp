// The session tracker: a small state machine over the key, the mode and the text.
#include "core/PracticeSessions.h"

#include <algorithm>
#include <utility>

#include "core/Millis.h"

namespace {

// The modes whose sessions are texts: keying outside one practises nothing.
bool practisesTexts(Mode mode) {
    return mode == Mode::randomSend || mode == Mode::copy || mode == Mode::echo;
}

}  // namespace

PracticeSessions::PracticeSessions(SessionHost& host, const PracticeSettings& settings)
    : host_(host), settings_(settings) {}

void PracticeSessions::keyEdge(bool down, std::int32_t timeMs) {
    if (down == keyDown_) return;
    // Judged by the press itself, so no frame is needed between the wait and the press.
    if (down) endIfIdle(timeMs);
    keyDown_ = down;
    if (open_) {
        add(down, timeMs);
        return;
    }
    // A release here belongs to a press that no session took: before a text, or in the mode before.
    if (!down || practisesTexts(settings_.mode)) return;
    begin(timeMs, settings_, false);
    add(true, timeMs);
}

void PracticeSessions::update(std::int32_t nowMs, const PracticeSettings& settings) {
    endIfIdle(nowMs);
    if (open_ && settings.mode != open_->settings.mode) finish(nowMs, nowMs);
    settings_ = settings;
}

void PracticeSessions::textStarted(std::int32_t nowMs, const PracticeSettings& settings) {
    endIfIdle(nowMs);
    if (open_) finish(nowMs, nowMs);
    settings_ = settings;
    begin(nowMs, settings_, true);
    if (keyDown_) add(true, nowMs);
}

void PracticeSessions::textEnded(std::int32_t nowMs, std::optional<TextScore> score,
                                 std::optional<CopiedText> copied, std::vector<EchoTry> echoTries) {
    if (open_ && open_->text) finish(nowMs, nowMs, std::move(score), std::move(copied), std::move(echoTries));
}

void PracticeSessions::close(std::int32_t nowMs) {
    endIfIdle(nowMs);
    if (open_) finish(nowMs, nowMs);
}

void PracticeSessions::begin(std::int32_t startMs, const PracticeSettings& settings, bool text) {
    open_ = Open{settings, text, startMs, startMs, {}, 0};
    host_.sessionStarted();
}

void PracticeSessions::add(bool down, std::int32_t timeMs) {
    Open& session = *open_;
    // An event stamped before the start, or before the one it follows, is put at that
    // time: the events stay in order from 0.
    std::int32_t t = std::max(millis::between(timeMs, session.startMs), 0);
    if (!session.events.empty()) t = std::max(t, session.events.back().tMs);
    session.events.push_back({t, down});
    session.lastEdgeMs = millis::add(session.startMs, t);
    if (down) ++session.marks;
}

void PracticeSessions::endIfIdle(std::int32_t nowMs) {
    if (!open_ || open_->text || keyDown_) return;
    if (millis::between(nowMs, open_->lastEdgeMs) >= idleMs) finish(open_->lastEdgeMs, nowMs);
}

void PracticeSessions::finish(std::int32_t endMs, std::int32_t nowMs, std::optional<TextScore> score,
                              std::optional<CopiedText> copied, std::vector<EchoTry> echoTries) {
    if (!open_->events.empty() && open_->events.back().down) add(false, endMs);
    Open session = std::move(*open_);
    open_.reset();

    // Both ends from one reading of the wall clock, so the length is the kit's to the ms.
    const std::int64_t wallNow = host_.wallClockMs();
    SessionReading reading = host_.readSession();
    SessionRecord record;
    record.startedAt = isoLocalTime(wallNow - millis::between(nowMs, session.startMs));
    record.endedAt = isoLocalTime(wallNow - millis::between(nowMs, endMs));
    record.mode = session.settings.mode;
    record.alphabet = session.settings.alphabet;
    record.speedCpm = session.settings.speedCpm;
    record.decodedText = reading.decodedText;
    record.trackedCpm = reading.trackedCpm;
    record.marks = session.marks;
    if (session.text) {
        record.score = std::move(score);
        record.copied = std::move(copied);
        record.echoTries = std::move(echoTries);
    }
    record.events = std::move(session.events);
    host_.sessionFinished(record);
}
