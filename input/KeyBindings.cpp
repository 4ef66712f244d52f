// The straight key's sources by name, and the keys already taken.
#include "input/KeyBindings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/AsciiCase.h"
#include "core/Preferences.h"
#include "core/Text.h"
#include "input/Keymap.h"

namespace {

// One table serves both directions: sourceFromName matches these names and sourceName writes them
// back, so a mouse button saved to the preferences reads back as the same button.
struct ButtonName {
    int code;
    const char* name;  // as the preferences file writes it; shown in the interface language
};
constexpr std::array<ButtonName, 3> buttonNames{{
    {kit::mouseLeft, N_("Mouse Left")},
    {kit::mouseMiddle, N_("Mouse Middle")},
    {kit::mouseRight, N_("Mouse Right")},
}};

// Strips spaces and tabs from both ends; an empty or all-blank name gives an empty view. Example:
// "  Z\t" has first = 2 and last = 3, so substr(2, 2) is "Z".
std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<KeySource> sourceFromName(std::string_view name) {
    name = trim(name);
    // Button names are tried first and without regard to letter case; only a name that matches no
    // button reaches the kit.
    for (const ButtonName& button : buttonNames)
        if (equalsNoCase(name, button.name)) return KeySource{KeySource::Kind::mouseButton, button.code};
    // The kit takes a std::string, so the trimmed view is copied; any negative code means the kit
    // knows no such key.
    const int code = kit::keyFromName(std::string(name));
    if (code < 0) return std::nullopt;
    return KeySource{KeySource::Kind::key, code};
}

std::string sourceName(const KeySource& source) {
    // For a mouse button whose code is not in the table this gives an empty string, which
    // sourcesLabel and bindingNames both skip.
    if (source.kind == KeySource::Kind::key) return kit::keyName(source.code);
    for (const ButtonName& button : buttonNames)
        if (button.code == source.code) return std::string(button.name);
    return {};
}

std::string sourcesLabel(const std::vector<KeySource>& sources) {
    std::string text;
    for (const KeySource& source : sources) {
        std::string name = sourceName(source);
        if (name.empty()) continue;
        if (!text.empty()) text += ", ";
        // Keys take the keymap's label, which is the kit's name when no row names them; buttons
        // translate their English name.
        text += source.kind == KeySource::Kind::key ? keyLabel(source.code) : _(name.c_str());
    }
    return text;
}

std::span<const KeyJob> keyJobs() {
    // Built once, on the first call, from every key some table binds. Later calls return the same
    // vector, so the span stays valid. refusalOf cannot give nullptr here, because keysWithJobs
    // yields only keys that are bound and not negative.
    static const std::vector<KeyJob> jobs = [] {
        std::vector<KeyJob> all;
        for (int key : keysWithJobs()) all.push_back({key, refusalOf(key)});
        return all;
    }();
    return jobs;
}

std::optional<KeyJob> jobOf(int code) {
    for (const KeyJob& job : keyJobs())
        if (job.code == code) return job;
    return std::nullopt;
}

std::optional<KeyJob> jobOf(const KeySource& source) {
    // Checked before the lookup, so a button code equal to a key code with a job is never refused.
    if (source.kind != KeySource::Kind::key) return std::nullopt;
    return jobOf(source.code);
}

KeyBindings parseKeyBindings(const std::vector<std::string>& names) {
    KeyBindings bindings;
    for (const std::string& name : names) {
        // Each name has one of four outcomes, and the skipped ones are recorded in the order
        // given. A repeat of an accepted source is dropped without a record. Example: "Z", "z",
        // "F1", "Foo" gives sources [Z] and skipped [F1 hasJob, Foo unknownName].
        const std::optional<KeySource> source = sourceFromName(name);
        if (!source) {
            bindings.skipped.push_back({name, SkipReason::unknownName});
        } else if (jobOf(*source)) {
            bindings.skipped.push_back({name, SkipReason::hasJob});
        } else if (std::ranges::find(bindings.sources, *source) == bindings.sources.end()) {
            bindings.sources.push_back(*source);
        }
    }
    // This keeps sources non-empty. KeySource{} is key Z.
    if (bindings.sources.empty()) {
        bindings.sources.push_back(KeySource{});
        bindings.usedDefault = true;
    }
    return bindings;
}

KeyBindings parseKeyBindings(std::string_view text) {
    // A list that cannot be read is one name that names nothing.
    const std::optional<std::vector<std::string>> names = parseList(text);
    return parseKeyBindings(names ? *names : std::vector<std::string>{std::string(text)});
}

std::vector<std::string> bindingNames(const std::vector<KeySource>& sources) {
    std::vector<std::string> names;
    for (const KeySource& source : sources)
        if (std::string name = sourceName(source); !name.empty()) names.push_back(std::move(name));
    return names;
}
