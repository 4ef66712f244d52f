// The steps of a control held down: none at first (the press or click itself is the first
// step), then one after a pause and ten a second for as long as it stays held, so a long way
// through a range needs no row of clicks.
#pragma once

#include <cstdint>
#include <optional>

class HoldRepeat {
public:
    static constexpr std::int32_t delayMs = 400;
    static constexpr std::int32_t intervalMs = 100;

    // The hold begins now.
    void start(std::int32_t nowMs);
    // Let go: no more steps until the next start.
    void stop();
    bool holding() const { return startMs_.has_value(); }
    // Whether a step came of this hold.
    bool repeated() const { return fired_ > 0; }
    // True when a step is due by `nowMs`. At most one a frame: after a stalled frame the
    // steps go on from now rather than arriving in a burst.
    bool due(std::int32_t nowMs);

private:
    std::optional<std::int32_t> startMs_;
    std::int32_t fired_ = 0;
};
