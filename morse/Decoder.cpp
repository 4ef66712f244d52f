// The decoder's rules. Three stages, each feeding the next:
//   1. bounce: a mark opens at a going down and settles once the key has stayed up for
//      longer than bounce; a shorter gap joins the two parts, and a settled mark shorter
//      than bounce was a blip and is dropped (the gap around it goes on);
//   2. tracking: every settled mark refits the dot length to the recent marks;
//   3. telling: the marks since the last character wait until a gap of two dots ends them,
//      and are read as dots and dashes only then, with the dot as it stands by then; when
//      the speed changes meanwhile, the marks of the old speed keep their old reading.
#include "morse/Decoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Settings.h"
#include "morse/MorseCode.h"

namespace {

// Tracking. A dash starts as three dots; the ratio is then learnt from the user's hand.
constexpr double dashToDot = 3.0;
constexpr std::size_t fitMarks = 8;       // the fit looks at the last eight marks...
constexpr double fitDecay = 0.8;          // ...each counting 0.8 of the one after it
constexpr double fitInertia = 0.5;        // cost of moving the dot, per unit of log ratio...
const double inertiaCap = std::log(3.0);  // ...up to three times: a far speed is no harder to reach
const double misfitCap = std::log(2.0);   // a mark this far off fits nothing: it costs no more
constexpr double jumpRatio = 1.4;         // the fit this far from the averaged dot: a new speed...
constexpr double driftRatio = 1.2;        // ...or this far for three marks running
constexpr int driftMarksForChange = 3;
constexpr double newSpeedFit = 1.3;       // marks this close to the new dot are of the new speed
constexpr double farRatio = 2.0;          // a dot this far from the tracked one needs two marks...
constexpr int marksForFarDot = 2;         // ...each within newSpeedFit of it
constexpr std::size_t averageMarks = 32;  // the averages look further back...
constexpr double averageDecay = 0.95;     // ...more evenly
constexpr double inlierRatio = 1.7;       // a mark this far from its dot or dash is left out
// The dash-to-dot ratio of the user's hand, learnt slowly within these bounds.
constexpr double minDashRatio = 2.0, maxDashRatio = 5.0;
constexpr double ratioRate = 0.1;

bool inAlphabet(int index, Alphabet alphabet) {
    if (index >= 76 && index <= 85) return true;  // digits
    if (alphabet == Alphabet::latin)
        return index <= 25 || (index >= 86 && index <= 94) || index >= firstReadOnly;
    return (index >= 26 && index <= 75) || (index >= 95 && index < firstReadOnly);
}

double clampDot(double ms) { return std::clamp(ms, Decoder::minDotMs, Decoder::maxDotMs); }

double dotOfSpeed(int cpm) { return 6000.0 / cpm; }

// How badly a mark fits dot length `unit` and a dash `ratio` times as long: the log
// distance to the nearer of the two.
double misfit(double lengthMs, double unit, double ratio) {
    return std::min(std::abs(std::log(lengthMs / unit)), std::abs(std::log(lengthMs / (ratio * unit))));
}

}  // namespace

std::string_view labelOfCode(std::string_view code, Alphabet alphabet) {
    for (int index = 0; index < characterCount; ++index) {
        if (inAlphabet(index, alphabet) && characterCode(index) == code) return characterLabel(index);
    }
    return {};
}

Decoder::Decoder(const DecoderOptions& options) : options_(options) {
    options_.speedCpm = clampSpeedCpm(options_.speedCpm);
    reset();
}

void Decoder::reset() {
    lastTimeMs_ = -std::numeric_limits<double>::infinity();
    keyDown_ = false;
    markOpen_ = false;
    pending_.clear();
    anyMark_ = false;
    wordSpaceDue_ = false;
    lastMarkMs_ = 0.0;
    items_.clear();
    taken_ = 0;
    text_.clear();
    restartTracking();
}

void Decoder::setSpeedCpm(int cpm) {
    options_.speedCpm = clampSpeedCpm(cpm);
    restartTracking();
}

void Decoder::setAdaptive(bool adaptive) {
    options_.adaptive = adaptive;
    restartTracking();
}

void Decoder::restartTracking() {
    recent_.clear();
    driftMarks_ = 0;
    unitMs_ = dotOfSpeed(options_.speedCpm);
    dotMs_ = unitMs_;
    dashRatio_ = dashToDot;
    dashMs_ = dashToDot * unitMs_;
}

bool Decoder::acceptTime(double& ms) {
    if (!std::isfinite(ms)) return false;
    ms = std::max(ms, lastTimeMs_);
    lastTimeMs_ = ms;
    return true;
}

double Decoder::bounceLimitMs() const { return std::min(bounceMs, bounceDots * dotMs_); }

