// What the straight key is: one or more keys of the keyboard and mouse buttons, named in
// config/preferences.ini ("keys = Z, Left Ctrl, Mouse Left"), and the key as a whole
// going down and up frame by frame. A mouse button keys only when it goes down over the
// practice area, so the board's buttons keep working with the same button.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/FrameInput.h"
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

// One change of the straight key as a whole, at the time of the event behind it.
struct KeyEdge {
    bool down;
    std::int32_t timeMs;

    bool operator==(const KeyEdge&) const = default;
};

// The straight key frame by frame: held while any of its sources is, so a second source
// going down or up while another is held changes nothing. Like FrameInput, a tap that falls
// between two frames is held for that one frame.
class StraightKey {
public:
    StraightKey();  // Z alone
    // No sources: Z alone.
    explicit StraightKey(std::vector<KeySource> sources);

    const std::vector<KeySource>& sources() const { return sources_; }

    // Follows this frame; once a frame, after FrameInput::beginFrame. A mouse button's press
    // is judged by where the pointer is in this frame.
    void update(const FrameInput& in);

    bool held() const { return heldNow_; }
    bool pressed() const { return heldNow_ && !heldBefore_; }
    bool released() const { return !heldNow_ && heldBefore_; }
    // This frame's goings down and up from its events, oldest first: the times a decoder wants.
    const std::vector<KeyEdge>& edges() const { return edges_; }

private:
    std::vector<KeySource> sources_;
    std::vector<bool> down_;  // per source, by its events (a mouse button: a press that keys)
    bool heldNow_ = false;
    bool heldBefore_ = false;
    std::vector<KeyEdge> edges_;
};
