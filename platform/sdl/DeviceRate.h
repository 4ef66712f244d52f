// How many frames a sound device plays per real millisecond, told by the times of its
// callbacks: for SDL's drivers that pace themselves by sleeping rather than by a clock.
// Plain C++ with no SDL, so tests can feed it any schedule of callbacks.
//
// A callback comes when the device has room, or later when the machine is busy; then a few
// come at once to catch up. So the lag of a callback, its time less the time its frames
// would take at the nominal rate, is a floor plus delays that are never negative. The
// lowest lag in a short window early on and again in one later gives the floor's slope,
// which a late callback or two cannot tilt the way one pair of endpoints can.
#pragma once

#include <cstdint>

namespace sdlkit {

class DeviceRate {
public:
    // Past the device's first fill, which runs ahead of real time.
    static constexpr double warmUpMs = 300.0;
    // The two windows the floor is read in, from the end of the warm-up.
    static constexpr double windowMs = 300.0;
    static constexpr double secondWindowFromMs = 1000.0;
    // A device this close to nominal is taken at exactly the nominal rate, so spans keep
    // their lengths in real time. Further off (SDL's disk driver runs a third fast) spans go
    // at the device's own rate, so they keep their lengths against each other.
    static constexpr double tolerance = 0.01;

    explicit DeviceRate(double nominalFramesPerMs);

    // The device was opened at `openedMs`: measure it anew.
    void restart(double openedMs);
    // A callback at `nowMs`, with `renderedFrames` written before this one.
    void observe(double nowMs, std::int64_t renderedFrames);

    bool known() const { return known_; }
    // The nominal rate until known, then the rate to place spans by.
    double framesPerMs() const { return framesPerMs_; }
    // What was measured, nominal or not (for reports); 0 until known.
    double measuredFramesPerMs() const { return measured_; }

private:
    struct Floor {
        double lag = 0.0;
        double atMs = 0.0;
        bool seen = false;
        void take(double lag, double nowMs);
    };

    double nominal_;
    double framesPerMs_;
    double measured_ = 0.0;
    double startMs_ = 0.0;  // the end of the warm-up
    Floor first_;
    Floor second_;
    bool known_ = false;
};

}  // namespace sdlkit
