// The user's preferences in config/preferences.ini, a small INI file the user may edit
// by hand: "[section]" headers, "name = value" lines, whole-line comments starting with
// '#' or ';', blank lines. A line that cannot be understood is passed over (and the user told
// once) and its entry keeps its value; a file that cannot be read gives the defaults.
// Saving merges into the file as it is at that moment: only the lines of entries the program
// changed are written, so whatever the user wrote meanwhile survives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ErrorOr.h"
#include "core/Language.h"

// [copy]: what copy practice (the user types what they hear) sends, and how fast.
struct CopyPreferences {
    // material: koch, groups, words, callsigns, abbreviations or file (drill/Material.h's
    // names), read in any letter case and kept in lower case.
    std::string material = "koch";
    // lesson: the Koch lesson, from 1; the program brings it under the course's last.
    int lesson = 1;
    // effective_cpm: the pace of the text as a whole (Farnsworth), 5..300 characters a minute;
    // the program keeps it at or under the character speed.
    int effectiveCpm = 60;
    // text_file: the user's own text, for the file material; empty for none.
    std::string textFile;

    bool operator==(const CopyPreferences&) const = default;
};
inline constexpr const char* copyMaterialNames[] = {"koch",      "groups",        "words",
                                                    "callsigns", "abbreviations", "file"};
inline constexpr int minEffectiveCpm = 5;
inline constexpr int maxEffectiveCpm = 300;

// [sound]: how loud the tone is, and the demo's pitch apart from the user's.
struct SoundPreferences {
    // volume: 0..100 %, in the program's steps of 10 or any whole number written by hand.
    int volume = 80;
    // muted: nothing sounds, whatever the volume (M switches it); read as [decoder] adaptive is.
    bool muted = false;
    // demo_interval: how far the demo (random send's, copy's and echo's texts) sounds above
    // the user's tone, 0..12 semitones; 0 is the same pitch.
    int demoInterval = 4;

    bool operator==(const SoundPreferences&) const = default;
};
inline constexpr int minVolume = 0;
inline constexpr int maxVolume = 100;
inline constexpr int maxDemoInterval = 12;

// [window]: the window's size and place as the user left it. A value out of range is never
// written: the line in force stays.
struct WindowPreferences {
    // width, height: the window's size in pixels while it is neither maximised nor full
    // screen, 320..16384 each; 0 (or absent): a size suited to the screen.
    int width = 0;
    int height = 0;
    // x, y: its top-left corner on the desktop, -32768..32767; absent: centred. Going back to
    // absent writes nothing: a line the file has stays, and reads back.
    std::optional<int> x;
    std::optional<int> y;
    // maximized, fullscreen: read as [decoder] adaptive is.
    bool maximized = false;
    bool fullscreen = false;

    bool operator==(const WindowPreferences&) const = default;
};
inline constexpr int minWindowSide = 320;
inline constexpr int maxWindowSide = 16384;
inline constexpr int maxWindowPosition = 32767;

struct Preferences {
    // [keying] keys: the straight key, as names of keys and mouse buttons (input/KeyBindings.h).
    // An empty list is no value: it reads back as the default.
    std::vector<std::string> keys{"Z"};
    // [decoder] adaptive: written true or false; yes/no, on/off and 1/0 are read too.
    bool adaptive = true;
    // [decoder] shown: whether what the decoder reads is drawn (F6 turns it on and off).
    bool decoderShown = true;
    // [interface] language: ja or en. None (the line absent or empty, or naming no language we
    // speak) lets the locale decide; the program never writes one.
    std::optional<text::Language> language;
    CopyPreferences copy;
    // [drill] adaptive: drills draw the characters missed lately more often (drill/Weights.h);
    // read as [decoder] adaptive is.
    bool drillAdaptive = true;
    SoundPreferences sound{};
    WindowPreferences window{};

    bool operator==(const Preferences&) const = default;
};

