// Reading and writing the settings file's text. The reader follows scanf's
// conventions by hand so that overflow, nan and the locale cannot bite.
#include "core/SettingsFile.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNanChar(char c) { return isDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool startsWithNoCase(const std::string& text, std::size_t pos, const char* word) {
    const std::size_t n = std::strlen(word);
    if (text.size() - pos < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[pos + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// A cursor over the text; each read skips white space first, like "%d" and "%lf".
class Reader {
public:
    // A byte-order mark, as some editors write, is not part of the first value.
    explicit Reader(const std::string& text) : text_(text) {
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    }

    // Decimal integer with optional sign; beyond 32 bits it is clamped.
    void readInt(int& value) {
        skipBlanks();
        std::size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
        if (p >= text_.size() || !isDigit(text_[p])) return;  // not a number: leave it in the input
        long long magnitude = 0;
        for (; p < text_.size() && isDigit(text_[p]); ++p) {
            if (magnitude <= static_cast<long long>(INT_MAX) + 1)
                magnitude = magnitude * 10 + (text_[p] - '0');
        }
        pos_ = p;
        const long long signedValue = negative ? -magnitude : magnitude;
        value = static_cast<int>(signedValue > INT_MAX   ? INT_MAX
                                 : signedValue < INT_MIN ? INT_MIN
                                                         : signedValue);
    }

    // Decimal real: sign, digits with an optional point, optional exponent. Infinity
    // and nan are taken from the input but rejected, as is anything out of range.
    void readReal(double& value) {
        skipBlanks();
        std::size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
        if (std::size_t end = nonFiniteEnd(p)) {
            pos_ = end;
            return;
        }
        const std::size_t numberStart = p;
        std::size_t digits = 0;
        for (; p < text_.size() && isDigit(text_[p]); ++p) ++digits;
        if (p < text_.size() && text_[p] == '.') {
            for (++p; p < text_.size() && isDigit(text_[p]); ++p) ++digits;
        }
        if (digits == 0) return;  // not a number: leave it in the input
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
            if (q < text_.size() && isDigit(text_[q])) {
                while (q < text_.size() && isDigit(text_[q])) ++q;
                p = q;
            }
        }
        pos_ = p;
        double parsed = 0.0;
        const auto result = std::from_chars(text_.data() + numberStart, text_.data() + p, parsed);
        if (result.ec != std::errc() || !std::isfinite(parsed)) return;
        value = negative ? -parsed : parsed;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }

    // End of "inf", "infinity", "nan" or "nan(chars)" at p, or 0 when none is there.
    std::size_t nonFiniteEnd(std::size_t p) const {
        if (startsWithNoCase(text_, p, "infinity")) return p + 8;
        if (startsWithNoCase(text_, p, "inf")) return p + 3;
        if (!startsWithNoCase(text_, p, "nan")) return 0;
        std::size_t end = p + 3;
        if (end < text_.size() && text_[end] == '(') {
            std::size_t q = end + 1;
            while (q < text_.size() && isNanChar(text_[q])) ++q;
            if (q < text_.size() && text_[q] == ')') end = q + 1;
        }
        return end;
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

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

bool writeWhole(const std::string& path, const std::string& contents) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ok && std::ferror(file) == 0;
    // On disk before the rename, so a power cut cannot leave an empty file behind it.
    ok = ok && ::fsync(::fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace

SettingsValues parseSettings(const std::string& text) {
    SettingsValues v;
    Reader in(text);
    in.readInt(v.playMinutes);
    in.readReal(v.drawSpeed);
    in.readInt(v.waveform);
    in.readInt(v.toneHz);
    in.readInt(v.speedCpm);
    in.readReal(v.sendDrawSpeed);
    in.readInt(v.kana);
    in.readInt(v.numbers);
    in.readInt(v.signs);
    in.readInt(v.wiWe);
    in.readInt(v.blind);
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

bool replaceSettingsFile(const std::string& path, const std::string& contents) {
    const std::string temporary = path + ".tmp";
    if (writeWhole(temporary, contents) && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    // unlink, not remove: a folder in the way is not ours to delete.
    ::unlink(temporary.c_str());
    return false;
}
