// Entry point: start up, run frames until the window is closed, shut down.
#include "app/FrameLoop.h"

int main() {
    if (frameLoop::startUp() != 0) return -1;
    while (frameLoop::runFrame()) {
    }
    frameLoop::shutDown();
    return 0;
}
