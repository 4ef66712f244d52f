// The typed answer. Romaji go the way the common Japanese input methods take them: letters
// wait while they can still begin a kana; a kana is written as soon as its letters are
// complete; letters that can no longer make one are read from the front (a doubled
// consonant as っ, an n before another consonant as ん, any other letter as itself) and the
// rest tried again. Every kana is kept as Morse sends it, so the answer compares character
// by character with the sent labels' plain forms.
#include "drill/CopyAnswer.h"

#include <algorithm>
#include <iterator>

#include "core/AsciiCase.h"
#include "core/PlainText.h"
#include "core/SentKana.h"

namespace {

struct Romaji {
    std::string_view letters;
    std::string_view kana;  // as an input method writes it; kept as Morse sends it
};

// Hepburn and kunrei spellings side by side, and x or l before a small kana.
constexpr Romaji romajiTable[] = {
    {"a", "ア"},     {"i", "イ"},     {"u", "ウ"},     {"e", "エ"},     {"o", "オ"},     {"ka", "カ"},
    {"ki", "キ"},    {"ku", "ク"},    {"ke", "ケ"},    {"ko", "コ"},    {"ca", "カ"},    {"cu", "ク"},
    {"co", "コ"},    {"ci", "シ"},    {"ce", "セ"},    {"kya", "キャ"}, {"kyu", "キュ"}, {"kyo", "キョ"},
    {"ga", "ガ"},    {"gi", "ギ"},    {"gu", "グ"},    {"ge", "ゲ"},    {"go", "ゴ"},    {"gya", "ギャ"},
    {"gyu", "ギュ"}, {"gyo", "ギョ"}, {"sa", "サ"},    {"si", "シ"},    {"shi", "シ"},   {"su", "ス"},
    {"se", "セ"},    {"so", "ソ"},    {"sya", "シャ"}, {"sha", "シャ"}, {"syu", "シュ"}, {"shu", "シュ"},
    {"syo", "ショ"}, {"sho", "ショ"}, {"she", "シェ"}, {"za", "ザ"},    {"zi", "ジ"},    {"ji", "ジ"},
    {"zu", "ズ"},    {"ze", "ゼ"},    {"zo", "ゾ"},    {"zya", "ジャ"}, {"ja", "ジャ"},  {"jya", "ジャ"},
    {"zyu", "ジュ"}, {"ju", "ジュ"},  {"jyu", "ジュ"}, {"zyo", "ジョ"}, {"jo", "ジョ"},  {"jyo", "ジョ"},
    {"je", "ジェ"},  {"ta", "タ"},    {"ti", "チ"},    {"chi", "チ"},   {"tu", "ツ"},    {"tsu", "ツ"},
    {"te", "テ"},    {"to", "ト"},    {"tya", "チャ"}, {"cha", "チャ"}, {"cya", "チャ"}, {"tyu", "チュ"},
    {"chu", "チュ"}, {"cyu", "チュ"}, {"tyo", "チョ"}, {"cho", "チョ"}, {"cyo", "チョ"}, {"che", "チェ"},
    {"thi", "ティ"}, {"da", "ダ"},    {"di", "ヂ"},    {"du", "ヅ"},    {"de", "デ"},    {"do", "ド"},
    {"dya", "ヂャ"}, {"dyu", "ヂュ"}, {"dyo", "ヂョ"}, {"dhi", "ディ"}, {"na", "ナ"},    {"ni", "ニ"},
    {"nu", "ヌ"},    {"ne", "ネ"},    {"no", "ノ"},    {"nya", "ニャ"}, {"nyu", "ニュ"}, {"nyo", "ニョ"},
    {"nn", "ン"},    {"xn", "ン"},    {"ha", "ハ"},    {"hi", "ヒ"},    {"hu", "フ"},    {"fu", "フ"},
    {"he", "ヘ"},    {"ho", "ホ"},    {"hya", "ヒャ"}, {"hyu", "ヒュ"}, {"hyo", "ヒョ"}, {"fa", "ファ"},
    {"fi", "フィ"},  {"fe", "フェ"},  {"fo", "フォ"},  {"ba", "バ"},    {"bi", "ビ"},    {"bu", "ブ"},
    {"be", "ベ"},    {"bo", "ボ"},    {"bya", "ビャ"}, {"byu", "ビュ"}, {"byo", "ビョ"}, {"pa", "パ"},
    {"pi", "ピ"},    {"pu", "プ"},    {"pe", "ペ"},    {"po", "ポ"},    {"pya", "ピャ"}, {"pyu", "ピュ"},
    {"pyo", "ピョ"}, {"va", "ヴァ"},  {"vi", "ヴィ"},  {"vu", "ヴ"},    {"ve", "ヴェ"},  {"vo", "ヴォ"},
    {"ma", "マ"},    {"mi", "ミ"},    {"mu", "ム"},    {"me", "メ"},    {"mo", "モ"},    {"mya", "ミャ"},
    {"myu", "ミュ"}, {"myo", "ミョ"}, {"ya", "ヤ"},    {"yu", "ユ"},    {"yo", "ヨ"},    {"ra", "ラ"},
    {"ri", "リ"},    {"ru", "ル"},    {"re", "レ"},    {"ro", "ロ"},    {"rya", "リャ"}, {"ryu", "リュ"},
    {"ryo", "リョ"}, {"wa", "ワ"},    {"wi", "ヰ"},    {"we", "ヱ"},    {"wo", "ヲ"},    {"xa", "ァ"},
    {"la", "ァ"},    {"xi", "ィ"},    {"li", "ィ"},    {"xu", "ゥ"},    {"lu", "ゥ"},    {"xe", "ェ"},
    {"le", "ェ"},    {"xo", "ォ"},    {"lo", "ォ"},    {"xtu", "ッ"},   {"ltu", "ッ"},   {"xtsu", "ッ"},
    {"xya", "ャ"},   {"lya", "ャ"},   {"xyu", "ュ"},   {"lyu", "ュ"},   {"xyo", "ョ"},   {"lyo", "ョ"},
    {"xwa", "ヮ"},   {"xka", "ヵ"},   {"xke", "ヶ"},
};

// The signs a Japanese input method writes for these keys, and the voicing marks where the
// kana keyboard has them.
constexpr Romaji kanaSigns[] = {
    {"-", "ー"}, {",", "、"}, {".", "。"}, {"]", "」"}, {"@", "゛"}, {"[", "゜"},
};

const Romaji* spelledAs(std::string_view letters) {
    const auto found = std::ranges::find(romajiTable, letters, &Romaji::letters);
    return found == std::end(romajiTable) ? nullptr : found;
}

bool beginsKana(std::string_view letters) {
    return std::ranges::any_of(romajiTable, [&](const Romaji& r) { return r.letters.starts_with(letters); });
}

bool isVowel(char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), asciiLower);
    return lower;
}

