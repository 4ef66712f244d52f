// Voices, looping with linear interpolation and the raised-cosine start/stop ramp.
#include "platform/sdl/Mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace sdlkit {

// Builds the raised-cosine table: 0 at index 0, 0.5 at 88 and 1 at 176. It has rampFrames + 1
// entries, so a ramp of rampFrames reads full level.
Mixer::Mixer() {
    for (int i = 0; i <= rampFrames; ++i)
        rampGain_[i] = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / rampFrames));
}

// The voice number is its index, and removal only empties the slot. A voice added with no samples
// is at once unfindable, because find treats empty samples as absent.
int Mixer::addVoice(std::vector<float> samples) {
    Voice v;
    v.samples = std::move(samples);
    voices_.push_back(std::move(v));
    return static_cast<int>(voices_.size()) - 1;
}

void Mixer::removeVoice(int voice) {
    if (Voice* v = find(voice)) *v = Voice{};
}

void Mixer::removeAll() {
    for (Voice& v : voices_) v = Voice{};
}

bool Mixer::hasVoice(int voice) const { return find(voice) != nullptr; }

void Mixer::play(int voice) {
    Voice* v = find(voice);
    if (!v) return;
    v->wanted = true;
    if (v->spanHeld) return;  // a span already sounds it: the loop joins in seamlessly
    // A silent voice jumps to the top now. One still sounding sets restart, so renderVoice ramps
    // it down to 0 before resetting position.
    if (v->ramp == 0) {
        v->position = 0.0;
        v->restart = false;
    } else {
        v->restart = true;
    }
}

void Mixer::stop(int voice) {
    if (Voice* v = find(voice)) {
        v->wanted = false;
        // Clearing restart here keeps a pending restart from fading the voice back in after stop.
        v->restart = false;
    }
}

bool Mixer::isPlaying(int voice) const {
    const Voice* v = find(voice);
    return v && v->wanted;
}

bool Mixer::isSounding(int voice) const {
    const Voice* v = find(voice);
    return v && (v->wanted || v->ramp > 0);
}

void Mixer::setRate(int voice, double hz) {
    // For example, 22050 Hz gives a step of 0.5, so each stored sample is read for two frames. A
    // negative rate clamps to 0, which holds the position still.
    if (Voice* v = find(voice)) v->step = std::max(0.0, hz) / sampleRate;
}

void Mixer::addSpan(int voice, std::int64_t start, std::int64_t frames) {
    Voice* v = find(voice);
    if (!v || frames <= 0) return;
    // Ended spans are dropped first, so the oldest span is evicted only when every slot is still
    // live. The shift then discards spans[0].
    dropEndedSpans(*v, rendered_);
    if (v->spanCount == maxSpans) {
        std::move(v->spans.begin() + 1, v->spans.end(), v->spans.begin());
        --v->spanCount;
    }
    v->spans[static_cast<std::size_t>(v->spanCount++)] = Span{start, start + frames};
}

void Mixer::cancelSpans(int voice) {
    if (Voice* v = find(voice)) v->spanCount = 0;
}

void Mixer::moveSpans(std::int64_t frames) {
    for (Voice& v : voices_) {
        for (int i = 0; i < v.spanCount; ++i) {
            Span& s = v.spans[static_cast<std::size_t>(i)];
            // A span not yet begun moves whole. One already begun moves only its end, and only
            // when moved back.
            if (s.start >= rendered_) {
                s.start += frames;
                s.end += frames;
            } else if (frames < 0) {
                s.end += frames;
            }
        }
        dropEndedSpans(v, rendered_);
    }
}

int Mixer::spanCount(int voice) const {
    const Voice* v = find(voice);
    return v ? v->spanCount : 0;
}

bool Mixer::quiet() const {
    for (const Voice& v : voices_) {
        if (v.wanted || v.ramp > 0) return false;
        for (int i = 0; i < v.spanCount; ++i)
            if (v.spans[static_cast<std::size_t>(i)].end > rendered_) return false;
    }
    return true;
}

