// Placeholder (being written).
#include "modes/TapeMode.h"
#include "modes/TapeMark.h"
TapeMode::TapeMode() {}
TapeMode::~TapeMode() {}
void TapeMode::update() {}
void TapeMode::shift(double) {}
void TapeMode::addMark() {}
void TapeMode::clear() {}
void TapeMode::drawMark(const TapeMark&) {}