constexpr std::string_view wordSpace = " ";
constexpr std::string_view ideographicSpace = "\u3000";

}  // namespace

void CopyAnswer::type(std::string_view utf8, double atMs) {
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = utf8Length(utf8, at);
        const std::string_view ch = utf8.substr(at, length);
        at += length;
        if (length == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
            typeAscii(ch[0], atMs);
            continue;
        }
        // An input method's text, or bytes that are not UTF-8: as they come, full-width
        // forms in their plain one.
        convertPending(true);
        if (ch == ideographicSpace) {
            add(wordSpace, atMs);
            continue;
        }
        std::string plain = plainText(ch);
        if (plain.size() == 1) plain[0] = asciiUpper(plain[0]);
        add(plain, atMs);
    }
}

void CopyAnswer::typeAscii(char c, double atMs) {
    if (c < ' ' || c == 0x7F) return;  // editing keys come on their own, not as text
    if (alphabet_ == Alphabet::kana) {
        if (isLetter(c)) {
            pending_ += c;
            pendingAtMs_.push_back(atMs);
            convertPending(false);
            return;
        }
        if (c == '\'' && lowerCase(pending_) == "n") {  // n' : ン before a vowel or y
            takePending(1, "ン");
            return;
        }
        convertPending(true);
        const std::string_view key(&c, 1);
        const auto sign = std::ranges::find(kanaSigns, key, &Romaji::letters);
        if (sign != std::end(kanaSigns)) {
            add(sign->kana, atMs);
            return;
        }
    }
    const char plain = asciiUpper(c);
    add(std::string_view(&plain, 1), atMs);
}

// Each character of `text` as Morse sends it; a word space only after a character.
void CopyAnswer::add(std::string_view text, double atMs) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        const std::string sent = kanaAsSent(text.substr(at, length));
        at += length;
        for (std::size_t part = 0; part < sent.size();) {
            const std::size_t partLength = utf8Length(sent, part);
            std::string ch = sent.substr(part, partLength);
            part += partLength;
            if (ch == wordSpace && (typed_.empty() || typed_.back().ch == wordSpace)) continue;
            typed_.push_back({std::move(ch), atMs});
        }
    }
}

// The pending letters read as far as they go; at the end (a space, a sign, the answer's
// end) all of them, as nothing more will complete them.
void CopyAnswer::convertPending(bool atEnd) {
    while (!pending_.empty()) {
        const std::string letters = lowerCase(pending_);
        if (const Romaji* romaji = spelledAs(letters)) {
            takePending(letters.size(), romaji->kana);
            continue;
        }
        if (!atEnd && beginsKana(letters)) return;
        const bool doubled = letters.size() >= 2 && letters[0] == letters[1] && !isVowel(letters[0]);
        if (letters[0] == 'n') {
            takePending(1, "ン");
        } else if (doubled) {
            takePending(1, "ッ");
        } else {
            const char letter = asciiUpper(letters[0]);
            takePending(1, std::string_view(&letter, 1));
        }
    }
}

// The first `letters` pending letters written as `text`, at the time of the last of them.
void CopyAnswer::takePending(std::size_t letters, std::string_view text) {
    const double atMs = pendingAtMs_[letters - 1];
    pending_.erase(0, letters);
    pendingAtMs_.erase(pendingAtMs_.begin(), pendingAtMs_.begin() + static_cast<std::ptrdiff_t>(letters));
    add(text, atMs);
}

void CopyAnswer::backspace() {
    if (!pending_.empty()) {
        pending_.pop_back();
        pendingAtMs_.pop_back();
    } else if (!typed_.empty()) {
        typed_.pop_back();
    }
}

void CopyAnswer::finish() { convertPending(true); }

std::string CopyAnswer::text() const {
    std::string text;
    for (const TypedCharacter& c : typed_) text += c.ch;
    return text + pending_;
}