bool Mixer::spanned(const Voice& v, std::int64_t frame) {
    for (int i = 0; i < v.spanCount; ++i) {
        const Span& s = v.spans[static_cast<std::size_t>(i)];
        if (frame >= s.start && frame < s.end) return true;
    }
    return false;
}

// Keeps spans with end > before, in order; a span whose end equals before is dropped.
void Mixer::dropEndedSpans(Voice& v, std::int64_t before) {
    int kept = 0;
    for (int i = 0; i < v.spanCount; ++i)
        if (v.spans[static_cast<std::size_t>(i)].end > before)
            v.spans[static_cast<std::size_t>(kept++)] = v.spans[static_cast<std::size_t>(i)];
    v.spanCount = kept;
}

void Mixer::setGain(double gain) { gainTarget_ = std::clamp(gain, 0.0, 1.0); }

void Mixer::render(float* out, int frames) {
    // The output is overwritten with silence first, then every live voice adds into it.
    std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices_)
        if (!v.samples.empty() && (v.wanted || v.ramp > 0 || v.spanCount > 0)) renderVoice(v, out, frames);
    // A new level is reached in a straight line over one ramp: no step in the wave, no click.
    const double glide = 1.0 / rampFrames;
    // The gain moves by 1/176 per frame, so a change from 1 to 0 takes 176 frames. It is applied
    // after mixing, before clipping.
    for (int i = 0; i < frames; ++i) {
        if (gain_ != gainTarget_)
            gain_ = gain_ < gainTarget_ ? std::min(gainTarget_, gain_ + glide)
                                        : std::max(gainTarget_, gain_ - glide);
        out[i] = std::clamp(out[i] * static_cast<float>(gain_), -1.0f, 1.0f);
    }
    // Advanced only after every voice has rendered, so renderVoice tests spans at rendered_ + i.
    rendered_ += frames;
    for (Voice& v : voices_) dropEndedSpans(v, rendered_);
}

void Mixer::renderVoice(Voice& v, float* out, int frames) const {
    const std::size_t length = v.samples.size();
    const double lengthReal = static_cast<double>(length);
    for (int i = 0; i < frames; ++i) {
        // A restart takes effect only once the fade-out has reached silence.
        if (v.restart && v.ramp == 0) {
            v.restart = false;  // faded out for a restart: from the top, fading in
            v.position = 0.0;
        }
        // Recomputed every frame; play reads it to leave a span-held voice where it is.
        v.spanHeld = v.spanCount > 0 && spanned(v, rendered_ + i);
        const bool rising = (v.wanted || v.spanHeld) && !v.restart;
        if (!rising && v.ramp == 0) {
            v.position = 0.0;  // silent: the next tone starts from the top
            continue;
        }
        // The sample between two stored ones, the last joined to the first across the loop.
        const std::size_t index = static_cast<std::size_t>(v.position);
        // For example, with length 100 and position 99.25, this interpolates 25% of the way from
        // sample 99 toward sample 0.
        const std::size_t next = index + 1 == length ? 0 : index + 1;
        const float frac = static_cast<float>(v.position - static_cast<double>(index));
        const float value = v.samples[index] + (v.samples[next] - v.samples[index]) * frac;
        out[i] += value * rampGain_[v.ramp];

        v.position += v.step;
        // fmod keeps the fractional remainder, even when step exceeds the length.
        if (v.position >= lengthReal) v.position = std::fmod(v.position, lengthReal);
        if (rising) {
            if (v.ramp < rampFrames) ++v.ramp;
        } else if (v.ramp > 0) {
            --v.ramp;
        }
    }
}

Mixer::Voice* Mixer::find(int voice) {
    // Out-of-range numbers and emptied voices both give nullptr.
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return nullptr;
    Voice& v = voices_[voice];
    return v.samples.empty() ? nullptr : &v;
}

const Mixer::Voice* Mixer::find(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return nullptr;
    const Voice& v = voices_[voice];
    return v.samples.empty() ? nullptr : &v;
}

}  // namespace sdlkit
