// The two actions of the random transmission that the panel's buttons and keys call:
// play/pause (composing a text when there is none) and stop (discarding the text).
#include "app/App.h"
#include "modes/ModeSet.h"
#include "modes/RandomSendMode.h"

namespace {

RandomSendMode* activeRandomSend() { return theApp->modeSet ? theApp->modeSet->randomSend.get() : nullptr; }

}  // namespace

void App::playPause() {
    if (sendRunning == 1) {
        sendRunning = 0;
    } else {
        sendRunning = 1;
        RandomSendMode* mode = activeRandomSend();
        if (mode && mode->markCount == 0) mode->generateText();
    }
    toneOn = 0;
}

void App::stopSending() {
    sendRunning = 0;
    toneOn = 0;
    if (RandomSendMode* mode = activeRandomSend()) {
        mode->clearKeyedMarks();
        mode->clearSentMarks();
    }
}
