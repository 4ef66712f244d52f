// How well the decoder reads hand keying: random texts keyed synthetically with a
// chosen hand (speed, dash and gap lengths, jitter, contact bounce), fed to a live
// decoder edge by edge with a tick every frame, and the decoded text aligned with the
// sent one by edit distance. Prints a table; exits 1 when a case misses its target.
// Built with the benchmarks, never run by the tests: build/bench/velkaro_decoder_accuracy
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "morse/Decoder.h"
#include "morse/MorseCode.h"

namespace {

// Uniform numbers from the generator's raw output, so the figures are the same with
// every standard library.
class Random {
public:
    explicit Random(std::uint32_t seed) : gen_(seed) {}
    double unit() { return gen_() / 4294967296.0; }  // [0, 1)
    int below(int n) { return static_cast<int>(unit() * n); }
    double between(double low, double high) { return low + (high - low) * unit(); }
    // 1 +- spread
    double factor(double spread) { return between(1.0 - spread, 1.0 + spread); }

private:
    std::mt19937 gen_;
};

constexpr int space = -1;

std::vector<int> charactersOf(Alphabet alphabet) {
    std::vector<int> indices;
    auto add = [&](int first, int last) {
        for (int i = first; i <= last; ++i) indices.push_back(i);
    };
    if (alphabet == Alphabet::latin) {
        add(0, 25);
        add(86, 94);
    } else {
        add(26, 75);
        add(95, 99);
    }
    add(76, 85);
    return indices;
}

// Words of one to seven characters drawn evenly from the set, `count` characters in all
// (the spaces between the words not counted).
std::vector<int> randomText(Alphabet alphabet, int count, Random& random) {
    const std::vector<int> set = charactersOf(alphabet);
    std::vector<int> text;
    int left = count;
    while (left > 0) {
        if (!text.empty()) text.push_back(space);
        for (int n = 1 + random.below(7); n > 0 && left > 0; --n, --left) {
            text.push_back(set[static_cast<std::size_t>(random.below(static_cast<int>(set.size())))]);
        }
    }
    return text;
}

// How a hand keys, in dots of its own speed.
struct Hand {
    double dash = 3.0;
    double elementGap = 1.0;
    double jitter = 0.0;  // every mark and gap stretched by an independent 1 +- jitter
    bool bounce = false;  // 1 to 3 blips under 5 ms after every edge
};

struct Case {
    const char* name;
    Alphabet alphabet;
    double fromCpm;  // the hand's speed at the start of the text...
    double toCpm;    // ...and at its end, changing evenly in between
    Hand hand;
    bool adaptive = true;
    double target = 0.0;   // per cent right; 0: no such target
    bool noExtra = false;  // the target is no decoded character more than was sent
};

struct Keying {
    std::vector<KeyingEdge> edges;
    double endMs = 0.0;
};

// Chatter after an edge at t: the key flips back for under 5 ms and settles again,
// one to three times; returns the last edge's time.
double chatter(Keying& keying, double t, bool down, Random& random) {
    for (int n = 1 + random.below(3); n > 0; --n) {
        t += random.between(0.5, 4.0);
        keying.edges.push_back({t, !down});
        t += random.between(0.5, 4.9);
        keying.edges.push_back({t, down});
    }
    return t;
}

Keying keyText(const std::vector<int>& text, const Case& c, Random& random) {
    Keying keying;
    double t = 1000.0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == space) continue;
        const double progress = static_cast<double>(i) / static_cast<double>(text.size());
        const double dot = 6000.0 / (c.fromCpm + (c.toCpm - c.fromCpm) * progress);
        auto stretch = [&](double dots) { return dots * dot * random.factor(c.hand.jitter); };
        if (i > 0) t += stretch(text[i - 1] == space ? 7.0 : 3.0);
        const std::string_view code = characterCode(text[i]);
        for (std::size_t e = 0; e < code.size(); ++e) {
            if (e > 0) t += stretch(c.hand.elementGap);
            const double end = t + stretch(code[e] == '-' ? c.hand.dash : 1.0);
            keying.edges.push_back({t, true});
            if (c.hand.bounce) chatter(keying, t, true, random);
            keying.edges.push_back({end, false});
            if (c.hand.bounce) t = chatter(keying, end, false, random);
            t = end;
        }
    }
    keying.endMs = t;
    return keying;
}

// Fed as the program would: each edge at its time, and a tick every frame between them.
std::vector<std::string> decode(const Keying& keying, const Case& c, double& trackedCpm) {
    Decoder decoder({static_cast<int>(c.fromCpm), c.alphabet, c.adaptive});
    const double frameMs = 1000.0 / 60.0;
    double nextTick = 0.0;
    for (const KeyingEdge& e : keying.edges) {
        for (; nextTick < e.timeMs; nextTick += frameMs) decoder.tick(nextTick);
        decoder.edge(e.timeMs, e.down);
    }
    trackedCpm = decoder.speedCpm();
    decoder.finish();
    std::vector<std::string> tokens;
    for (const DecodedItem& item : decoder.items()) tokens.push_back(item.text);
    return tokens;
}

struct Score {
    int right = 0;  // sent characters (spaces included) matched in the best alignment
    int extra = 0;  // decoded characters with nothing sent under them
};

