// EchoMode: each item sounded on the audio clock, the keying after it read by a decoder of
// its own and judged once the hand pauses for a word gap, and the run scored at its end.
#include "modes/EchoMode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/Millis.h"
#include "input/Keymap.h"
#include "morse/MorseCode.h"

namespace {

// The hand has finished when its gap reaches a word gap of the dot it keys at.
constexpr double wordGapDots = 7.0;
// The tries are laid end to end this far apart when the run's timing is figured, so no
// mark of one try can be taken to answer another's.
constexpr double tryApartMs = 1.0e7;

}  // namespace

std::vector<std::string> EchoMode::labelsOf(const DrillItem& item) {
    std::vector<std::string> labels;
    for (int c : item) labels.push_back(characterLabel(c));
    return labels;
}

double EchoMode::since(std::int32_t nowMs, double fromMs) const { return millis::offset(nowMs, fromMs); }

void EchoMode::start(std::vector<DrillItem> items, Alphabet alphabet, const Spacing& spacing, int charCpm,
                     int effectiveCpm, const DecoderOptions& reading, std::int32_t nowMs, SideTone& tone) {
    tone.cancelDemo();
    items_ = std::move(items);
    if (items_.size() > itemsPerRun) items_.resize(itemsPerRun);
    alphabet_ = alphabet;
    spacing_ = spacing;
    ideal_ = farnsworthSpacing(charCpm, charCpm);
    effectiveCpm_ = effectiveCpm;
    readingOptions_ = reading;
    readingOptions_.alphabet = alphabet;
    index_ = 0;
    misses_ = 0;
    tries_.clear();
    score_.reset();
    finishedNow_ = false;
    if (items_.empty()) {
        phase_ = Phase::idle;
        return;
    }
    playItem(nowMs, tone);
}

void EchoMode::playItem(std::int32_t nowMs, SideTone& tone) {
    schedule_ = scheduleText(DrillText{{items_[index_]}, alphabet_}, spacing_);
    soundStartMs_ = static_cast<double>(nowMs) + leadMs;
    feed_.restart(soundStartMs_);
    phase_ = Phase::playing;
    anyKeyed_ = false;
    markOpen_ = false;
    keyed_.clear();
    feed_.give(schedule_.marks, nowMs, tone);
}

EchoMode::Request EchoMode::update(const ModeFrame& frame) {
    const FrameInput& in = frame.input;
    // While the hand is keying an answer no other key may stop the run.
    const bool escape = !keying() && commandPressed(in, KeyContext::echo, KeyCommand::stop);
    const bool enter = commandPressed(in, KeyContext::echo, KeyCommand::copyEnter);
    switch (phase_) {
        case Phase::idle:
            return enter ? Request::newRun : Request::none;
        case Phase::finished:
            if (escape) phase_ = Phase::idle;
            return enter ? Request::newRun : Request::none;
        case Phase::playing:
            if (escape) {
                finish(frame.tone);
                break;
            }
            feed_.give(schedule_.marks, frame.nowMs, frame.tone);
            if (since(frame.nowMs, soundStartMs_) >= schedule_.lengthMs) {
                phase_ = Phase::listening;
                listenFromMs_ = soundStartMs_ + schedule_.lengthMs;
                decoder_ = Decoder(readingOptions_);
                listen(frame);  // a press just after the sound ended may be in this frame
            }
            break;
        case Phase::listening:
            if (escape) {
                finish(frame.tone);
                break;
            }
            listen(frame);
            break;
        case Phase::answered:
            if (escape) {
                finish(frame.tone);
                break;
            }
            if (since(frame.nowMs, answeredAtMs_) >= answerPauseMs) afterAnswer(frame.nowMs, frame.tone);
            break;
    }
    return Request::none;
}

void EchoMode::listen(const ModeFrame& frame) {
    for (const KeyEdge& e : frame.keyEdges) {
        const double t = since(e.timeMs, listenFromMs_);
        if (t < 0.0) continue;  // keyed over the item's own sound: not an answer
        if (e.down && !markOpen_) {
            markOpen_ = true;
            anyKeyed_ = true;
            markStartMs_ = t;
            decoder_.keyDown(t);
        } else if (!e.down && markOpen_) {
            markOpen_ = false;
            keyed_.push_back({markStartMs_, t});
            decoder_.keyUp(t);
        }
    }
    const double now = since(frame.nowMs, listenFromMs_);
    if (markOpen_) return;
    decoder_.tick(now);
    if (!anyKeyed_) {
        // Nothing keyed for a while: the item again, and no try counted.
        if (now >= silentRepeatMs) playItem(frame.nowMs, frame.tone);
        return;
    }
    const bool wordSpace = std::ranges::any_of(decoder_.items(), &DecodedItem::wordSpace);
    const double gapMs = keyed_.empty() ? 0.0 : now - keyed_.back().endMs;
    if (wordSpace || gapMs >= wordGapDots * decoder_.dotMs()) judgeTry(frame.nowMs, frame.tone);
}

std::vector<std::string> EchoMode::reading() const {
    std::vector<std::string> read;
    if (phase_ != Phase::listening) return read;
    for (const DecodedItem& d : decoder_.items())
        if (!d.wordSpace) read.push_back(d.text);
    return read;
}

