// Weights from the history's counts, and the draws that follow them.
#include "drill/Weights.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "core/PlainText.h"
#include "core/Random.h"

namespace {

// Each character's plain form, by index.
const std::vector<std::string>& plainForms() {
    // Built once, on the first call: entry i is the plain form of character i, so lookups by index
    // need no conversion each time.
    static const std::vector<std::string> forms = [] {
        std::vector<std::string> built;
        for (int index = 0; index < characterCount; ++index)
            built.push_back(plainText(characterLabel(index)));
        return built;
    }();
    return forms;
}

bool inRange(int index) { return index >= 0 && index < characterCount; }

}  // namespace

// Example: total 4, missed 1 gives share 0.25 and weight 1 + 2 × 0.25 = 1.5; a missed count above
// the total is clamped to share 1, weight 3.
double missWeight(int total, int missed) {
    if (total <= 0) return 1.0;
    const double share = std::clamp(static_cast<double>(missed) / total, 0.0, 1.0);
    return 1.0 + (heaviestWeight - 1.0) * share;
}

CharWeights CharWeights::fromRecords(std::span<const CharMisses> records) {
    std::map<std::string, double> byPlain;
    // A plain form met in several records keeps the weight of the last one.
    for (const CharMisses& r : records) byPlain[r.ch] = missWeight(r.total, r.missed);
    CharWeights weights;
    for (int index = 0; index < characterCount; ++index) {
        // Indices that share a plain form find the same entry, so each gets that weight.
        const auto found = byPlain.find(plainForms()[static_cast<std::size_t>(index)]);
        if (found != byPlain.end()) weights.set(index, found->second);
    }
    return weights;
}

double CharWeights::of(int index) const {
    return inRange(index) ? weights_[static_cast<std::size_t>(index)] : 1.0;
}

void CharWeights::set(int index, double weight) {
    if (!inRange(index)) return;
    weights_[static_cast<std::size_t>(index)] =
        std::isnan(weight) ? 1.0 : std::clamp(weight, 1.0, heaviestWeight);
}

bool CharWeights::evenOver(std::span<const int> indices) const {
    // An exact comparison holds, since set stores exactly 1.0 for a zero share or a non-number.
    return std::ranges::all_of(indices, [this](int index) { return of(index) == 1.0; });
}

std::vector<HeavyChar> CharWeights::heavy() const {
    std::vector<HeavyChar> list;
    for (int index = 0; index < characterCount; ++index) {
        const std::string& plain = plainForms()[static_cast<std::size_t>(index)];
        // Only the first index met with a plain form is listed, with its own weight.
        if (of(index) > 1.0 && std::ranges::none_of(list, [&](const HeavyChar& h) { return h.ch == plain; }))
            list.push_back({plain, of(index)});
    }
    std::ranges::sort(list, [](const HeavyChar& a, const HeavyChar& b) {
        // Equal weights fall back to the text, so the order does not depend on the indices.
        return a.weight != b.weight ? a.weight > b.weight : a.ch < b.ch;
    });
    return list;
}

std::size_t pickWeighted(std::mt19937& random, std::span<const double> weights) {
    if (weights.size() < 2) return 0;
    double sum = 0.0;
    for (const double w : weights) sum += w;
    // The draw's middle, so no choice sits on a boundary by rounding alone.
    const double at = (static_cast<double>(random()) + 0.5) / 4294967296.0 * sum;
    double reached = 0.0;
    // The last index is never tested, so rounding in `reached` cannot leave the loop without a
    // choice.
    for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
        reached += weights[i];
        if (at < reached) return i;
    }
    return weights.size() - 1;
}

std::size_t pickCharacter(std::mt19937& random, std::span<const int> pool, const CharWeights* weights) {
    if (!weights || weights->evenOver(pool)) return pickIndex(random, pool.size());
    std::vector<double> shares;
    shares.reserve(pool.size());
    for (const int index : pool) shares.push_back(weights->of(index));
    return pickWeighted(random, shares);
}

double meanWeight(std::span<const int> item, const CharWeights& weights) {
    if (item.empty()) return 1.0;
    double sum = 0.0;
    for (const int index : item) sum += weights.of(index);
    return sum / static_cast<double>(item.size());
}
