// Placeholder (being written).
#include "modes/ModeSet.h"
#include "app/App.h"
#include "modes/NoteMode.h"
#include "modes/OscillatorMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
ModeSet::ModeSet() {}
ModeSet::~ModeSet() {}
void ModeSet::switchTo(int) {}
void App::setMode(int) {}
