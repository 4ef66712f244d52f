// The user's preferences in config/preferences.ini, a small INI file the user may edit
// by hand: "[section]" headers, "name = value" lines, whole-line comments starting with
// '#' or ';', blank lines. A line that cannot be understood is passed over and its entry
// keeps its value; a file that cannot be read gives the defaults. Rewriting keeps every
// line the user wrote and changes only the lines of entries whose value changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Language.h"

struct Preferences {
    // [keying] keys: the straight key, as names of keys and mouse buttons (input/KeyBindings.h).
    // An empty list is no value: it reads back as the default.
    std::vector<std::string> keys{"Z"};
    // [decoder] adaptive: written true or false; yes/no, on/off and 1/0 are read too.
    bool adaptive = true;
    // [decoder] shown: whether what the decoder reads is drawn (F6 turns it on and off).
    bool decoderShown = true;
    // [interface] language: ja or en. None (the line absent, or naming no language we speak)
    // lets the locale decide; the program never writes one.
    std::optional<text::Language> language;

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
    // The text holding `wanted`: the original when nothing differs from values(); else each
    // changed entry's line rewritten (its last readable line, or its last damaged one) and
    // entries the text lacks added to their section, new sections at the end.
    std::string render(const Preferences& wanted) const;

private:
    enum class Section : unsigned char { other, keying, decoder, interface };
    struct Line {
        std::size_t start;  // in text_
        std::size_t size;   // with the line break
        Section section;    // the section it stands in (other: unknown, or none)
        bool header;        // a readable "[section]" line
        bool entry;         // a "name = value" line
    };
    // The line an entry is written on: its last readable one, else its last damaged one.
    struct Found {
        std::size_t line = 0;
        std::size_t valueStart = 0;  // where the value begins in the line
        bool readable = false;
    };

    void readLine(std::size_t index, std::string_view content, std::size_t contentStart, Section& section);
    std::string_view lineText(std::size_t index) const {
        return std::string_view(text_).substr(lines_[index].start, lines_[index].size);
    }

    std::string text_;
    Preferences values_;
    std::vector<Line> lines_;
    std::optional<Found> keys_;
    std::optional<Found> adaptive_;
    std::optional<Found> shown_;
    std::optional<Found> language_;
};

class PreferencesFile {
public:
    enum class ReadState { read, missing, unreadable };
    enum class SaveResult { unchanged, written, failed };

    // Reads the file now; never fails (see readState()).
    explicit PreferencesFile(std::string path);

    ReadState readState() const { return state_; }
    // What the file holds: as read, or as last saved.
    const Preferences& values() const { return text_.values(); }
    bool changed(const Preferences& wanted) const { return wanted != values(); }
    // Replaces the file (a temporary file and a rename) when `wanted` differs from values().
    // A file that exists but could not be read is never replaced: it may hold lines we did not see.
    SaveResult save(const Preferences& wanted);

private:
    std::string path_;
    ReadState state_ = ReadState::missing;
    PreferencesText text_;
};
