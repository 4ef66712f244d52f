// The tables of what each key does, and the names the keys go by on the screen.
#include "input/Keymap.h"

#include <algorithm>
#include <array>

#include "core/Text.h"
#include "input/PrintingKeys.h"

namespace {

using C = KeyCommand;
namespace k = kit::key;

// These shared descriptions give the paired keys (left and right, up and down, and so on) one
// identical line. N_ only marks the string for the catalogues; it is translated where it is shown.
constexpr const char* waveform = N_("Change the waveform");
constexpr const char* tone = N_("Raise or lower the tone");
constexpr const char* speed = N_("Raise or lower the speed");
constexpr const char* volume = N_("Lower or raise the volume");
constexpr const char* scrollTape = N_("Scroll the tape");
constexpr const char* scrollSent = N_("Scroll the tape (it pauses)");
constexpr const char* backHome = N_("Put the tape back where it was");
constexpr const char* closePage = N_("Close the page");

// Table order matters: keysFor and keysWithJobs return keys in it, so it also fixes the order of
// keysWithJobs.
constexpr Binding everywhere[] = {
    {k::f1, C::showHelp, N_("Show the keys")},
    {k::f2, C::chooseKey, N_("Choose the straight key")},
    {k::f3, C::showProgress, N_("Show your progress")},
    {k::f5, C::showFrameRate, N_("Show or hide the frame rate")},
    {k::f6, C::showDecoder, N_("Show or hide the decoded text")},
    {k::f11, C::fullscreen, N_("Full screen on or off")},
    {k::left, C::waveformBack, waveform},
    {k::right, C::waveformOn, waveform},
    {k::up, C::toneUp, tone},
    {k::down, C::toneDown, tone},
    {k::keypadPlus, C::speedUp, speed},
    {k::keypadMinus, C::speedDown, speed},
    {k::f7, C::volumeDown, volume},
    {k::f8, C::volumeUp, volume},
    // A printing key: in copy practice it types instead.
    {k::m, C::mute, N_("Mute or unmute the sound")},
};
// Oscillator and note bind Space to the same clearPage command but describe it differently.
constexpr Binding oscillator[] = {
    {k::space, C::clearPage, N_("Clear the decoded text")},
};
constexpr Binding note[] = {
    {k::space, C::clearPage, N_("Wipe the page")},
};
// Tape and random send share the scroll commands and Home; random send describes the scroll keys
// with scrollSent instead.
constexpr Binding tape[] = {
    {k::space, C::clearTape, N_("Clear the tape")},
    {k::pageUp, C::scrollBack, scrollTape},
    {k::pageDown, C::scrollOn, scrollTape},
    {k::home, C::scrollHome, backHome},
};
constexpr Binding randomSend[] = {
    {k::space, C::playPause, N_("Play a new text, pause, resume")},
    {k::escape, C::stop, N_("Stop, throwing the text away")},
    {k::b, C::blind, N_("Blind: hide the marks")},
    {k::pageUp, C::scrollBack, scrollSent},
    {k::pageDown, C::scrollOn, scrollSent},
    {k::home, C::scrollHome, backHome},
};
// Return judges, Escape stops; every printing key types (none is bound here).
constexpr const char* copyEnter = N_("Play a text, check what you typed, take the lesson offered");
// Only non-printing keys are bound here, since printing keys type in this mode. Return and keypad
// Enter are two rows for the same command.
constexpr Binding copy[] = {
    {k::enter, C::copyEnter, copyEnter},
    {k::keypadEnter, C::copyEnter, copyEnter},
    {k::escape, C::stop, N_("Stop the text")},
    {k::backspace, C::eraseTyped, N_("Take back the last character typed")},
};
// Return starts a run, Escape ends it (not while an answer is being keyed).
constexpr Binding echo[] = {
    {k::enter, C::copyEnter, N_("Start a run")},
    {k::keypadEnter, C::copyEnter, N_("Start a run")},
    {k::escape, C::stop, N_("End the run")},
};
// boardClick is negative, so keysWithJobs leaves it out and refusalOf returns nullptr for it. F2
// never refuses a mouse button because of it.
constexpr Binding keyPrompt[] = {
    {k::escape, C::cancel, N_("Cancel, keeping the straight key")},
    {inputKey::boardClick, C::cancel, N_("Cancel, keeping the straight key")},
};
// The only binding is a pseudo key that is matched literally by commandOf and keysFor.
constexpr Binding resultCard[] = {
    {inputKey::anyButStraightKey, C::closeCard, N_("Close the card; the key or click also does its own job")},
};
// F3 is bound everywhere as showProgress, but here it closes the page. commandOf on this context
// gives closePage.
constexpr Binding progressPage[] = {
    {k::f3, C::closePage, closePage},
    {k::escape, C::closePage, closePage},
};
// The help page closes with the F1 that opened it, or with Escape.
constexpr Binding helpPage[] = {
    {k::f1, C::closePage, closePage},
    {k::escape, C::closePage, closePage},
};

// How a key is written on the screen and in the documents, and why F2 refuses it.
struct KeyFacts {
    // A kit::key code or an inputKey pseudo code; factsOf matches on it alone.
    int key;
    const char* label;    // English; those in N_() have a word of their own in a language
    const char* refusal;  // English, as the catalogues look it up
};
// Labels without N_ still pass through _() in keyLabel. The two pseudo keys have no refusal
// because refusalOf returns before reading the table for negative keys.
constexpr KeyFacts facts[] = {
    {k::f1, "F1", N_("F1 is used to show the keys")},
    {k::f2, "F2", N_("F2 is used to choose the straight key")},
    {k::f3, "F3", N_("F3 is used to show your progress")},
    {k::f5, "F5", N_("F5 is used to show the frame rate")},
    {k::f6, "F6", N_("F6 is used to show or hide what the decoder reads")},
    {k::f11, "F11", N_("F11 is used to switch full screen")},
    {k::left, "←", N_("← is used to change the waveform")},
    {k::right, "→", N_("→ is used to change the waveform")},
    {k::up, "↑", N_("↑ is used to change the tone")},
    {k::down, "↓", N_("↓ is used to change the tone")},
    {k::keypadPlus, N_("Keypad +"), N_("Keypad + is used to change the speed")},
    {k::keypadMinus, N_("Keypad -"), N_("Keypad - is used to change the speed")},
    {k::f7, "F7", N_("F7 is used to change the volume")},
    {k::f8, "F8", N_("F8 is used to change the volume")},
    {k::m, "M", N_("M is used to mute the sound")},
    {k::space, N_("Space"), N_("Space is used to clear the page and the tape, and to play or pause")},
    {k::escape, "Esc", N_("Escape is used to stop the text")},
    {k::enter, "Enter", N_("Enter is used to play a text and to check what you typed")},
    {k::keypadEnter, N_("Keypad Enter"),
     N_("Keypad Enter is used to play a text and to check what you typed")},
    {k::backspace, "Backspace", N_("Backspace is used to take back a typed character")},
    {k::b, "B", N_("B is used to switch blind on and off")},
    {k::pageUp, "Page Up", N_("Page Up is used to scroll the tape")},
    {k::pageDown, "Page Down", N_("Page Down is used to scroll the tape")},
    {k::home, "Home", N_("Home is used to put the tape back where it was")},
    {inputKey::anyButStraightKey, N_("Any key but the straight key, or a click"), nullptr},
    {inputKey::boardClick, N_("a click on the board"), nullptr},
};
// For a key some table binds but no line above names, should one ever be added so.
constexpr const char* someJob = N_("This key is already used for something else");

// A linear search by the key field. It returns nullptr for a key no row names, and each caller has
// its own fallback.
const KeyFacts* factsOf(int key) {
    const auto found = std::ranges::find(facts, key, &KeyFacts::key);
    return found != std::end(facts) ? &*found : nullptr;
}

}  // namespace

