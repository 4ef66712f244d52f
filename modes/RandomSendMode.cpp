// Placeholder (being written).
#include "modes/RandomSendMode.h"
RandomSendMode::RandomSendMode() {}
RandomSendMode::~RandomSendMode() {}
void RandomSendMode::update() {}
void RandomSendMode::drawSentMark(const SentMark&) {}
void RandomSendMode::drawKeyedMarks() {}
void RandomSendMode::rescale() {}
void RandomSendMode::generateText() {}
void RandomSendMode::appendRandomCharacter() {}
void RandomSendMode::clearSentMarks() {}
void RandomSendMode::clearKeyedMarks() {}
void RandomSendMode::advanceSentMarks() {}
void RandomSendMode::addKeyedMark() {}
void RandomSendMode::shift(double) {}
