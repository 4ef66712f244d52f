/*
 * Measures a sound device's real frame rate from callback times: restart sets the warm-up's end,
 * then observe keeps the lowest lag in each of two 300 ms windows and, at the first callback past
 * the second, turns the slope between those floor points into a rate.
 */
#include "platform/sdl/DeviceRate.h"

#include <cmath>

namespace sdlkit {

void DeviceRate::Floor::take(double newLag, double nowMs) {
    // Only a strictly lower lag replaces the floor, so a tie keeps the earlier time.
    if (seen && newLag >= lag) return;
    lag = newLag;
    atMs = nowMs;
    seen = true;
}

DeviceRate::DeviceRate(double nominalFramesPerMs)
    : nominal_(nominalFramesPerMs), framesPerMs_(nominalFramesPerMs) {}

void DeviceRate::restart(double openedMs) {
    framesPerMs_ = nominal_;
    measured_ = 0.0;
    startMs_ = openedMs + warmUpMs;
    first_ = {};
    second_ = {};
    known_ = false;
}

void DeviceRate::observe(double nowMs, std::int64_t renderedFrames) {
    if (known_ || nowMs < startMs_) return;
    // Real time less the time the written frames take at the nominal rate.
    const double lag = nowMs - static_cast<double>(renderedFrames) / nominal_;
    const double since = nowMs - startMs_;
    if (since < windowMs) {
        first_.take(lag, nowMs);
        return;
    }
    if (since < secondWindowFromMs) return;
    if (since < secondWindowFromMs + windowMs) {
        second_.take(lag, nowMs);
        return;
    }
    if (!first_.seen || !second_.seen) {
        // The device stalled through a window: start again from here.
        restart(nowMs - warmUpMs);
        first_.take(lag, nowMs);
        return;
    }
    // lag = t * (1 - rate / nominal) + constant, along the floor.
    const double slope = (second_.lag - first_.lag) / (second_.atMs - first_.atMs);
    // Example: nominal 48 frames/ms and slope 0.02 give 48 * 0.98 = 47.04.
    measured_ = nominal_ * (1.0 - slope);
    // Measured 47.7 against 48 is 0.6% off, within tolerance, so 48 is used.
    framesPerMs_ = std::abs(measured_ / nominal_ - 1.0) < tolerance ? nominal_ : measured_;
    known_ = true;
}

}  // namespace sdlkit
