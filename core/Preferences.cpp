// Reading and rewriting config/preferences.ini line by line, so that whatever the user
// wrote around our entries survives a save.
#include "core/Preferences.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include "core/AsciiCase.h"
#include "core/FileReplace.h"
#include "core/Quoted.h"

namespace {

// A stray carriage return, as mixed editors leave, counts as a blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<bool> parseBool(std::string_view text) {
    for (const char* yes : {"true", "yes", "on", "1"})
        if (equalsNoCase(text, yes)) return true;
    for (const char* no : {"false", "no", "off", "0"})
        if (equalsNoCase(text, no)) return false;
    return std::nullopt;
}

std::string formatBool(bool value) { return value ? "true" : "false"; }

// A whole number in decimal within [low, high], nothing else on the line.
std::optional<int> parseInt(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

constexpr int minWindowPosition = -maxWindowPosition - 1;

// A side of the window: 0 for one suited to the screen, else within the window's bounds.
bool fitsWindowSide(int side) { return side == 0 || (side >= minWindowSide && side <= maxWindowSide); }
bool fitsWindowPosition(std::optional<int> position) {
    return position && *position >= minWindowPosition && *position <= maxWindowPosition;
}

std::optional<int> parseWindowSide(std::string_view text) {
    const std::optional<int> side = parseInt(text, 0, maxWindowSide);
    return side && fitsWindowSide(*side) ? side : std::nullopt;
}

// The material's name as we write it, from any letter case.
std::optional<std::string> parseMaterial(std::string_view text) {
    for (const char* name : copyMaterialNames)
        if (equalsNoCase(text, name)) return name;
    return std::nullopt;
}

// Only a list that names something is a value: an empty one would leave nothing to key with.
std::optional<std::vector<std::string>> parseKeys(std::string_view text) {
    std::optional<std::vector<std::string>> items = parseList(text);
    if (items && items->empty()) return std::nullopt;
    return items;
}

// A control character (a NUL among them) has no place in a hand-written line: it is junk.
// Tabs and stray carriage returns are blanks.
bool isJunk(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7f;
}

// Whether a free text (a path) stands on its line and reads back the same: no line break or
// control character, no blank at either end.
bool readsBackAsIs(std::string_view text) {
    return std::ranges::none_of(text, isJunk) && text.find('\r') == std::string_view::npos &&
           trim(text) == text;
}

// No entry of ours needs a longer line; one past this is damage, never read.
constexpr std::size_t maxLineLength = 4096;
// Line numbers named in the note about passed-over lines before the rest are only counted.
constexpr std::size_t maxNumbersShown = 10;

// True for an empty text too: nothing needs setting apart.
bool endsWithBlankLine(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    const std::size_t lastBreak = text.rfind('\n');
    const std::string_view last = lastBreak == std::string_view::npos ? text : text.substr(lastBreak + 1);
    return last.find_first_not_of(" \t\r") == std::string_view::npos;
}

constexpr const char* keyingHeader = "[keying]";
constexpr const char* keyingHelp =
    "# The straight key: key names as SDL spells them (Z, Left Ctrl, Right Shift, Keypad 0)\n"
    "# or Mouse Left, Mouse Middle, Mouse Right, separated by commas.\n";
constexpr const char* decoderHeader = "[decoder]";
constexpr const char* interfaceHeader = "[interface]";
constexpr const char* copyHeader = "[copy]";
constexpr const char* copyHelp =
    "# Copy practice: material is koch, groups, words, callsigns, abbreviations or file\n"
    "# (the text_file's lines); effective_cpm is the pace of the whole text, 5 to 300.\n";
constexpr const char* drillHeader = "[drill]";
constexpr const char* soundHeader = "[sound]";
constexpr const char* windowHeader = "[window]";
constexpr const char* fileIntro = "# Velkaro preferences. Lines starting with # or ; are comments.\n";

}  // namespace

std::optional<std::vector<std::string>> parseList(std::string_view text) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        std::string item;
        if (pos < text.size() && text[pos] == '"') {
            ++pos;
            while (true) {
                if (pos >= text.size()) return std::nullopt;
                if (text[pos] == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        item += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text[pos++];
            }
            while (pos < text.size() && isBlank(text[pos])) ++pos;
            if (pos < text.size() && text[pos] != ',') return std::nullopt;
        } else {
            const std::size_t end = std::min(text.find(',', pos), text.size());
            item = std::string(trim(text.substr(pos, end - pos)));
            pos = end;
        }
        if (!item.empty()) items.push_back(std::move(item));
        if (pos >= text.size()) return items;
        ++pos;  // the comma
    }
}