ScoringInput EchoMode::timingOf(const DrillItem& item) const {
    ScoringInput input;
    const TextSchedule ideal = scheduleText(DrillText{{item}, alphabet_}, ideal_);
    // The ideal marks laid from the user's first mark, so only the shape of the keying counts.
    const double from = keyed_.empty() ? 0.0 : keyed_.front().startMs;
    for (const ToneSpan& m : ideal.marks) input.sentMarks.push_back({from + m.startMs, from + m.endMs()});
    int first = 0;
    for (std::size_t c = 0; c < item.size(); ++c) {
        const int marks = static_cast<int>(std::ranges::count(characterCode(item[c]), '.') +
                                           std::ranges::count(characterCode(item[c]), '-'));
        input.sentChars.push_back({characterLabel(item[c]), first, marks, c + 1 == item.size()});
        first += marks;
    }
    input.keyedMarks = keyed_;
    for (const DecodedItem& d : decoder_.items())
        if (!d.wordSpace) input.decoded.push_back(d);
    input.dotMs = ideal_.dotMs;
    input.scoredUntilMs = std::numeric_limits<double>::infinity();
    return input;
}

void EchoMode::judgeTry(std::int32_t nowMs, SideTone& tone) {
    decoder_.finish();
    Try t;
    t.item = index_;
    for (const DecodedItem& d : decoder_.items())
        if (!d.wordSpace) t.read.push_back(d.text);
    t.right = t.read == labelsOf(items_[index_]);
    t.timing = timingOf(items_[index_]);
    tries_.push_back(std::move(t));
    if (tries_.back().right) {
        tone.tick(static_cast<double>(nowMs) + leadMs / 5.0);
        nextItem_ = true;
    } else {
        ++misses_;
        nextItem_ = misses_ >= triesPerItem;
    }
    phase_ = Phase::answered;
    answeredAtMs_ = nowMs;
}

void EchoMode::afterAnswer(std::int32_t nowMs, SideTone& tone) {
    if (nextItem_) {
        ++index_;
        misses_ = 0;
        if (index_ >= items_.size()) {
            finish(tone);
            return;
        }
    }
    playItem(nowMs, tone);
}

void EchoMode::finish(SideTone& tone) {
    tone.cancelDemo();
    if (tries_.empty()) {
        phase_ = Phase::idle;
        return;
    }
    scoreRun();
    phase_ = Phase::finished;
    finishedNow_ = true;
}

void EchoMode::leave(SideTone& tone) {
    if (running()) finish(tone);
}

int EchoMode::rightFirstTime() const {
    int right = 0;
    for (std::size_t i = 0; i < tries_.size(); ++i)
        if (tries_[i].right && (i == 0 || tries_[i - 1].item != tries_[i].item)) ++right;
    return right;
}

int EchoMode::itemsTried() const {
    int items = 0;
    for (std::size_t i = 0; i < tries_.size(); ++i)
        if (i == 0 || tries_[i - 1].item != tries_[i].item) ++items;
    return items;
}

void EchoMode::scoreRun() {
    // The timing over every try, laid end to end.
    ScoringInput run;
    run.dotMs = ideal_.dotMs;
    run.scoredUntilMs = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < tries_.size(); ++i) {
        const ScoringInput& t = tries_[i].timing;
        const double shift = static_cast<double>(i) * tryApartMs;
        const int firstMark = static_cast<int>(run.sentMarks.size());
        for (const TimedMark& m : t.sentMarks) run.sentMarks.push_back({m.startMs + shift, m.endMs + shift});
        for (SentCharacter c : t.sentChars) {
            c.firstMark += firstMark;
            run.sentChars.push_back(std::move(c));
        }
        for (const TimedMark& m : t.keyedMarks) run.keyedMarks.push_back({m.startMs + shift, m.endMs + shift});
        for (DecodedItem d : t.decoded) {
            d.startMs += shift;
            d.endMs += shift;
            run.decoded.push_back(std::move(d));
        }
    }
    TextScore score = scoreText(run);
    // The characters as the last try at each item read them.
    score.chars.clear();
    score.sentText.clear();
    for (std::size_t i = 0; i < tries_.size(); ++i) {
        if (i + 1 < tries_.size() && tries_[i + 1].item == tries_[i].item) continue;
        const std::vector<std::string> sent = labelsOf(items_[tries_[i].item]);
        std::vector<CharResult> judged = alignCharacters(sent, tries_[i].read);
        score.chars.insert(score.chars.end(), judged.begin(), judged.end());
        if (!score.sentText.empty()) score.sentText += ' ';
        for (const std::string& label : sent) score.sentText += label;
    }
    score.charsTotal = 0;
    score.charsRight = 0;
    for (const CharResult& c : score.chars) {
        if (c.verdict == CharVerdict::extra) continue;
        ++score.charsTotal;
        if (c.verdict == CharVerdict::right) ++score.charsRight;
    }
    score.weakest = weakestCharacters(score.chars);
    // Each item is keyed as one word and the hand's pause after it ends the try: the only
    // word gaps in the run are the ones it was laid out with, no figure of the hand's.
    score.wordGapDots = NAN;
    // A run's speed is the hand's own, not the time the run took with its pauses.
    score.effectiveCpm = NAN;
    score.effectiveWpm = NAN;
    score.textCpm = NAN;  // the run's items stand apart; no text of its own was timed
    score_ = std::move(score);
}
