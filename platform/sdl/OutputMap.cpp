// The mapping from millis() times to output frames, kept through callback jitter.
#include "platform/sdl/OutputMap.h"

#include <cmath>
#include <cstdint>

namespace sdlkit {

void OutputMap::restart(int bufferFrames, double framesPerMs) {
    // Lead of one and a half buffers: 1024-frame buffers give 1536 frames.
    leadFrames_ = 1.5 * bufferFrames;
    framesPerMs_ = framesPerMs;
    known_ = false;
}

double OutputMap::look(double nowMs, double frame, double framesPerMs) {
    const double moved = known_ ? frame - frameOf(nowMs) : 0.0;
    // The mapping is kept at an unchanged rate within driftMs * framesPerMs frames, about 132
    // frames at 44.1 frames per ms.
    if (known_ && framesPerMs == framesPerMs_ && std::abs(moved) <= driftMs * framesPerMs) return 0.0;
    // The offset is chosen so that frameOf(nowMs) == frame.
    offset_ = frame - nowMs * framesPerMs;
    framesPerMs_ = framesPerMs;
    known_ = true;
    return moved;
}

void OutputMap::follow(Mixer& mixer, double nowMs, double framesPerMs) {
    const double moved = look(nowMs, static_cast<double>(mixer.renderedFrames()) + leadFrames_, framesPerMs);
    // A move is rounded to whole frames before it shifts the spans.
    if (moved != 0.0) mixer.moveSpans(std::llround(moved));
}

void OutputMap::addSpan(Mixer& mixer, int voice, double startMs, double lengthMs, double nowMs) {
    // Before any callback, now is mapped to the next rendered frame plus the lead, as a callback
    // would map it.
    if (!known_) look(nowMs, static_cast<double>(mixer.renderedFrames()) + leadFrames_, framesPerMs_);
    mixer.addSpan(voice, std::llround(frameOf(startMs)), std::llround(lengthMs * framesPerMs_));
}

}  // namespace sdlkit