std::string formatList(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (item.empty() || item.find_first_of("\r\n") != std::string::npos) continue;
        if (!out.empty()) out += ", ";
        const bool quoted =
            item.find_first_of(",\"") != std::string::npos || isBlank(item.front()) || isBlank(item.back());
        if (quoted) {
            appendQuoted(out, item);
        } else {
            out += item;
        }
    }
    return out;
}

PreferencesText::PreferencesText(std::string text) : text_(std::move(text)) {
    const std::string_view all(text_);
    Section section = Section::other;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t newline = all.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? all.size() : newline + 1;
        std::size_t contentStart = start;
        // A byte-order mark, as some editors write, is not part of the first line.
        if (start == 0 && all.substr(0, 3) == "\xEF\xBB\xBF") contentStart = 3;
        std::size_t contentEnd = newline == std::string_view::npos ? end : newline;
        if (contentEnd > contentStart && all[contentEnd - 1] == '\r') --contentEnd;
        lines_.push_back({start, end - start, section, false, false, false});
        readLine(lines_.size() - 1, all.substr(contentStart, contentEnd - contentStart), contentStart - start,
                 section);
        start = end;
    }
}

void PreferencesText::readLine(std::size_t index, std::string_view content, std::size_t contentStart,
                               Section& section) {
    Line& line = lines_[index];
    const std::string_view body = trim(content);
    if (body.empty()) return;
    // Binary junk or a runaway line, whatever it starts with, is never read.
    const bool junk = content.size() > maxLineLength || std::ranges::any_of(content, isJunk);
    if (!junk && (body.front() == '#' || body.front() == ';')) return;
    if (body.front() == '[') {
        // A header we cannot read starts a section we do not know: its entries must not
        // land in the section before it.
        section = Section::other;
        line.section = section;
        const std::string_view name = body.size() > 1 ? trim(body.substr(1, body.size() - 2)) : "";
        if (junk || body.back() != ']' || name.empty()) {
            line.passedOver = true;
            return;
        }
        line.header = true;
        if (equalsNoCase(name, "keying")) section = Section::keying;
        if (equalsNoCase(name, "decoder")) section = Section::decoder;
        if (equalsNoCase(name, "interface")) section = Section::interface;
        if (equalsNoCase(name, "copy")) section = Section::copy;
        if (equalsNoCase(name, "drill")) section = Section::drill;
        if (equalsNoCase(name, "sound")) section = Section::sound;
        if (equalsNoCase(name, "window")) section = Section::window;
        line.section = section;
        return;
    }
    const std::size_t equals = content.find('=');
    const std::string_view name = trim(content.substr(0, equals));
    if (junk || equals == std::string_view::npos || name.empty()) {
        line.passedOver = true;
        return;
    }
    line.entry = true;
    std::size_t valueStart = equals + 1;
    while (valueStart < content.size() && isBlank(content[valueStart])) ++valueStart;
    const std::string_view value = trim(content.substr(valueStart));
    // The last readable line is in force; damaged ones around it change nothing.
    auto take = [&](Found& found, bool readable) {
        if (readable) {
            found.readable = index;
            found.valueStart = contentStart + valueStart;
        } else {
            found.damaged = index;
            line.passedOver = true;
        }
    };
    // A value read into its place; none passes the line over.
    auto readInto = [&](Found& found, auto&& parsed, auto& into) {
        if (parsed) into = std::move(*parsed);
        take(found, parsed.has_value());
    };
    if (section == Section::keying && equalsNoCase(name, "keys")) {
        readInto(keys_, parseKeys(value), values_.keys);
    } else if (section == Section::decoder && equalsNoCase(name, "adaptive")) {
        readInto(adaptive_, parseBool(value), values_.adaptive);
    } else if (section == Section::decoder && equalsNoCase(name, "shown")) {
        readInto(shown_, parseBool(value), values_.decoderShown);
    } else if (section == Section::interface && equalsNoCase(name, "language")) {
        readInto(language_, text::parseLanguage(value), values_.language);
        // An empty value says what an absent line says: the locale decides.
        if (value.empty()) line.passedOver = false;
    } else if (section == Section::copy && equalsNoCase(name, "material")) {
        readInto(material_, parseMaterial(value), values_.copy.material);
    } else if (section == Section::copy && equalsNoCase(name, "lesson")) {
        // How many lessons there are depends on the alphabet: the program brings it in range.
        readInto(lesson_, parseInt(value, 1, std::numeric_limits<int>::max()), values_.copy.lesson);
    } else if (section == Section::copy && equalsNoCase(name, "effective_cpm")) {
        readInto(effectiveCpm_, parseInt(value, minEffectiveCpm, maxEffectiveCpm), values_.copy.effectiveCpm);
    } else if (section == Section::copy && equalsNoCase(name, "text_file")) {
        // Any text names a file, and an empty one none: nothing here is damage.
        values_.copy.textFile = std::string(value);
        take(textFile_, true);
    } else if (section == Section::drill && equalsNoCase(name, "adaptive")) {
        readInto(drillAdaptive_, parseBool(value), values_.drillAdaptive);
    } else if (section == Section::sound && equalsNoCase(name, "volume")) {
        readInto(volume_, parseInt(value, minVolume, maxVolume), values_.sound.volume);
    } else if (section == Section::sound && equalsNoCase(name, "muted")) {
        readInto(muted_, parseBool(value), values_.sound.muted);
    } else if (section == Section::sound && equalsNoCase(name, "demo_interval")) {
        readInto(demoInterval_, parseInt(value, 0, maxDemoInterval), values_.sound.demoInterval);
    } else if (section == Section::window && equalsNoCase(name, "width")) {
        readInto(width_, parseWindowSide(value), values_.window.width);
    } else if (section == Section::window && equalsNoCase(name, "height")) {
        readInto(height_, parseWindowSide(value), values_.window.height);
    } else if (section == Section::window && equalsNoCase(name, "x")) {
        readInto(x_, parseInt(value, minWindowPosition, maxWindowPosition), values_.window.x);
    } else if (section == Section::window && equalsNoCase(name, "y")) {
        readInto(y_, parseInt(value, minWindowPosition, maxWindowPosition), values_.window.y);
    } else if (section == Section::window && equalsNoCase(name, "maximized")) {
        readInto(maximized_, parseBool(value), values_.window.maximized);
    } else if (section == Section::window && equalsNoCase(name, "fullscreen")) {
        readInto(fullscreen_, parseBool(value), values_.window.fullscreen);
    }
}