// The alignment with the fewest edits, and of those the most matches.
Score align(const std::vector<std::string>& sent, const std::vector<std::string>& got) {
    struct Cell {
        int edits = 0, matches = 0, extra = 0;
        bool better(const Cell& o) const { return edits != o.edits ? edits < o.edits : matches > o.matches; }
    };
    std::vector<Cell> row(got.size() + 1), next(got.size() + 1);
    for (std::size_t j = 0; j <= got.size(); ++j) row[j] = {static_cast<int>(j), 0, static_cast<int>(j)};
    for (std::size_t i = 1; i <= sent.size(); ++i) {
        next[0] = {static_cast<int>(i), 0, 0};
        for (std::size_t j = 1; j <= got.size(); ++j) {
            const bool same = sent[i - 1] == got[j - 1];
            Cell best{row[j - 1].edits + (same ? 0 : 1), row[j - 1].matches + (same ? 1 : 0),
                      row[j - 1].extra};
            const Cell dropped{row[j].edits + 1, row[j].matches, row[j].extra};
            const Cell added{next[j - 1].edits + 1, next[j - 1].matches, next[j - 1].extra + 1};
            if (dropped.better(best)) best = dropped;
            if (added.better(best)) best = added;
            next[j] = best;
        }
        std::swap(row, next);
    }
    return {row.back().matches, row.back().extra};
}

std::vector<std::string> labelsOf(const std::vector<int>& text) {
    std::vector<std::string> labels;
    for (const int index : text) labels.push_back(index == space ? " " : characterLabel(index));
    return labels;
}

}  // namespace

int main(int argc, char** argv) {
    const Hand ideal{};
    const Hand jitter30{3.0, 1.0, 0.30};
    const Hand jitter20{3.0, 1.0, 0.20};
    const Hand heavy{4.0, 0.7, 0.10};
    const Hand light{2.5, 1.3, 0.10};
    const Hand bouncy{3.0, 1.0, 0.0, true};
    const Alphabet latin = Alphabet::latin, kana = Alphabet::kana;
    const Case cases[] = {
        {"ideal, 5 cpm", latin, 5, 5, ideal, true, 100.0},
        {"ideal, 5 cpm", kana, 5, 5, ideal, true, 100.0},
        {"ideal, 60 cpm", latin, 60, 60, ideal, true, 100.0},
        {"ideal, 60 cpm", kana, 60, 60, ideal, true, 100.0},
        {"ideal, 300 cpm", latin, 300, 300, ideal, true, 100.0},
        {"ideal, 300 cpm", kana, 300, 300, ideal, true, 100.0},
        {"+-30 %, 60 cpm", latin, 60, 60, jitter30, true, 98.0},
        {"+-30 %, 60 cpm", kana, 60, 60, jitter30, true, 98.0},
        {"40 -> 120 cpm, +-20 %", latin, 40, 120, jitter20, true, 97.0},
        {"40 -> 120 cpm, +-20 %", kana, 40, 120, jitter20, true, 97.0},
        {"heavy hand +-10 %, 60 cpm", latin, 60, 60, heavy, true, 98.0},
        {"heavy hand +-10 %, 60 cpm", kana, 60, 60, heavy, true, 98.0},
        {"light hand +-10 %, 60 cpm", latin, 60, 60, light, true, 98.0},
        {"light hand +-10 %, 60 cpm", kana, 60, 60, light, true, 98.0},
        {"bounce, 60 cpm", latin, 60, 60, bouncy, true, 0.0, true},
        {"bounce, 60 cpm", kana, 60, 60, bouncy, true, 0.0, true},
        {"40 -> 120 cpm, +-20 %, locked", latin, 40, 120, jitter20, false, 0.0},
    };

    constexpr int characters = 3000;
    std::printf("%-31s %-6s %6s %6s %8s %6s %8s %9s %4s\n", "case", "set", "sent", "right", "right %",
                "extra", "end cpm", "target", "met");
    bool allMet = true;
    // Another first seed gives other texts and other jitter: velkaro_decoder_accuracy 7
    std::uint32_t seed = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 20240601;
    for (const Case& c : cases) {
        Random random(seed++);
        const std::vector<int> text = randomText(c.alphabet, characters, random);
        const Keying keying = keyText(text, c, random);
        double trackedCpm = 0.0;
        const std::vector<std::string> sent = labelsOf(text);
        const Score score = align(sent, decode(keying, c, trackedCpm));
        const double percent = 100.0 * score.right / static_cast<double>(sent.size());
        std::string target = "-";
        bool met = true;
        if (c.noExtra) {
            target = "0 extra";
            met = score.extra == 0;
        } else if (c.target > 0.0) {
            target = ">= " + std::to_string(static_cast<int>(c.target)) + " %";
            met = percent >= c.target;
        }
        allMet = allMet && met;
        const char* verdict = target == "-" ? "" : met ? "yes" : "NO";
        std::printf("%-31s %-6s %6zu %6d %8.2f %6d %8.1f %9s %4s\n", c.name,
                    c.alphabet == latin ? "Latin" : "kana", sent.size(), score.right, percent, score.extra,
                    trackedCpm, target.c_str(), verdict);
    }
    std::printf("%s\n", allMet ? "every target met" : "a target was missed");
    return allMet ? 0 : 1;
}
