// The device's rate read from the times of its callbacks: a busy machine that calls late,
// then catches up in a burst, must not pass for a device playing off its nominal rate (which
// would cut every demo mark short), while a device that really is off is measured.
#include "platform/sdl/DeviceRate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

namespace {

using sdlkit::DeviceRate;

constexpr double nominal = 44.1;  // frames per ms
constexpr int bufferFrames = 128;

struct Schedule {
    std::string name;
    double deviceRate;  // frames the device really plays per ms
    // How late (ms) the callback for buffer k comes, beyond when the device has room.
    double (*delay)(int k, std::mt19937& random);
    double expected;  // framesPerMs the estimate must give
    double within;
};

std::ostream& operator<<(std::ostream& out, const Schedule& s) { return out << s.name; }

// Feeds callbacks for `untilMs` of a device opened at 0: each when its buffer is due, or
// later by the schedule's delay; a late callback holds up the ones after it, which then come
// 0.05 ms apart until they are due again.
void play(DeviceRate& rate, const Schedule& s, double untilMs, std::mt19937& random) {
    double previous = 0.0;
    for (int k = 0;; ++k) {
        const double due = k * bufferFrames / s.deviceRate;
        const double at = std::max(due + s.delay(k, random), previous + 0.05);
        if (at > untilMs) return;
        rate.observe(at, static_cast<std::int64_t>(k) * bufferFrames);
        previous = at;
    }
}

class DeviceRateTest : public testing::TestWithParam<Schedule> {};

TEST_P(DeviceRateTest, SettlesOnTheDevicesRateWhateverTheDelays) {
    const Schedule& s = GetParam();
    std::mt19937 random(7);
    DeviceRate rate(nominal);
    rate.restart(0.0);
    play(rate, s, 3000.0, random);
    ASSERT_TRUE(rate.known());
    EXPECT_NEAR(rate.framesPerMs(), s.expected, s.within) << "measured " << rate.measuredFramesPerMs();
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, DeviceRateTest,
    testing::Values(Schedule{"OnTime", nominal, [](int, std::mt19937&) { return 0.0; }, nominal, 0.0},
                    // Late by 15 ms just as a second of callbacks ends: timed from one callback to
                    // another a second apart, that reads as a device 1.5 % slow.
                    Schedule{"OneLateCallbackAtTheEndOfASecond", nominal,
                             [](int k, std::mt19937&) {
                                 return k == 1 + static_cast<int>(1300 * nominal / bufferFrames) ? 15.0 : 0.0;
                             },
                             nominal, 0.0},
                    // A loaded machine: most callbacks late by up to 20 ms, a few on time.
                    Schedule{"MostlyLate", nominal,
                             [](int, std::mt19937& random) {
                                 return std::uniform_real_distribution<double>(0.0, 1.0)(random) < 0.1
                                            ? 0.0
                                            : std::uniform_real_distribution<double>(0.0, 20.0)(random);
                             },
                             nominal, 0.0},
                    // A real card a little off plays at the nominal rate: spans keep real-time lengths.
                    Schedule{"RealCardHalfAPercentSlow", nominal * 0.995,
                             [](int, std::mt19937&) { return 0.0; }, nominal, 0.0},
                    // SDL's disk driver sleeps whole ms and runs fast: its own rate is taken.
                    Schedule{"DiskDriverFast", nominal * 1.08,
                             [](int, std::mt19937& random) {
                                 return std::uniform_real_distribution<double>(0.0, 1.0)(random);
                             },
                             nominal * 1.08, 0.002 * nominal},
                    Schedule{"SlowDeviceUnderLoad", nominal * 0.95,
                             [](int k, std::mt19937& random) {
                                 return k % 50 == 0
                                            ? std::uniform_real_distribution<double>(0.0, 30.0)(random)
                                            : 0.0;
                             },
                             nominal * 0.95, 0.002 * nominal}),
    [](const testing::TestParamInfo<Schedule>& info) { return info.param.name; });

TEST(DeviceRate, NominalUntilKnownAndAgainAfterARestart) {
    DeviceRate rate(nominal);
    rate.restart(0.0);
    std::mt19937 random(1);
    const Schedule fast{"fast", nominal * 1.08, [](int, std::mt19937&) { return 0.0; }, 0.0, 0.0};
    play(rate, fast, 1000.0, random);
    EXPECT_FALSE(rate.known());
    EXPECT_DOUBLE_EQ(rate.framesPerMs(), nominal);
    play(rate, fast, 3000.0, random);
    ASSERT_TRUE(rate.known());
    EXPECT_NEAR(rate.framesPerMs(), nominal * 1.08, 0.01);
    rate.restart(5000.0);
    EXPECT_FALSE(rate.known());
    EXPECT_DOUBLE_EQ(rate.framesPerMs(), nominal);
}

TEST(DeviceRate, AStallThroughAWindowMeasuresAgainFromAfterIt) {
    DeviceRate rate(nominal);
    rate.restart(0.0);
    // Callbacks until 900 ms, then none until 2000 ms (the second window is missed), then
    // steady again: the frames rendered go on from where they were, as a device's would.
    std::int64_t frames = 0;
    double at = 0.0;
    for (; at < 900.0; at += bufferFrames / nominal, frames += bufferFrames) rate.observe(at, frames);
    at = 2000.0;
    for (; at < 2400.0; at += bufferFrames / nominal, frames += bufferFrames) rate.observe(at, frames);
    EXPECT_FALSE(rate.known()) << "a window with no callbacks must not be measured across";
    for (; at < 5000.0; at += bufferFrames / nominal, frames += bufferFrames) rate.observe(at, frames);
    ASSERT_TRUE(rate.known());
    EXPECT_DOUBLE_EQ(rate.framesPerMs(), nominal);
}

}  // namespace
