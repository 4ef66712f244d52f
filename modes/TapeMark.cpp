// Placeholder (being written).
#include "modes/TapeMark.h"
TapeMark* TapeMark::create(double, double, int) { return nullptr; }
void TapeMark::destroy(TapeMark*) {}
void TapeMark::insertAfter(TapeMark*, TapeMark*) {}
void TapeMark::clearList(TapeMark*) {}
