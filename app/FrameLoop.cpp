// Placeholder (being written).
#include "app/FrameLoop.h"
namespace frameLoop {
int startUp() { return 0; }
bool runFrame() { return false; }
void shutDown() {}
bool fpsShown() { return false; }
double fpsValue() { return 0.0; }
}
