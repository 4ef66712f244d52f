// The Z key as the telegraph key: its edges drive toneOn, the looped side tone
// follows toneOn, and the panel and the mode objects update after it each frame.
#include <array>

#include "app/App.h"
#include "modes/ModeSet.h"
#include "modes/NoteMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "panel/ControlPanel.h"

namespace {

// One 440 Hz sample at 44100 Hz per waveform, indexed by App::waveform.
constexpr std::array<const char*, 6> toneFiles{
    "sound/sin.wav",   "sound/square.wav",  "sound/saw01.wav",
    "sound/saw02.wav", "sound/pulse01.wav", "sound/pulse02.wav",
};

}  // namespace

void App::loadSounds() {
    for (std::size_t i = 0; i < toneFiles.size(); ++i) toneSounds[i] = kit::loadSound(toneFiles[i]);
}

void App::update() {
    keyWasDown = keyDown;
    keyDown = kit::isKeyDown(kit::key::z) == 1 ? 1 : 0;
    // Only the edges touch toneOn, so a panel or mode may silence a held key.
    if (keyDown == 1 && keyWasDown == 0) {
        toneOn = 1;
    } else if (keyDown == 0 && keyWasDown == 1) {
        toneOn = 0;
    }
    kit::getMousePosition(mouseX, mouseY);
    syncTone();

    if (panel) panel->update();
    // Read after the panel: a mode it just entered is updated in this same frame.
    if (modeSet) {
        if (modeSet->note) modeSet->note->update();
        if (modeSet->tape) modeSet->tape->update();
        if (modeSet->randomSend) modeSet->randomSend->update();
    }
}

void App::syncTone() {
    // Started only when not already playing, so a held key loops one sample seamlessly.
    if (toneOn == 1) {
        if (kit::isSoundPlaying(toneSound) == 0) kit::playSoundLoop(toneSound);
    } else {
        if (kit::isSoundPlaying(toneSound) == 1) kit::stopSound(toneSound);
    }
}
