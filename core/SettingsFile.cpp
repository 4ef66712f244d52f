// Reading and writing the settings file's text. Each line is read on its own, by hand,
// so that overflow, nan and the locale cannot bite and a damaged line spoils no other.
#include "core/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/FileReplace.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The line without the blanks around it (a CR of a CRLF line end among them).
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

// The file's lines in order, then empty ones for as many as are asked after its end.
class Lines {
public:
    // A byte-order mark, as some editors write, is not part of the first value.
    explicit Lines(std::string_view text) : rest_(text) {
        if (rest_.starts_with("\xEF\xBB\xBF")) rest_.remove_prefix(3);
    }

    std::string_view next() {
        const std::size_t end = rest_.find('\n');
        const std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return trimmed(line);
    }

private:
    std::string_view rest_;
};

// Takes a leading sign off the line; true when it was a minus.
bool takeSign(std::string_view& line) {
    if (line.empty() || (line.front() != '+' && line.front() != '-')) return false;
    const bool negative = line.front() == '-';
    line.remove_prefix(1);
    return negative;
}

// A whole line as a decimal integer with an optional sign; beyond 32 bits it is clamped,
// so the setting's range takes it to its nearer end.
std::optional<int> intOf(std::string_view line) {
    const bool negative = takeSign(line);
    if (line.empty()) return std::nullopt;
    long long magnitude = 0;
    for (char c : line) {
        if (!isDigit(c)) return std::nullopt;
        if (magnitude <= static_cast<long long>(INT_MAX) + 1) magnitude = magnitude * 10 + (c - '0');
    }
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A whole line as a finite decimal real: sign, digits with an optional point, an optional
// exponent. Infinity, nan and a number too large for a double are no value.
std::optional<double> realOf(std::string_view line) {
    const bool negative = takeSign(line);
    // from_chars takes a minus sign of its own: a second sign is no number.
    if (line.empty() || line.front() == '-' || line.front() == '+') return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end != line.data() + line.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// The next line's value, or the setting's default when the line holds no number of its kind.
void readInt(Lines& lines, int& value) {
    if (const std::optional<int> read = intOf(lines.next())) value = *read;
}

void readReal(Lines& lines, double& value) {
    if (const std::optional<double> read = realOf(lines.next())) value = *read;
}

void appendInt(std::string& out, int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    out += '\n';
}

// "%f": fixed, six decimals, always with '.'.
void appendReal(std::string& out, double value) {
    char buffer[400];  // the widest double in fixed notation is 309 digits plus sign and decimals
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
    out += '\n';
}

}  // namespace

SettingsValues parseSettings(const std::string& text) {
    SettingsValues v;
    Lines lines(text);
    readInt(lines, v.playMinutes);
    readReal(lines, v.drawSpeed);
    readInt(lines, v.waveform);
    readInt(lines, v.toneHz);
    readInt(lines, v.speedCpm);
    readReal(lines, v.sendDrawSpeed);
    readInt(lines, v.kana);
    readInt(lines, v.numbers);
    readInt(lines, v.signs);
    readInt(lines, v.wiWe);
    readInt(lines, v.blind);
    return v;
}

std::string formatSettings(const SettingsValues& v) {
    std::string out;
    appendInt(out, v.playMinutes);
    appendReal(out, v.drawSpeed);
    appendInt(out, v.waveform);
    appendInt(out, v.toneHz);
    appendInt(out, v.speedCpm);
    appendReal(out, v.sendDrawSpeed);
    appendInt(out, v.kana);
    appendInt(out, v.numbers);
    appendInt(out, v.signs);
    appendInt(out, v.wiWe);
    appendInt(out, v.blind);
    return out;
}

std::optional<std::string> readSettingsFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // Only a file that is not there is replaced by the defaults; an unreadable one is left alone.
        if (errno == ENOENT) return std::nullopt;
        return std::string();
    }
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

ErrorOr<void> saveSettingsFile(const std::string& path, const std::string& contents) {
    if (readSettingsFile(path) == contents) return {};
    return replaceFile(path, contents);
}