// A comma-separated list of items, blanks around each ignored and empty items dropped. An
// item in double quotes may hold commas ("Keypad ,"), a quote inside being written twice.
// Nothing for a quote left open or text after a closing quote.
std::optional<std::vector<std::string>> parseList(std::string_view text);
// The list as parseList reads it back, items joined by ", ". An item with a line break
// cannot stand on one line and is left out.
std::string formatList(const std::vector<std::string>& items);

// The file's text, what it says and how to write other values into it.
class PreferencesText {
public:
    explicit PreferencesText(std::string text = {});

    // What the text says; the defaults for whatever it does not say or says wrongly.
    const Preferences& values() const { return values_; }
    // The lines passed over as not understood, numbered from 1: a line holding a control
    // character (a NUL, binary junk) or longer than any entry needs, a broken header, a line
    // without '=' or a name, a value an entry of ours cannot take. Names and sections we do
    // not know are not among them: later versions add their own.
    std::vector<std::size_t> passedOver() const;
    // The text holding what changed from `since` to `wanted`: every other line as it is. A
    // changed entry is written on its line in force; with none, a new line goes after its
    // last damaged one (which stays), else into its section, new sections at the end. An
    // entry the text already gives its wanted value is left as written.
    std::string render(const Preferences& wanted, const Preferences& since) const;
    // The text holding `wanted`: what differs from values() written, the rest untouched.
    std::string render(const Preferences& wanted) const { return render(wanted, values_); }

private:
    enum class Section : unsigned char { other, keying, decoder, interface, copy, drill, sound, window };
    struct Line {
        std::size_t start;  // in text_
        std::size_t size;   // with the line break
        Section section;    // the section it stands in (other: unknown, or none)
        bool header;        // a readable "[section]" line
        bool entry;         // a "name = value" line
        bool passedOver;    // not understood
    };
    // Where an entry stands in the text.
    struct Found {
        std::optional<std::size_t> readable;  // the line in force
        std::size_t valueStart = 0;           // where its value begins in that line
        std::optional<std::size_t> damaged;   // its last line with a value we cannot take
    };

    void readLine(std::size_t index, std::string_view content, std::size_t contentStart, Section& section);
    std::string_view lineText(std::size_t index) const {
        return std::string_view(text_).substr(lines_[index].start, lines_[index].size);
    }

    std::string text_;
    Preferences values_;
    std::vector<Line> lines_;
    Found keys_;
    Found adaptive_;
    Found shown_;
    Found language_;
    Found material_;
    Found lesson_;
    Found effectiveCpm_;
    Found textFile_;
    Found drillAdaptive_;
    Found volume_;
    Found muted_;
    Found demoInterval_;
    Found width_;
    Found height_;
    Found x_;
    Found y_;
    Found maximized_;
    Found fullscreen_;
};

class PreferencesFile {
public:
    enum class ReadState { read, missing, unreadable };
    enum class SaveResult { unchanged, written };

    // Reads the file now; never fails (see readState()) and never changes the file.
    explicit PreferencesFile(std::string path);

    ReadState readState() const { return state_; }
    // What the program last read from the file or wrote to it.
    const Preferences& values() const { return values_; }
    // The lines of the file as it was read that were passed over (PreferencesText::passedOver).
    const std::vector<std::size_t>& passedOver() const { return passedOver_; }
    bool changed(const Preferences& wanted) const { return wanted != values(); }
    // When `wanted` differs from values(): reads the file again and writes into it (a temporary
    // file and a rename, through a link to its target) only the entries that differ, so an
    // entry or comment the user added meanwhile, or a value the user changed in an entry we
    // did not change, stays. A file that vanished meanwhile is made anew with those entries.
    // A file that exists but cannot be read is never replaced: it may hold lines we cannot see.
    // Unchanged when the file already says what changed. On failure the reason, values()
    // then as before.
    ErrorOr<SaveResult> save(const Preferences& wanted);

private:
    std::string path_;
    ReadState state_ = ReadState::missing;
    Preferences values_;
    std::vector<std::size_t> passedOver_;
};

// What the user is told about the lines of `path` that were passed over: one line, the
// numbers shortened when there are many. Empty when there are none.
std::string passedOverNote(const std::string& path, const std::vector<std::size_t>& lines);
