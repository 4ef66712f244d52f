// Holds the object of the active practice mode: exactly one of the four slots is
// filled, the one of theApp->mode. Leaving a mode destroys its object.
#pragma once

#include <memory>

class TapeMode;
class RandomSendMode;
class OscillatorMode;
class NoteMode;

class ModeSet {
public:
    ModeSet();
    ~ModeSet();
    ModeSet(const ModeSet&) = delete;
    ModeSet& operator=(const ModeSet&) = delete;

    // Keeps or creates the target's object and destroys every other one.
    void switchTo(int target);

    std::unique_ptr<TapeMode> tape;
    std::unique_ptr<RandomSendMode> randomSend;
    std::unique_ptr<OscillatorMode> oscillator;
    std::unique_ptr<NoteMode> note;
};
