/*
 * Keeps the lags of recent events in a deque whose front is always the lowest lag within
 * `windowMs`. `observe` feeds the deque, and `stamp` moves a server time onto the kit's clock
 * through that front lag.
 */
#include "platform/sdl/ServerClock.h"

namespace sdlkit {

namespace {

// Gives the wrapped unsigned difference as a signed value, so 5 minus 0xFFFFFFFE gives 7 across
// the 2^32 wrap.
std::int32_t difference(std::uint32_t later, std::uint32_t earlier) { return static_cast<std::int32_t>(later - earlier); }

}  // namespace

void ServerClock::observe(std::uint32_t serverMs, std::uint32_t readMs) {
    const Sample sample{readMs, difference(readMs, serverMs)};
    while (!floors_.empty() && floors_.back().lag >= sample.lag) floors_.pop_back();
    floors_.push_back(sample);
    while (difference(readMs, floors_.front().readMs) > static_cast<std::int32_t>(windowMs)) floors_.pop_front();
}

std::uint32_t ServerClock::stamp(std::uint32_t serverMs, std::uint32_t readMs) {
    std::uint32_t local = readMs;
    if (!floors_.empty()) {
        local = serverMs + static_cast<std::uint32_t>(floors_.front().lag);
        if (difference(readMs, local) < 0) local = readMs;
    }
    if (stamped_ && difference(local, lastStamp_) < 0) local = lastStamp_;
    lastStamp_ = local;
    stamped_ = true;
    return local;
}

}  // namespace sdlkit
