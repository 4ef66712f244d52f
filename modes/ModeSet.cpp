// The mode set: keeps exactly one practice-mode object, that of theApp->mode, and
// App::setMode, the one way the mode changes (it also adds or removes the panel's
// random-send controls).
#include "modes/ModeSet.h"

#include "app/App.h"
#include "modes/NoteMode.h"
#include "modes/OscillatorMode.h"
#include "modes/PracticeMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "panel/ControlPanel.h"

namespace {

// The random-send mode hands its drawing speed back in its destructor, and that
// setter rescales the mode through theApp->modeSet->randomSend. unique_ptr::reset
// would already read null there, so the object is destroyed while the slot still
// holds it and the slot is emptied afterwards.
void destroyRandomSend(std::unique_ptr<RandomSendMode>& slot) {
    if (!slot) return;
    delete slot.get();
    (void)slot.release();
}

}  // namespace

ModeSet::ModeSet() { switchTo(theApp->mode); }

ModeSet::~ModeSet() {
    note.reset();
    oscillator.reset();
    destroyRandomSend(randomSend);
    tape.reset();
}

void ModeSet::switchTo(int target) {
    if (target == oscillatorMode) {
        if (!oscillator) oscillator = std::make_unique<OscillatorMode>();
    } else {
        oscillator.reset();
    }
    if (target == noteMode) {
        if (!note) note = std::make_unique<NoteMode>();
    } else {
        note.reset();
    }
    if (target == tapeMode) {
        if (!tape) tape = std::make_unique<TapeMode>();
    } else {
        tape.reset();
    }
    if (target == randomSendMode) {
        if (!randomSend) randomSend = std::make_unique<RandomSendMode>();
    } else {
        destroyRandomSend(randomSend);
    }
}

void App::setMode(int requested) {
    mode = requested;
    if (requested > randomSendMode) {
        mode = oscillatorMode;
    } else if (requested < oscillatorMode) {
        mode = randomSendMode;
    }
    if (modeSet) modeSet->switchTo(mode);
    // The panel is built after the mode set at start-up; until then there are no
    // random-send controls to add or remove.
    if (!panel) return;
    if (mode == randomSendMode) {
        panel->createRandomSendMembers();
    } else {
        panel->deleteRandomSendMembers();
    }
}