void Decoder::keyDown(double ms) {
    if (!acceptTime(ms) || keyDown_) return;
    keyDown_ = true;
    if (markOpen_) {
        // Up for less than bounce: the same mark goes on.
        if (ms - open_.endMs < bounceLimitMs()) return;
        settleMark();
    }
    gapUntil(ms);
    markOpen_ = true;
    open_ = Mark{ms, ms};
}

void Decoder::keyUp(double ms) {
    if (!acceptTime(ms) || !keyDown_) return;
    keyDown_ = false;
    open_.endMs = ms;
}

void Decoder::tick(double nowMs) {
    if (!acceptTime(nowMs)) return;
    if (markOpen_ && !keyDown_ && nowMs - open_.endMs >= bounceLimitMs()) settleMark();
    if (!markOpen_) gapUntil(nowMs);
}

void Decoder::finish() {
    if (keyDown_) keyUp(lastTimeMs_);
    if (markOpen_) settleMark();
    tellMarks(pending_.size());
}

void Decoder::settleMark() {
    markOpen_ = false;
    if (open_.length() < bounceLimitMs()) return;  // a blip in a gap
    addMark(open_);
}

void Decoder::addMark(const Mark& mark) {
    gapUntil(mark.startMs);
    if (pending_.size() >= maxMarks) tellMarks(pending_.size());
    pending_.push_back(mark);
    anyMark_ = true;
    lastEndMs_ = mark.endMs;
    lastMarkMs_ = mark.length();
    if (options_.adaptive) track(mark.length());
    // A new dot can turn gaps already waiting into character gaps.
    tellLeadingCharacters();
}

void Decoder::track(double lengthMs) {
    recent_.push_back(lengthMs);
    if (recent_.size() > averageMarks) recent_.pop_front();

    // The dot that best explains the last marks as dots and dashes, newer marks counting
    // more, and moving away from the current dot costing a little. Each mark's cost is
    // its log distance from the nearer of dot and dash, capped, so a mark of another
    // speed (or a held key) only fails to fit, however far off it is. The cost is piecewise
    // linear in log(dot), so its least is at a mark taken as a dot or as a dash, or at
    // the current dot. A change of speed wins as soon as the new marks outweigh the old.
    const std::size_t fitFrom = recent_.size() - std::min(recent_.size(), fitMarks);
    auto cost = [&](double unit) {
        double total = fitInertia * std::min(std::abs(std::log(unit / unitMs_)), inertiaCap);
        double weight = 1.0;
        for (std::size_t i = recent_.size(); i-- > fitFrom; weight *= fitDecay) {
            total += weight * std::min(misfit(recent_[i], unit, dashRatio_), misfitCap);
        }
        return total;
    };
    // One mark far from the tracked dot and dash (a long press to try the tone, a
    // stumble) fits a far dot perfectly and would outweigh the inertia on its own while
    // few marks are known: a dot that far is taken only once a second mark agrees with it.
    auto agreed = [&](double unit) {
        if (std::abs(std::log(unit / dotMs_)) <= std::log(farRatio)) return true;
        int fitting = 0;
        for (std::size_t i = fitFrom; i < recent_.size(); ++i) {
            if (misfit(recent_[i], unit, dashRatio_) < std::log(newSpeedFit)) ++fitting;
        }
        return fitting >= marksForFarDot;
    };
    double best = unitMs_;
    double bestCost = cost(best);
    for (std::size_t i = fitFrom; i < recent_.size(); ++i) {
        for (const double candidate : {recent_[i], recent_[i] / dashRatio_}) {
            const double unit = clampDot(candidate);
            if (!agreed(unit)) continue;
            const double c = cost(unit);
            if (c < bestCost) {
                best = unit;
                bestCost = c;
            }
        }
    }
    // A change of speed: the fit stands well away from the averaged dot, or a little
    // away for a few marks running. The marks of the old speed would only hold the
    // averages back, so all before the newest run that fits the new dot are dropped, and
    // the pending marks before that run are read at the old speed. (At three times the
    // speed an old dot fits as a new dash, so a character keyed just before the change
    // may still be read at the new one.)
    const double away = std::abs(std::log(best / dotMs_));
    driftMarks_ = away > std::log(driftRatio) ? driftMarks_ + 1 : 0;
    if (away > std::log(jumpRatio) || driftMarks_ >= driftMarksForChange) {
        driftMarks_ = 0;
        std::size_t keep = recent_.size() - 1;
        while (keep > 0 && misfit(recent_[keep - 1], best, dashRatio_) < std::log(newSpeedFit)) --keep;
        recent_.erase(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(keep));
        fixPending(recent_.size());
    }
    unitMs_ = best;

    // The averages of the marks that are plainly dots or dashes at that dot; marks held
    // far too long, or left from an older speed, are left out. Dashes count towards the
    // dot too, through the hand's dash-to-dot ratio, which changes only slowly: twice the
    // samples make a steadier dot, and the gaps are judged by it.
    double dotSum = 0.0, dotWeight = 0.0, dashSum = 0.0, dashWeight = 0.0;
    double weight = 1.0;
    for (std::size_t i = recent_.size(); i-- > 0; weight *= averageDecay) {
        const double length = recent_[i];
        const bool dash = length >= (1.0 + dashRatio_) / 2.0 * unitMs_;
        const double ratio = length / (dash ? dashRatio_ * unitMs_ : unitMs_);
        if (ratio > inlierRatio || ratio < 1.0 / inlierRatio) continue;
        (dash ? dashSum : dotSum) += weight * length;
        (dash ? dashWeight : dotWeight) += weight;
    }
    if (dotWeight > 0.0 && dashWeight > 0.0) {
        const double hand = (dashSum / dashWeight) / (dotSum / dotWeight);
        dashRatio_ += ratioRate * (std::clamp(hand, minDashRatio, maxDashRatio) - dashRatio_);
    }
    if (dotWeight + dashWeight > 0.0) {
        dotMs_ = clampDot((dotSum + dashSum / dashRatio_) / (dotWeight + dashWeight));
    } else {
        dotMs_ = unitMs_;
    }
    dashMs_ = dashRatio_ * dotMs_;
}

