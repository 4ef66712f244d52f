// Spans placed by the times of the device's callbacks, as they are heard: a device that
// starts late or falls behind on a busy machine leaves a hole, and every span given moves
// with the mapping, so a mark loses what fell in the hole but still ends at its time, none
// ever grows, and two never run into one.
#include "platform/sdl/OutputMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using sdlkit::Mixer;
using sdlkit::OutputMap;

constexpr double framesPerMs = Mixer::sampleRate / 1000.0;
constexpr int bufferFrames = 128;
constexpr double bufferMs = bufferFrames / framesPerMs;
constexpr double leadMs = 1.5 * bufferFrames / framesPerMs;
constexpr double halfRampMs = Mixer::rampFrames / 2 / framesPerMs;
constexpr float level = 0.5f;
constexpr double startMs = 5000.0;
constexpr double within = 0.05;  // ms: two frames

// One tone as heard: from when it is first loud, half a ramp in, to when it is last loud,
// on the clock the spans were given on.
struct Tone {
    double fromMs;
    double toMs;
    double lengthMs() const { return toMs - fromMs; }
};

// A device playing in real time: a callback every buffer from startMs on, each late by up to
// `jitterMs` at random within the device's slack. A stall holds the callbacks up for a while
// and the device plays silence meanwhile; the callbacks come a buffer apart again after it.
class DeviceRun {
public:
    DeviceRun() { map.restart(bufferFrames, framesPerMs); }

    void give(double fromMs, double lengthMs) { map.addSpan(mixer, voice, fromMs, lengthMs, nowMs); }
    void playUntil(double untilMs) {
        std::uniform_real_distribution<double> late(0.0, jitterMs);
        for (; nowMs < untilMs; nowMs += bufferMs) {
            map.follow(mixer, nowMs + late(random), framesPerMs);
            heard.resize(heard.size() + bufferFrames);
            mixer.render(heard.data() + heard.size() - bufferFrames, bufferFrames);
        }
    }
    void stall(double ms) {
        nowMs += ms;
        heard.resize(heard.size() + static_cast<std::size_t>(ms * framesPerMs), 0.0f);
    }

    std::vector<Tone> tones() const {
        // The first buffer, rendered at startMs, is where the mapping put times lead before.
        const auto at = [](std::size_t i) { return startMs - leadMs + i / framesPerMs - halfRampMs; };
        std::vector<Tone> found;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            if (heard[i] < level / 2) continue;
            const std::size_t first = i;
            while (i < heard.size() && heard[i] >= level / 2) ++i;
            found.push_back({at(first), at(i)});
        }
        return found;
    }

    Mixer mixer;
    int voice = mixer.addVoice(std::vector<float>(100, level));
    OutputMap map;
    double nowMs = startMs;
    double jitterMs = 0.0;
    std::mt19937 random{7};
    std::vector<float> heard;
};

// The demo gives each mark shortly before it is due. Its first one was given as the device
// opened, but the device's first callback came 390 ms later, past that mark's time: it is
// dropped, and the two dots given once the device ran sound whole and a dot apart, instead
// of joining the dash into one long tone.
TEST(OutputMapTest, ADeviceStartingLateDropsWhatWasDueAndJoinsNothing) {
    DeviceRun run;
    run.give(5017.0, 300.0);
    run.stall(390.0);
    run.playUntil(5400.0);
    run.give(5417.0, 100.0);
    run.playUntil(5510.0);
    run.give(5617.0, 100.0);
    run.playUntil(6000.0);
    const std::vector<Tone> tones = run.tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(tones[0].fromMs, 5417.0, within);
    EXPECT_NEAR(tones[0].toMs, 5517.0, within);
    EXPECT_NEAR(tones[1].fromMs, 5617.0, within);
    EXPECT_NEAR(tones[1].toMs, 5717.0, within);
}

struct HoleCase {
    const char* name;
    double holeAtMs;  // the callbacks stop here ...
    double holeMs;    // ... for this long
    std::size_t tones;
    bool firstWhole;  // the first dash begins at its time
    double lateMs;    // what is after the hole is heard this late
};

void PrintTo(const HoleCase& c, std::ostream* out) { *out << c.name; }

class OutputMapHoleTest : public ::testing::TestWithParam<HoleCase> {};

// A dash, a dot's gap and a dash at 60 characters a minute, the second given after the
// hole. A hole before the first dash began, or in it, takes its part of the dash, which
// still ends at its time; the second dash sounds whole at its time. Only a hole within the
// drift moves nothing, and what follows it is heard that much later.
TEST_P(OutputMapHoleTest, MarksEndAtTheirTimesAndKeepTheirGap) {
    const HoleCase c = GetParam();
    DeviceRun run;
    run.playUntil(5400.0);
    run.give(5417.0, 300.0);
    run.playUntil(c.holeAtMs);
    run.stall(c.holeMs);
    run.playUntil(5800.0);
    run.give(5817.0, 300.0);
    run.playUntil(6300.0);
    const std::vector<Tone> tones = run.tones();
    ASSERT_EQ(tones.size(), c.tones);
    if (c.firstWhole) {
        EXPECT_NEAR(tones[0].fromMs, 5417.0, within);
    } else {
        EXPECT_GT(tones[0].fromMs, c.holeAtMs + c.holeMs - leadMs - bufferMs);
    }
    EXPECT_NEAR(tones[c.tones - 2].toMs, 5717.0 + c.lateMs, within);
    EXPECT_NEAR(tones[c.tones - 1].fromMs, 5817.0 + c.lateMs, within);
    EXPECT_NEAR(tones[c.tones - 1].toMs, 6117.0 + c.lateMs, within);
}

INSTANTIATE_TEST_SUITE_P(Holes, OutputMapHoleTest,
                         ::testing::Values(HoleCase{"BeforeTheDash", 5416.0, 86.0, 2, false, 0.0},
                                           HoleCase{"InTheDash", 5500.0, 20.0, 3, true, 0.0},
                                           HoleCase{"InTheGap", 5730.0, 40.0, 2, true, 0.0},
                                           HoleCase{"WithinTheDrift", 5500.0, 2.5, 3, true, 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Callbacks late at random, within the drift: nothing moves, and every span sounds at its
// time for exactly its length.
TEST(OutputMapTest, JitterMovesNothing) {
    DeviceRun run;
    run.playUntil(5100.0);  // the first callback, on time, sets the mapping
    run.jitterMs = 0.9 * OutputMap::driftMs;
    const double mapped = run.map.frameOf(6000.0);
    std::vector<Tone> given;
    for (double at = 5120.0; at < 6000.0; at += 80.0) {
        given.push_back({at + 40.0, at + (given.size() % 2 == 0 ? 60.0 : 100.0)});
        run.give(given.back().fromMs, given.back().lengthMs());
        run.playUntil(at + 80.0);
    }
    run.playUntil(6200.0);
    EXPECT_EQ(run.map.frameOf(6000.0), mapped);
    const std::vector<Tone> tones = run.tones();
    ASSERT_EQ(tones.size(), given.size());
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].fromMs, given[i].fromMs, within);
        EXPECT_NEAR(tones[i].toMs, given[i].toMs, within);
    }
}

}  // namespace
