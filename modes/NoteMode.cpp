// Placeholder (being written).
#include "modes/NoteMode.h"
NoteMode::NoteMode() {}
NoteMode::~NoteMode() {}
void NoteMode::update() {}
void NoteMode::draw() {}
