// Key edges timed by the X server's clock: however late the program reads an event (a busy
// machine, a process stopped for tens of ms), the edge lands when the key moved.
#include "platform/sdl/ServerClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

namespace {

using sdlkit::ServerClock;

struct Schedule {
    std::string name;
    std::uint32_t serverStart;  // the server's clock when ours reads `localStart`
    std::uint32_t localStart;
    double serverRate;  // server ms per one of ours
    // How late (ms) the program reads the event at local time t.
    double (*delay)(double t, std::mt19937& random);
    double within;  // how far any stamped edge may lie from its true time, ms
};

std::ostream& operator<<(std::ostream& out, const Schedule& s) { return out << s.name; }

class ServerClockSchedules : public testing::TestWithParam<Schedule> {};

// Edges every 60 ms (60 ms marks and gaps) for a minute; each is read late by the
// schedule's delay, and must be stamped at its true local time.
TEST_P(ServerClockSchedules, EveryEdgeLandsWhenTheKeyMoved) {
    const Schedule& s = GetParam();
    std::mt19937 random(7);
    ServerClock clock;
    double worst = 0.0;
    std::uint32_t previous = 0;
    for (int k = 0; k < 1000; ++k) {
        const double t = 60.0 * k;  // true local time since localStart
        const auto server = static_cast<std::uint32_t>(s.serverStart + std::llround(t * s.serverRate));
        const auto happened = static_cast<std::uint32_t>(s.localStart + std::llround(t));
        const auto read = static_cast<std::uint32_t>(happened + std::llround(s.delay(t, random)));
        clock.observe(server, read);
        const std::uint32_t stamped = clock.stamp(server, read);
        if (k > 0) {
            EXPECT_GE(static_cast<std::int32_t>(stamped - previous), 0) << "edge " << k << " went back";
        }
        previous = stamped;
        if (k < 50) continue;  // the first three seconds teach the offset
        const double error = std::fabs(static_cast<double>(static_cast<std::int32_t>(stamped - happened)));
        worst = std::max(worst, error);
    }
    EXPECT_LE(worst, s.within) << s.name;
}

double onTime(double, std::mt19937&) { return 0.0; }
double busy(double, std::mt19937& r) { return std::uniform_real_distribution<double>(0.0, 25.0)(r); }
// Stopped for 40 ms in every 100: an edge in the stopped part is read when it goes on.
double stoppedForty(double t, std::mt19937&) {
    const double phase = std::fmod(t, 100.0);
    return phase < 40.0 ? 40.0 - phase : 0.0;
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ServerClockSchedules,
    testing::Values(Schedule{"read_at_once", 5000000, 1200, 1.0, onTime, 0.0},
                    Schedule{"read_up_to_25_ms_late", 5000000, 1200, 1.0, busy, 1.0},
                    Schedule{"program_stopped_40_ms_in_100", 5000000, 1200, 1.0, stoppedForty, 1.0},
                    // Both clocks wrap past 2^32 ms during the minute.
                    Schedule{"clocks_wrap", 4294967000u, 4294960000u, 1.0, stoppedForty, 1.0},
                    // A server on another machine whose clock runs 100 ppm slow.
                    Schedule{"server_clock_drifts", 77, 90000, 0.9999, busy, 2.0}),
    [](const testing::TestParamInfo<Schedule>& info) { return info.param.name; });

TEST(ServerClock, UntilItKnowsTheOffsetAnEdgeIsWhenItWasRead) {
    ServerClock clock;
    EXPECT_FALSE(clock.known());
    EXPECT_EQ(clock.stamp(123456, 500), 500u);
}

TEST(ServerClock, NeverStampsAnEdgeLaterThanItWasRead) {
    ServerClock clock;
    clock.observe(1000, 5030);  // read 30 ms late: the offset looks like 4030
    clock.observe(1100, 5100);  // read at once: the offset is 4000
    EXPECT_EQ(clock.stamp(1100, 5100), 5100u);
    // A server time that would map past the read time (a jump of the server's clock) is
    // taken as read.
    EXPECT_EQ(clock.stamp(1500, 5200), 5200u);
}

}  // namespace