std::vector<std::size_t> PreferencesText::passedOver() const {
    std::vector<std::size_t> numbers;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].passedOver) numbers.push_back(i + 1);
    return numbers;
}

std::string PreferencesText::render(const Preferences& wanted, const Preferences& since) const {
    // New lines follow the file's own line breaks.
    const bool crlf = !lines_.empty() && lineText(0).ends_with("\r\n");
    const std::string lineBreak = crlf ? "\r\n" : "\n";

    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) out.emplace_back(lineText(i));

    struct Entry {
        Section section;
        const char* header;
        const char* name;
        const Found& found;
        bool changed;  // by the program, and the text does not already say it
        std::string value;
    };
    const Entry entries[] = {
        {Section::keying, keyingHeader, "keys", keys_,
         wanted.keys != since.keys && wanted.keys != values_.keys, formatList(wanted.keys)},
        {Section::decoder, decoderHeader, "adaptive", adaptive_,
         wanted.adaptive != since.adaptive && wanted.adaptive != values_.adaptive,
         formatBool(wanted.adaptive)},
        {Section::decoder, decoderHeader, "shown", shown_,
         wanted.decoderShown != since.decoderShown && wanted.decoderShown != values_.decoderShown,
         formatBool(wanted.decoderShown)},
        {Section::interface, interfaceHeader, "language", language_,
         wanted.language != since.language && wanted.language != values_.language,
         wanted.language ? text::code(*wanted.language) : ""},
        // A value the file could not read back is never written: the line in force stays.
        {Section::copy, copyHeader, "material", material_,
         wanted.copy.material != since.copy.material && wanted.copy.material != values_.copy.material &&
             parseMaterial(wanted.copy.material) == wanted.copy.material,
         wanted.copy.material},
        {Section::copy, copyHeader, "lesson", lesson_,
         wanted.copy.lesson != since.copy.lesson && wanted.copy.lesson != values_.copy.lesson &&
             wanted.copy.lesson >= 1,
         std::to_string(wanted.copy.lesson)},
        {Section::copy, copyHeader, "effective_cpm", effectiveCpm_,
         wanted.copy.effectiveCpm != since.copy.effectiveCpm &&
             wanted.copy.effectiveCpm != values_.copy.effectiveCpm &&
             wanted.copy.effectiveCpm >= minEffectiveCpm && wanted.copy.effectiveCpm <= maxEffectiveCpm,
         std::to_string(wanted.copy.effectiveCpm)},
        {Section::copy, copyHeader, "text_file", textFile_,
         wanted.copy.textFile != since.copy.textFile && wanted.copy.textFile != values_.copy.textFile &&
             readsBackAsIs(wanted.copy.textFile),
         wanted.copy.textFile},
        {Section::drill, drillHeader, "adaptive", drillAdaptive_,
         wanted.drillAdaptive != since.drillAdaptive && wanted.drillAdaptive != values_.drillAdaptive,
         formatBool(wanted.drillAdaptive)},
        {Section::sound, soundHeader, "volume", volume_,
         wanted.sound.volume != since.sound.volume && wanted.sound.volume != values_.sound.volume &&
             wanted.sound.volume >= minVolume && wanted.sound.volume <= maxVolume,
         std::to_string(wanted.sound.volume)},
        {Section::sound, soundHeader, "muted", muted_,
         wanted.sound.muted != since.sound.muted && wanted.sound.muted != values_.sound.muted,
         formatBool(wanted.sound.muted)},
        {Section::sound, soundHeader, "demo_interval", demoInterval_,
         wanted.sound.demoInterval != since.sound.demoInterval &&
             wanted.sound.demoInterval != values_.sound.demoInterval && wanted.sound.demoInterval >= 0 &&
             wanted.sound.demoInterval <= maxDemoInterval,
         std::to_string(wanted.sound.demoInterval)},
        {Section::window, windowHeader, "width", width_,
         wanted.window.width != since.window.width && wanted.window.width != values_.window.width &&
             fitsWindowSide(wanted.window.width),
         std::to_string(wanted.window.width)},
        {Section::window, windowHeader, "height", height_,
         wanted.window.height != since.window.height && wanted.window.height != values_.window.height &&
             fitsWindowSide(wanted.window.height),
         std::to_string(wanted.window.height)},
        // A place gone back to none has no line to say it: the one the file has stays.
        {Section::window, windowHeader, "x", x_,
         wanted.window.x != since.window.x && wanted.window.x != values_.window.x &&
             fitsWindowPosition(wanted.window.x),
         std::to_string(wanted.window.x.value_or(0))},
        {Section::window, windowHeader, "y", y_,
         wanted.window.y != since.window.y && wanted.window.y != values_.window.y &&
             fitsWindowPosition(wanted.window.y),
         std::to_string(wanted.window.y.value_or(0))},
        {Section::window, windowHeader, "maximized", maximized_,
         wanted.window.maximized != since.window.maximized &&
             wanted.window.maximized != values_.window.maximized,
         formatBool(wanted.window.maximized)},
        {Section::window, windowHeader, "fullscreen", fullscreen_,
         wanted.window.fullscreen != since.window.fullscreen &&
             wanted.window.fullscreen != values_.window.fullscreen,
         formatBool(wanted.window.fullscreen)},
    };

    bool anyChanged = false;
    std::map<std::size_t, std::string> insertAfter;  // line index -> lines to add after it
    std::string appended;
    std::optional<Section> appendedSection;  // the new section being written at the end
    for (const Entry& entry : entries) {
        if (!entry.changed) continue;
        // No language: the locale decides, and there is nothing to write.
        if (entry.section == Section::interface && entry.value.empty()) continue;
        anyChanged = true;
        if (entry.found.readable) {
            const std::size_t index = *entry.found.readable;
            const std::string_view line = lineText(index);
            std::size_t contentEnd = line.size();
            if (line.ends_with("\r\n"))
                contentEnd -= 2;
            else if (line.ends_with("\n"))
                contentEnd -= 1;
            out[index] = std::string(line.substr(0, entry.found.valueStart)) + entry.value +
                         std::string(line.substr(contentEnd));
            continue;
        }
        const std::string newLine = std::string(entry.name) + " = " + entry.value + lineBreak;
        // Beside the user's damaged line, which stays for the user to see; else after the
        // section's last header or entry, before the comments leading into the next section.
        std::optional<std::size_t> anchor = entry.found.damaged;
        for (std::size_t i = lines_.size(); !anchor && i-- > 0;)
            if (lines_[i].section == entry.section && (lines_[i].header || lines_[i].entry)) anchor = i;
        if (anchor) {
            insertAfter[*anchor] += newLine;
            continue;
        }
        if (appendedSection == entry.section) {  // a second entry of a section just begun
            appended += newLine;
            continue;
        }
        appendedSection = entry.section;
        appended += lineBreak;
        appended += std::string(entry.header) + lineBreak;
        if (entry.section == Section::keying || entry.section == Section::copy) {
            std::string help = entry.section == Section::keying ? keyingHelp : copyHelp;
            if (crlf)
                for (std::size_t p = help.find('\n'); p != std::string::npos; p = help.find('\n', p + 2))
                    help.insert(p, "\r");
            appended += help;
        }
        appended += newLine;
    }
    if (!anyChanged) return text_;

    std::string result;
    if (lines_.empty()) result = fileIntro;
    for (std::size_t i = 0; i < out.size(); ++i) {
        result += out[i];
        const auto inserted = insertAfter.find(i);
        const bool more = inserted != insertAfter.end() || (i + 1 == out.size() && !appended.empty());
        // A last line cut off after its carriage return gets only the line feed it lacks.
        if (more && !out[i].ends_with('\n')) result += out[i].ends_with('\r') ? "\n" : lineBreak;
        if (inserted != insertAfter.end()) result += inserted->second;
    }
    // A new section follows a blank line, unless the text already ends with one.
    if (!appended.empty() && endsWithBlankLine(result)) appended.erase(0, lineBreak.size());
    result += appended;
    return result;
}

