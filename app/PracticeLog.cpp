// The decoder and the sessions fed from the straight key's edges, in the order the
// sessions need: a press that ends an idle session ends it before the decoder sees it.
#include "app/PracticeLog.h"

#include <chrono>
#include <utility>

namespace {

DecoderOptions decoderOptions(const Settings& settings, bool adaptive) {
    return DecoderOptions{settings.speedCpm, settings.latin ? Alphabet::latin : Alphabet::kana, adaptive};
}

}  // namespace

PracticeLog::PracticeLog(const std::string& historyFile, const Settings& settings, Mode mode, bool adaptive)
    : store_(historyFile),
      decoder_(decoderOptions(settings, adaptive)),
      sessions_(*this, practiceSettings(mode, settings)) {}

PracticeSettings PracticeLog::practiceSettings(Mode mode, const Settings& settings) {
    return PracticeSettings{mode, settings.latin ? Alphabet::latin : Alphabet::kana, settings.speedCpm};
}

void PracticeLog::follow(const Settings& settings) {
    // A new set speed starts the tracking again from it; the alphabet counts from now on.
    if (decoder_.options().speedCpm != settings.speedCpm) decoder_.setSpeedCpm(settings.speedCpm);
    decoder_.setAlphabet(settings.latin ? Alphabet::latin : Alphabet::kana);
}

void PracticeLog::frame(const std::vector<KeyEdge>& edges, std::int32_t nowMs, Mode mode,
                        const Settings& settings) {
    if (closed_) return;
    follow(settings);
    const PracticeSettings now = practiceSettings(mode, settings);
    // A mode left ends its session before anything of the new mode's is counted.
    sessions_.update(nowMs, now);
    for (const KeyEdge& e : edges) {
        sessions_.keyEdge(e.down, e.timeMs);
        decoder_.edge(e.timeMs, e.down);
    }
    decoder_.tick(nowMs);
    sessions_.update(nowMs, now);
}

void PracticeLog::tryStarted(int id, std::int32_t nowMs, const Settings& settings) {
    if (closed_) return;
    follow(settings);
    sessions_.textStarted(nowMs, practiceSettings(Mode::randomSend, settings));
    openTry_ = id;
    drillOpen_.reset();
}

void PracticeLog::tryEnded(int id, TextScore score, std::int32_t nowMs) {
    if (closed_ || id != openTry_) return;
    openTry_ = 0;
    sessions_.textEnded(nowMs, std::move(score));
}

void PracticeLog::copyStarted(std::int32_t nowMs, const Settings& settings) {
    if (closed_) return;
    drillStarted(Mode::copy, nowMs, settings);
}

void PracticeLog::copyEnded(CopyRecord record, std::int32_t nowMs) {
    if (closed_ || drillOpen_ != Mode::copy) return;
    drillOpen_.reset();
    TextScore score;
    score.sentText = std::move(record.sentText);
    score.charsTotal = record.charsTotal;
    score.charsRight = record.charsRight;
    score.effectiveCpm = record.effectiveCpm;
    score.chars = std::move(record.chars);
    CopiedText copied{std::move(record.typedText), record.effectiveCpm, record.lesson,
                      std::move(record.material), std::move(record.responseMs)};
    sessions_.textEnded(nowMs, std::move(score), std::move(copied));
}

void PracticeLog::echoStarted(std::int32_t nowMs, const Settings& settings) {
    if (closed_) return;
    drillStarted(Mode::echo, nowMs, settings);
}

void PracticeLog::echoEnded(EchoRecord record, std::int32_t nowMs) {
    if (closed_ || drillOpen_ != Mode::echo) return;
    drillOpen_.reset();
    CopiedText drill{std::nullopt, record.effectiveCpm, record.lesson, std::move(record.material), {}};
    sessions_.textEnded(nowMs, std::move(record.score), std::move(drill), std::move(record.tries));
}

void PracticeLog::drillStarted(Mode mode, std::int32_t nowMs, const Settings& settings) {
    follow(settings);
    sessions_.textStarted(nowMs, practiceSettings(mode, settings));
    openTry_ = 0;
    drillOpen_ = mode;
}

bool PracticeLog::close(std::int32_t nowMs) {
    if (!closed_) sessions_.close(nowMs);
    closed_ = true;
    return !saveFailed_;
}

std::vector<DecodedItem> PracticeLog::takeNew() {
    std::vector<DecodedItem> fresh = decoder_.takeNew();
    if (told_.empty()) return fresh;
    told_.insert(told_.end(), fresh.begin(), fresh.end());
    return std::exchange(told_, {});
}

std::int64_t PracticeLog::wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void PracticeLog::sessionStarted() {
    // What was read before stays on the screen; the new session reads from a clean start.
    std::vector<DecodedItem> fresh = decoder_.takeNew();
    told_.insert(told_.end(), fresh.begin(), fresh.end());
    decoder_.reset();
}

SessionReading PracticeLog::readSession() {
    decoder_.finish();
    // Words are separated by one space: a word gap after the last word separates nothing.
    std::string text = decoder_.text();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return SessionReading{std::move(text), decoder_.speedCpm()};
}

void PracticeLog::sessionFinished(const SessionRecord& record) {
    if (store_.on() && store_.save(record) == 0) saveFailed_ = true;
}
