// HoldRepeat: the steps due by the clock since the hold began.
#include "panel/HoldRepeat.h"

#include "core/Millis.h"

void HoldRepeat::start(std::int32_t nowMs) {
    startMs_ = nowMs;
    fired_ = 0;
}

void HoldRepeat::stop() {
    startMs_.reset();
    fired_ = 0;
}

bool HoldRepeat::due(std::int32_t nowMs) {
    if (!startMs_) return false;
    const std::int32_t held = millis::between(nowMs, *startMs_);
    if (held < delayMs) return false;
    const std::int32_t owed = 1 + (held - delayMs) / intervalMs;
    if (owed <= fired_) return false;
    if (owed > fired_ + 1) {
        // Behind (a frame stalled): one step now, the next a whole interval later.
        startMs_ = millis::add(nowMs, -(delayMs + fired_ * intervalMs));
    }
    ++fired_;
    return true;
}
