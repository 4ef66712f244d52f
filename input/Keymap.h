// What each key does, one table per context: everywhere, each practice mode, F2's prompt,
// the result card and the two pages over the practice area. Whoever acts on a key reads it
// here, the help page (F1) lists these tables, and F2 refuses every key they name, so a new
// shortcut is one line in one table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Mode.h"
#include "input/FrameInput.h"

// Where a key is read. The pages and the card lie over the mode, and the mode over
// `everywhere`: a key a page binds is the page's while it is shown.
enum class KeyContext : std::uint8_t {
    everywhere,
    oscillator,
    note,
    tape,
    randomSend,
    copy,          // the user types what they hear: the printing keys type and do nothing else
    echo,          // the user keys back what they hear
    keyPrompt,     // F2's prompt: it takes every key and button
    resultCard,    // over random send when a text ends or is stopped
    progressPage,  // F3
    helpPage,      // F1
};
inline constexpr KeyContext allKeyContexts[] = {
    KeyContext::everywhere,   KeyContext::oscillator, KeyContext::note,      KeyContext::tape,
    KeyContext::randomSend, KeyContext::copy,         KeyContext::echo,     KeyContext::keyPrompt,
    KeyContext::resultCard, KeyContext::progressPage, KeyContext::helpPage,
};

enum class KeyCommand : std::uint8_t {
    showHelp,
    chooseKey,
    showProgress,
    showFrameRate,
    showDecoder,
    waveformBack,
    waveformOn,
    toneDown,
    toneUp,
    speedDown,
    speedUp,
    volumeDown,
    volumeUp,
    mute,       // turns the sound off and on again
    fullscreen,  // full screen, or back to the window
    clearPage,  // the page (the note's, or the oscillator's text) and what the decoder read on it
    clearTape,
    scrollBack,  // to earlier marks
    scrollOn,
    scrollHome,  // back to where the tape was
    playPause,
    stop,
    blind,
    cancel,
    closeCard,
    closePage,
    copyEnter,   // start a text, judge what was typed, or take the lesson offered
    eraseTyped,  // take back the last character typed
};

// What a binding answers to besides a key of the keyboard (kit::key codes are never negative).
namespace inputKey {
inline constexpr int anyButStraightKey = -2;  // any key or mouse button but the straight key
inline constexpr int boardClick = -3;         // a mouse button pressed over the board
}  // namespace inputKey

struct Binding {
    int key;  // a kit::key code or an inputKey
    KeyCommand command;
    const char* what;  // what it does, in English as the catalogues look it up
};

std::span<const Binding> bindingsOf(KeyContext context);
// The context of a practice mode's own keys.
KeyContext modeContext(Mode mode);
// In English, as the catalogues look it up: "Everywhere", the mode's name, "The result card", ...
const char* contextName(KeyContext context);

// Whether the printing keys (input/PrintingKeys.h) type in the context: there no table's
// printing key does its job, so the everywhere table's Keypad + and - type too.
bool typesText(KeyContext context);
// The bindings of `context` in force while `mode` (a mode's context) is current: all of
// them, but no printing key in a mode that types.
std::vector<Binding> bindingsIn(KeyContext context, KeyContext mode);

std::optional<KeyCommand> commandOf(KeyContext context, int key);
// A key bound to the command in the context went down in this frame / is down.
bool commandPressed(const FrameInput& in, KeyContext context, KeyCommand command);
bool commandHeld(const FrameInput& in, KeyContext context, KeyCommand command);
// The same for a key of `context` (everywhere) read while `mode` is current (bindingsIn).
bool commandPressedIn(const FrameInput& in, KeyContext context, KeyContext mode, KeyCommand command);
bool commandHeldIn(const FrameInput& in, KeyContext context, KeyContext mode, KeyCommand command);
// The keys bound to the command in the context, in the table's order.
std::vector<int> keysFor(KeyContext context, KeyCommand command);

// A key's name on the screen, in the interface language ("Space", "←", "Esc"); the
// kit's name for a key no table names.
std::string keyLabel(int key);
// The same in English, as the README and the manual page write it.
std::string_view keyLabelEnglish(int key);
// Keys as a choice in the interface language: "F1 or Esc".
std::string keyChoice(const std::vector<int>& keys);

// Every key of the keyboard some table binds, in the tables' order, each once.
std::vector<int> keysWithJobs();
// Why F2 will not take the key as the straight key, in English as the catalogues look it
// up; nullptr for a key without a job.
const char* refusalOf(int key);
