// Where millis() times land in the mixer's output, read off the sound device's callbacks,
// and the timed spans placed by it. Plain C++ with no SDL, so tests can feed it any
// schedule of callbacks.
//
// Each callback tells where now lands: a buffer and a half past the frame it is about to
// render, so a span given for now never starts in the buffer being written. The mapping is
// kept while that stays within driftMs of it, so callback jitter never moves a span. A
// callback further off (the device started late, or fell behind on a busy machine and left
// a hole) moves the mapping, and every span given moves with it: spans given before and
// after the move keep their gaps, so two marks never run into one, and a mark sounding
// through the hole ends at its time.
#pragma once

#include "platform/sdl/Mixer.h"

namespace sdlkit {

class OutputMap {
public:
    static constexpr double driftMs = 3.0;

    // The device (re)opened, writing buffers of `bufferFrames` at `framesPerMs`: the next
    // look sets the mapping afresh.
    void restart(int bufferFrames, double framesPerMs);
    // A device callback at `nowMs`, before it renders, with the device's rate as it stands.
    void follow(Mixer& mixer, double nowMs, double framesPerMs);
    // Sounds the voice from `startMs` for `lengthMs`; before the first callback, the mapping
    // is taken as if one came at `nowMs`.
    void addSpan(Mixer& mixer, int voice, double startMs, double lengthMs, double nowMs);

    bool known() const { return known_; }
    double frameOf(double ms) const { return ms * framesPerMs_ + offset_; }

private:
    // `frame` sounds at `nowMs`: the mapping is set by it when unknown, at a new rate, or off
    // by more than driftMs. Returns the frames mapped times moved by (0 when kept or new).
    double look(double nowMs, double frame, double framesPerMs);

    double leadFrames_ = 0.0;
    double offset_ = 0.0;
    double framesPerMs_ = 0.0;
    bool known_ = false;
};

}  // namespace sdlkit