// Each case returns a span over a static array, so the span never dangles. The empty span is
// reached only for a value outside the enum.
std::span<const Binding> bindingsOf(KeyContext context) {
    switch (context) {
        case KeyContext::everywhere:
            return everywhere;
        case KeyContext::oscillator:
            return oscillator;
        case KeyContext::note:
            return note;
        case KeyContext::tape:
            return tape;
        case KeyContext::randomSend:
            return randomSend;
        case KeyContext::copy:
            return copy;
        case KeyContext::echo:
            return echo;
        case KeyContext::keyPrompt:
            return keyPrompt;
        case KeyContext::resultCard:
            return resultCard;
        case KeyContext::progressPage:
            return progressPage;
        case KeyContext::helpPage:
            return helpPage;
    }
    return {};
}

// Each of the six modes has its own context. The oscillator fallback is reached only for a value
// outside the enum.
KeyContext modeContext(Mode mode) {
    switch (mode) {
        case Mode::oscillator:
            return KeyContext::oscillator;
        case Mode::note:
            return KeyContext::note;
        case Mode::tape:
            return KeyContext::tape;
        case Mode::randomSend:
            return KeyContext::randomSend;
        case Mode::copy:
            return KeyContext::copy;
        case Mode::echo:
            return KeyContext::echo;
    }
    return KeyContext::oscillator;
}

