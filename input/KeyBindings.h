// What the straight key is made of: one or more keys of the keyboard and mouse buttons,
// named in config/preferences.ini ("keys = Z, Left Ctrl, Mouse Left"), and the keys that
// already have a job. The key as a whole is input/StraightKey.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit.h"

// The practice area is the window left of the board.
constexpr int practiceAreaWidth = 600;
constexpr bool overPracticeArea(int mouseX) { return mouseX < practiceAreaWidth; }

// One thing that keys: a key of the keyboard or a mouse button.
struct KeySource {
    enum class Kind : std::uint8_t { key, mouseButton };
    Kind kind = Kind::key;
    int code = kit::key::z;  // a kit::key code, or kit::mouseLeft / mouseMiddle / mouseRight

    bool operator==(const KeySource&) const = default;
};

// The key or button an event is about, bound or not: the one place events become sources.
constexpr KeySource sourceOf(const kit::InputEvent& e) {
    const bool key = e.kind == kit::InputKind::keyDown || e.kind == kit::InputKind::keyUp;
    return {key ? KeySource::Kind::key : KeySource::Kind::mouseButton, e.code};
}
constexpr bool goesDown(const kit::InputEvent& e) {
    return e.kind == kit::InputKind::keyDown || e.kind == kit::InputKind::buttonDown;
}

// Whether a press of `source` with the mouse at `mouseX` keys (or is taken as the key): a key
// of the keyboard wherever the mouse is, a mouse button only over the practice area; pressed
// on the board it works the board.
constexpr bool keysFromHere(const KeySource& source, int mouseX) {
    return source.kind == KeySource::Kind::key || overPracticeArea(mouseX);
}

// A key by its name as SDL names keys ("Z", "left ctrl": letter case ignored), or a mouse
// button as "Mouse Left", "Mouse Middle", "Mouse Right"; blanks around the name are ignored.
std::optional<KeySource> sourceFromName(std::string_view name);
// The name sourceFromName reads back, as the preferences file keeps it.
std::string sourceName(const KeySource& source);

// The sources as the screen shows them, in the interface language ("Z, マウス左ボタン").
std::string sourcesLabel(const std::vector<KeySource>& sources);

// A key that already has a job in the program (a table of input/Keymap.h binds it), and
// why, to tell the user.
struct KeyJob {
    int code;
    std::string_view reason;  // one short sentence, in English as the catalogues look it up
};
std::span<const KeyJob> keyJobs();
std::optional<KeyJob> jobOf(int code);
// Mouse buttons have none: over the practice area they do nothing else.
std::optional<KeyJob> jobOf(const KeySource& source);

enum class SkipReason : std::uint8_t { unknownName, hasJob };
struct SkippedName {
    std::string name;
    SkipReason reason;

    bool operator==(const SkippedName&) const = default;
};

struct KeyBindings {
    std::vector<KeySource> sources;    // never empty, no source twice
    std::vector<SkippedName> skipped;  // names left out, in the order given
    bool usedDefault = false;          // nothing usable was named: Z alone
};

// Names that name nothing, and keys with another job, are left out; with none left, Z.
KeyBindings parseKeyBindings(const std::vector<std::string>& names);
// The same from "Z, Left Ctrl, Mouse Left" (core/Preferences.h parseList).
KeyBindings parseKeyBindings(std::string_view text);
// The sources' names, for Preferences::keys.
std::vector<std::string> bindingNames(const std::vector<KeySource>& sources);