void Decoder::gapUntil(double ms) {
    if (!anyMark_) return;
    const double gap = ms - lastEndMs_;
    if (!pending_.empty() && gap >= charGapDots * dotMs_) tellMarks(pending_.size());
    if (wordSpaceDue_ && gap >= wordGapDots * dotMs_) tellWordSpace(lastEndMs_);
}

void Decoder::fixPending(std::size_t fresh) {
    const std::size_t old = pending_.size() - std::min(fresh, pending_.size());
    for (std::size_t i = 0; i < old; ++i) {
        if (pending_[i].fixed) continue;
        pending_[i].fixed = true;
        pending_[i].dash = pending_[i].length() >= thresholdMs();
    }
}

double Decoder::gapDotsBefore(std::size_t i) const {
    if (pending_[i].fixed) return 0.0;
    return (pending_[i].startMs - pending_[i - 1].endMs) / dotMs_;
}

void Decoder::tellLeadingCharacters() {
    for (std::size_t i = pending_.size(); i-- > 1;) {
        if (gapDotsBefore(i) >= charGapDots) {
            tellMarks(i);
            return;
        }
    }
}

void Decoder::tellMarks(std::size_t end) {
    if (end == 0) return;
    std::size_t first = 0;
    for (std::size_t i = 1; i < end; ++i) {
        const double gap = gapDotsBefore(i);
        if (gap < charGapDots) continue;
        tellCharacter(first, i);
        if (gap >= wordGapDots) tellWordSpace(pending_[i - 1].endMs);
        first = i;
    }
    tellCharacter(first, end);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(end));
}

void Decoder::tellCharacter(std::size_t first, std::size_t last) {
    std::string code;
    for (std::size_t i = first; i < last; ++i) {
        const Mark& mark = pending_[i];
        code += (mark.fixed ? mark.dash : mark.length() >= thresholdMs()) ? '-' : '.';
    }
    DecodedItem item;
    const std::string_view label = labelOfCode(code, options_.alphabet);
    item.unknown = label.empty();
    item.text = item.unknown ? "[" + code + "]" : std::string(label);
    item.startMs = pending_[first].startMs;
    item.endMs = pending_[last - 1].endMs;
    emit(std::move(item));
    wordSpaceDue_ = true;
}

void Decoder::tellWordSpace(double startMs) {
    DecodedItem item;
    item.text = " ";
    item.wordSpace = true;
    item.startMs = startMs;
    item.endMs = startMs + wordGapDots * dotMs_;
    emit(std::move(item));
    wordSpaceDue_ = false;
}

void Decoder::emit(DecodedItem item) {
    text_ += item.text;
    items_.push_back(std::move(item));
}

std::vector<DecodedItem> Decoder::takeNew() {
    std::vector<DecodedItem> fresh(items_.begin() + static_cast<std::ptrdiff_t>(taken_), items_.end());
    taken_ = items_.size();
    return fresh;
}

std::string decodeKeying(const std::vector<KeyingEdge>& edges, const DecoderOptions& options) {
    Decoder decoder(options);
    for (const KeyingEdge& e : edges) decoder.edge(e.timeMs, e.down);
    decoder.finish();
    return decoder.text();
}