// The English name is returned for the caller to translate. An empty string is returned only for a
// value outside the enum.
const char* contextName(KeyContext context) {
    switch (context) {
        case KeyContext::everywhere:
            return N_("Everywhere");
        case KeyContext::oscillator:
            return N_("Oscillator");
        case KeyContext::note:
            return N_("Note");
        case KeyContext::tape:
            return N_("Tape");
        case KeyContext::randomSend:
            return N_("Random send");
        case KeyContext::copy:
            return N_("Copy");
        case KeyContext::echo:
            return N_("Echo");
        case KeyContext::keyPrompt:
            return N_("Choosing the straight key (F2)");
        case KeyContext::resultCard:
            return N_("The result card");
        case KeyContext::progressPage:
            return N_("Progress (F3)");
        case KeyContext::helpPage:
            return N_("Keys (F1)");
    }
    return "";
}

// Only copy types. In echo the user keys with the straight key, so printing keys keep their jobs
// there.
bool typesText(KeyContext context) { return context == KeyContext::copy; }

// The filter follows `mode`, not `context`. Example: everywhere read while copy is current drops M
// and Keypad + and -, which are printing keys, and keeps the arrows and F-keys. Read while echo is
// current, it keeps all of them.
std::vector<Binding> bindingsIn(KeyContext context, KeyContext mode) {
    std::vector<Binding> bindings;
    for (const Binding& b : bindingsOf(context))
        if (!typesText(mode) || !isPrintingKey(b.key)) bindings.push_back(b);
    return bindings;
}

// The first row with this key in table order wins; a key no row binds gives nullopt. Pseudo codes
// match only themselves.
std::optional<KeyCommand> commandOf(KeyContext context, int key) {
    for (const Binding& b : bindingsOf(context))
        if (b.key == key) return b.command;
    return std::nullopt;
}

// Any of the command's keys counts, so Left and Right each trigger only their own command, while
// Return or keypad Enter both trigger copyEnter.
bool commandPressed(const FrameInput& in, KeyContext context, KeyCommand command) {
    return std::ranges::any_of(bindingsOf(context),
                               [&](const Binding& b) { return b.command == command && in.pressed(b.key); });
}

bool commandHeld(const FrameInput& in, KeyContext context, KeyCommand command) {
    return std::ranges::any_of(bindingsOf(context),
                               [&](const Binding& b) { return b.command == command && in.held(b.key); });
}

// Builds a fresh filtered vector on each call before testing it.
bool commandPressedIn(const FrameInput& in, KeyContext context, KeyContext mode, KeyCommand command) {
    return std::ranges::any_of(bindingsIn(context, mode),
                               [&](const Binding& b) { return b.command == command && in.pressed(b.key); });
}

bool commandHeldIn(const FrameInput& in, KeyContext context, KeyContext mode, KeyCommand command) {
    return std::ranges::any_of(bindingsIn(context, mode),
                               [&](const Binding& b) { return b.command == command && in.held(b.key); });
}

// Duplicates are not removed, and pseudo keys are included as they stand.
std::vector<int> keysFor(KeyContext context, KeyCommand command) {
    std::vector<int> keys;
    for (const Binding& b : bindingsOf(context))
        if (b.command == command) keys.push_back(b.key);
    return keys;
}

// Without a facts row this is the kit's name for the key, which is not translated.
std::string keyLabel(int key) {
    const KeyFacts* f = factsOf(key);
    return f ? _(f->label) : kit::keyName(key);
}

// An empty view for a key no row names, unlike keyLabel, which falls back to the kit's name.
std::string_view keyLabelEnglish(int key) {
    const KeyFacts* f = factsOf(key);
    return f ? f->label : std::string_view{};
}

// Example: {F1, Esc} gives "F1" + _(" or ") + "Esc", which is "F1 or Esc" in English. An empty
// list gives "".
std::string keyChoice(const std::vector<int>& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) text += _(" or ");
        text += keyLabel(keys[i]);
    }
    return text;
}

// Contexts are walked in allKeyContexts order, and rows in table order. Negative pseudo keys are
// skipped and only the first occurrence is kept. Example: Space is first met in oscillator and is
// not added again for note, tape or random send.
std::vector<int> keysWithJobs() {
    std::vector<int> keys;
    for (KeyContext context : allKeyContexts)
        for (const Binding& b : bindingsOf(context))
            if (b.key >= 0 && std::ranges::find(keys, b.key) == keys.end()) keys.push_back(b.key);
    return keys;
}

// Example: Space is bound in oscillator, so it gets its facts row's sentence. A bound key without
// a row, or whose row has no refusal, gets someJob.
const char* refusalOf(int key) {
    const auto bound = [key](KeyContext context) { return commandOf(context, key).has_value(); };
    if (key < 0 || std::ranges::none_of(allKeyContexts, bound)) return nullptr;
    const KeyFacts* f = factsOf(key);
    return f && f->refusal ? f->refusal : someJob;
}
