// PageKeys: a held page key repeats every few frames.
#include "modes/PageKeys.h"

namespace {

constexpr int repeatEvery = 4;  // frames between repeats of a held page key

}  // namespace

PageKeys::Steps PageKeys::read(const FrameInput& in, KeyContext keys) {
    if (commandPressed(in, keys, KeyCommand::scrollOn) || commandPressed(in, keys, KeyCommand::scrollBack))
        repeatFrame_ = 0;
    const bool due = repeatFrame_ % repeatEvery == 0;
    ++repeatFrame_;
    return {due && commandHeld(in, keys, KeyCommand::scrollOn),
            due && commandHeld(in, keys, KeyCommand::scrollBack),
            commandPressed(in, keys, KeyCommand::scrollHome)};
}
