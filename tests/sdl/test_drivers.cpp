// The SDL kit tests never open a real window or sound card: the offscreen and dummy
// drivers are the default here, unless the environment already names drivers.
#include <stdlib.h>

namespace {

const bool driversChosen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
