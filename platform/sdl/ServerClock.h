// The X server stamps every input event with its own millisecond clock, at the moment the
// key or button moved. Put on the kit's clock, that time holds however late the program
// reads the event: a busy machine or a stalled process no longer shortens a dot that was
// read late and lengthens the gap before it. Plain C++ with no SDL or Xlib, so tests can
// feed it any schedule of events.
//
// The two clocks differ by an offset, and an event is read at its server time plus that
// offset plus a delay that is never negative. So the lowest lag of the recent events is the
// offset. Reading it over a window of recent events, not all of them, lets it follow a
// server on another machine whose clock runs a little off ours.
#pragma once

#include <cstdint>
#include <deque>

namespace sdlkit {

class ServerClock {
public:
    // How far back the lowest lag is taken from.
    static constexpr std::uint32_t windowMs = 10000;

    // An event the server stamped `serverMs`, read at `readMs` on the kit's clock.
    void observe(std::uint32_t serverMs, std::uint32_t readMs);
    // Whether any event was seen yet.
    bool known() const { return !floors_.empty(); }
    // When on the kit's clock an event stamped `serverMs`, read at `readMs`, happened:
    // `readMs` until the offset is known, never later than that, and never before the time
    // this gave the event before it (a falling offset must not turn two edges round).
    std::uint32_t stamp(std::uint32_t serverMs, std::uint32_t readMs);

private:
    struct Sample {
        std::uint32_t readMs;
        std::int32_t lag;  // readMs - serverMs, round the 2^32 ms circle
    };
    // The window's samples whose lag no later sample undercut, oldest (and lowest) first.
    std::deque<Sample> floors_;
    std::uint32_t lastStamp_ = 0;
    bool stamped_ = false;
};

}  // namespace sdlkit