namespace {

struct FileText {
    PreferencesFile::ReadState state = PreferencesFile::ReadState::missing;
    std::string text;
    int error = 0;  // why it could not be read
};

FileText readWhole(const std::string& path) {
    FileText read;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        read.error = errno;
        read.state = read.error == ENOENT ? PreferencesFile::ReadState::missing
                                          : PreferencesFile::ReadState::unreadable;
        return read;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) read.text.append(buffer, n);
    // A folder by that name, or a read error half way: nothing of it is trusted.
    const bool failed = std::ferror(file) != 0;
    read.error = errno;
    std::fclose(file);
    read.state = failed ? PreferencesFile::ReadState::unreadable : PreferencesFile::ReadState::read;
    if (failed) read.text.clear();
    return read;
}

}  // namespace

PreferencesFile::PreferencesFile(std::string path) : path_(std::move(path)) {
    FileText read = readWhole(path_);
    state_ = read.state;
    const PreferencesText text(std::move(read.text));
    values_ = text.values();
    passedOver_ = text.passedOver();
}

ErrorOr<PreferencesFile::SaveResult> PreferencesFile::save(const Preferences& wanted) {
    if (!changed(wanted)) return SaveResult::unchanged;
    // Merged into the file as it is now, not as it was read: the user may have edited it since.
    const FileText now = readWhole(path_);
    if (now.state == ReadState::unreadable)
        return Error{std::string("cannot read it again to write into it: ") + std::strerror(now.error),
                     now.error};
    const std::string text = PreferencesText(now.text).render(wanted, values_);
    if (text != now.text) TRY(replaceFile(path_, text));
    state_ = ReadState::read;
    values_ = wanted;
    return text != now.text ? SaveResult::written : SaveResult::unchanged;
}

std::string passedOverNote(const std::string& path, const std::vector<std::size_t>& lines) {
    if (lines.empty()) return {};
    if (lines.size() == 1)
        return path + ": line " + std::to_string(lines[0]) +
               " was passed over (not understood); it is kept as it is";
    // Enough numbers to find the first few; the rest only counted.
    const std::size_t shown = lines.size() <= maxNumbersShown ? lines.size() - 1 : maxNumbersShown;
    std::string note = path + ": lines ";
    for (std::size_t i = 0; i < shown; ++i) note += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
    if (shown + 1 == lines.size())
        note += " and " + std::to_string(lines.back());
    else
        note += " and " + std::to_string(lines.size() - shown) + " more";
    return note + " were passed over (not understood); they are kept as they are";
}
