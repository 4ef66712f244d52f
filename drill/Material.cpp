// Copy practice's material: the Koch courses, the built-in lists, the user's own text, and
// the texts composed from them. Choices go through pickIndex so a seed gives the same text
// on every machine.
#include "drill/Material.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "core/AsciiCase.h"
#include "core/PlainText.h"
#include "core/Random.h"
#include "drill/Weights.h"
#include "morse/MorseCode.h"

namespace drilldata {
extern const std::string_view commonWordsText;  // drill/data/words.txt, built in
}

namespace {

// ---- characters -----------------------------------------------------------------------

constexpr int firstDigit = 76;      // 1 .. 9 then 0
constexpr int firstLatinSign = 86;  // . , ? ! - / @ ( )
constexpr std::string_view latinSigns = ".,?!-/@()";
constexpr int equalsSign = 100;  // BT: only read in random send, but Koch lessons send it
constexpr int kanaOpenBracket = 98;
constexpr int kanaCloseBracket = 99;

int digitIndex(char32_t c) {
    if (c == U'0') return firstDigit + 9;
    if (c >= U'1' && c <= U'9') return firstDigit + static_cast<int>(c - U'1');
    return -1;
}

// The Latin set's entry for an ASCII character (letters upper case), -1 when it has none.
int latinIndex(char32_t c) {
    if (c >= U'A' && c <= U'Z') return static_cast<int>(c - U'A');
    if (const int digit = digitIndex(c); digit >= 0) return digit;
    if (c == U'=') return equalsSign;
    if (c < 0x80) {
        const std::size_t sign = latinSigns.find(static_cast<char>(c));
        if (sign != std::string_view::npos) return firstLatinSign + static_cast<int>(sign);
    }
    return -1;
}

// One code point from `text` at `at`: its length in bytes, 0 when the bytes there are not
// UTF-8 (overlong forms and surrogates included).
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return length;
}

// The kana set's entries by the katakana, marks and signs their labels show.
const std::map<char32_t, int>& kanaByCodePoint() {
    static const std::map<char32_t, int> table = [] {
        std::map<char32_t, int> built;
        const auto add = [&](int index) {
            char32_t c = 0;
            decodeUtf8(characterLabel(index), 0, c);
            built.emplace(c, index);
        };
        for (int index = 26; index <= 75; ++index) add(index);  // kana, ゛ ゜, ヰ ヱ
        for (int index = 95; index <= 97; ++index) add(index);  // ー 、 」
        return built;
    }();
    return table;
}

bool isKana(char32_t c) { return kanaByCodePoint().contains(c); }

// The kana set's entry for a folded code point, -1 when it has none.
int kanaIndex(char32_t c) {
    if (const int digit = digitIndex(c); digit >= 0) return digit;
    if (c == U'(') return kanaOpenBracket;
    if (c == U')') return kanaCloseBracket;
    const auto found = kanaByCodePoint().find(c);
    return found == kanaByCodePoint().end() ? -1 : found->second;
}

constexpr char32_t dakuten = U'゛';
constexpr char32_t handakuten = U'゜';

// Half-width katakana U+FF66 .. U+FF9F as their full-width forms.
constexpr std::u32string_view halfWidthKana =
    U"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリ"
    U"ルレロワン゛゜";

// A katakana as Morse sends it: the large kana, then its voicing mark if it has one.
std::u32string foldKatakana(char32_t c) {
    // Small kana before their large ones: ァア ィイ ゥウ ェエ ォオ, ッツ, ャヤ ュユ ョヨ, ヮワ.
    if ((c >= U'ァ' && c <= U'ォ' && (c - U'ァ') % 2 == 0) || c == U'ッ' || c == U'ャ' || c == U'ュ' ||
        c == U'ョ' || c == U'ヮ')
        return {static_cast<char32_t>(c + 1)};
    if (c == U'ヵ') return U"カ";
    if (c == U'ヶ') return U"ケ";
    // カガ キギ .. チヂ and ツヅ テデ トド: the voiced one follows its kana.
    if ((c > U'カ' && c <= U'ヂ' && (c - U'カ') % 2 == 1) ||
        (c > U'ツ' && c <= U'ド' && (c - U'ツ') % 2 == 1))
        return {static_cast<char32_t>(c - 1), dakuten};
    // ハバパ .. ホボポ.
    if (c > U'ハ' && c <= U'ポ' && (c - U'ハ') % 3 != 0) {
        const char32_t step = (c - U'ハ') % 3;
        return {static_cast<char32_t>(c - step), step == 1 ? dakuten : handakuten};
    }
    if (c == U'ヴ') return {U'ウ', dakuten};
    if (c >= U'ヷ' && c <= U'ヺ') return {U"ワヰヱヲ"[c - U'ヷ'], dakuten};
    return {c};
}

// A code point as the code tables know it: kana as katakana and their marks, full-width and
// lower-case Latin as upper-case ASCII, blanks as ' '.
std::u32string fold(char32_t c) {
    if (c == U'\t' || c == U'\u3000') return U" ";
    if (c >= U'ぁ' && c <= U'ゖ') c += U'ァ' - U'ぁ';
    if (c >= 0xFF66 && c <= 0xFF9F) c = halfWidthKana[c - 0xFF66];
    if (c == 0xFF63) c = U'」';
    if (c == 0xFF64) c = U'、';
    if (c == 0x3099) c = dakuten;  // the combining marks
    if (c == 0x309A) c = handakuten;
    if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + U'!';
    if (c == 0x2010) c = U'-';
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    if (c >= U'ァ' && c <= U'ヺ') return foldKatakana(c);
    return {c};
}

// One character of the user's text: as written, and as folded.
struct Piece {
    std::string written;
    std::u32string folded;  // empty for bytes that are not UTF-8
};

// How a left-out byte that is not UTF-8 is listed: the replacement character.
constexpr std::string_view notUtf8 = "\xEF\xBF\xBD";

std::vector<Piece> piecesOf(std::string_view line) {
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < line.size();) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(line, at, c);
        if (length == 0) {
            pieces.push_back({std::string(notUtf8), {}});
            ++at;
            continue;
        }
        pieces.push_back({std::string(line.substr(at, length)), fold(c)});
        at += length;
    }
    return pieces;
}

void leaveOut(UserText& text, const std::string& written) {
    if (std::find(text.leftOut.begin(), text.leftOut.end(), written) == text.leftOut.end())
        text.leftOut.push_back(written);
}

// One line's words in its alphabet; a character the alphabet cannot send is left out alone.
UserText::Line parseLine(std::string_view line, UserText& text) {
    const std::vector<Piece> pieces = piecesOf(line);
    UserText::Line parsed;
    const bool kana = std::ranges::any_of(pieces, [](const Piece& p) {
        return std::ranges::any_of(p.folded, [](char32_t c) { return isKana(c); });
    });
    parsed.alphabet = kana ? Alphabet::kana : Alphabet::latin;
    DrillItem word;
    const auto endWord = [&] {
        if (!word.empty()) parsed.words.push_back(std::move(word));
        word.clear();
    };
    for (const Piece& piece : pieces) {
        if (piece.folded == U" ") {
            endWord();
            continue;
        }
        DrillItem indices;
        for (const char32_t c : piece.folded) indices.push_back(kana ? kanaIndex(c) : latinIndex(c));
        if (indices.empty() || std::ranges::find(indices, -1) != indices.end()) {
            leaveOut(text, piece.written);
            continue;
        }
        word.insert(word.end(), indices.begin(), indices.end());
    }
    endWord();
    return parsed;
}

// ---- lists --------------------------------------------------------------------------

DrillItem latinItem(std::string_view text) {
    DrillItem item;
    for (const char c : text) item.push_back(latinIndex(static_cast<unsigned char>(c)));
    return item;
}

std::vector<int> latinOrder(std::string_view characters) {
    std::vector<int> order;
    for (const char c : characters) order.push_back(latinIndex(static_cast<unsigned char>(c)));
    return order;
}

std::vector<int> kanaOrder(std::u32string_view characters) {
    std::vector<int> order;
    for (const char32_t c : characters) order.push_back(kanaIndex(c));
    return order;
}

std::string randomLetters(std::mt19937& random, int count) {
    std::string letters;
    for (int i = 0; i < count; ++i) letters += static_cast<char>('A' + pickIndex(random, 26));
    return letters;
}

// A callsign pattern: one of the prefixes, a digit from the area digits, and a suffix of
// shortest .. longest letters.
struct CallPattern {
    std::vector<std::string_view> prefixes;
    std::string_view areaDigits;
    int shortest;
    int longest;
};

// Japan's calls in several patterns (the program's home), then calls heard most on the bands.
const std::vector<CallPattern>& callPatterns() {
    static const std::vector<CallPattern> patterns = {
        {{"JA", "JE", "JF", "JG", "JH", "JI", "JJ", "JK", "JL", "JM", "JN", "JO", "JP", "JQ", "JR", "JS"},
         "0123456789",
         3,
         3},
        {{"JA", "JR", "JH"}, "0123456789", 2, 2},
        {{"7K", "7L", "7M", "7N"}, "1234", 3, 3},
        {{"8J", "8N"}, "0123456789", 1, 3},
        {{"K", "W", "N"}, "0123456789", 2, 3},
        {{"AA", "AB", "AC", "AD", "AE", "AF", "AG", "AI", "AJ", "AK", "KA",
          "KB", "KC", "KD", "KE", "KI", "WA", "WB", "WD", "NA", "ND"},
         "0123456789",
         2,
         2},
        {{"DL", "DJ", "DK", "DF", "DG", "DH"}, "0123456789", 2, 3},
        {{"G", "M"}, "0345678", 3, 3},
        {{"F"}, "45689", 3, 3},
        {{"VK"}, "12345678", 2, 3},
        {{"VE", "VA"}, "1234567", 2, 3},
        {{"HL", "DS"}, "1234", 3, 3},
        {{"BV", "BY", "BG"}, "123456789", 2, 3},
        {{"UA", "RA", "RK"}, "0134569", 2, 3},
        {{"I", "IK", "IZ"}, "0123456789", 2, 3},
        {{"EA", "ON", "PA", "OH", "SM", "LA", "OZ", "OE", "SP", "OK"}, "0123456789", 2, 3},
        {{"HB"}, "9", 2, 3},
        {{"ZL", "PY", "LU", "YB", "DU"}, "123456789", 2, 3},
    };
    return patterns;
}

constexpr std::size_t maxUserTextBytes = std::size_t{1} << 20;

Error fileError(const std::string& path, const std::string& why, int code = 0) {
    return {path + ": " + why, code};
}

// What the system said, in its own words, for errno `error`.
Error systemError(const std::string& path, const std::string& what, int error) {
    return fileError(path, what + " (" + std::strerror(error) + ")", error);
}

// ---- composing ------------------------------------------------------------------------

int itemLength(const DrillItem& item) { return static_cast<int>(item.size()); }

// Each character's share of a Koch lesson's draws: its weight, the newest's doubled; none
// when the lesson's weights are all even, for the draws without weights.
std::vector<double> kochShares(const std::vector<int>& lesson, const CharWeights* weights) {
    if (!weights || weights->evenOver(lesson)) return {};
    std::vector<double> shares;
    for (const int index : lesson) shares.push_back(weights->of(index));
    shares.back() *= 2;
    return shares;
}

DrillItem kochGroup(const std::vector<int>& lesson, const std::vector<double>& shares, std::mt19937& random) {
    constexpr std::size_t longestGroup = 7;
    const std::size_t length = 1 + pickIndex(random, longestGroup);
    DrillItem group;
    // The newest character has two of the lesson.size() + 1 shares.
    for (std::size_t i = 0; i < length; ++i)
        group.push_back(shares.empty()
                            ? lesson[std::min(pickIndex(random, lesson.size() + 1), lesson.size() - 1)]
                            : lesson[pickWeighted(random, shares)]);
    return group;
}

DrillItem poolGroup(const std::vector<int>& pool, std::mt19937& random, const CharWeights* weights) {
    constexpr int groupLength = 5;
    DrillItem group;
    for (int i = 0; i < groupLength; ++i) group.push_back(pool[pickCharacter(random, pool, weights)]);
    return group;
}

// A list's items and their mean weights; no weights when they are all even.
struct WeightedList {
    std::vector<DrillItem> items;
    std::vector<double> weights;
};

WeightedList weighList(const std::vector<std::string>& list, const CharWeights* weights) {
    WeightedList weighed;
    for (const std::string& entry : list) weighed.items.push_back(latinItem(entry));
    if (!weights ||
        std::ranges::all_of(weighed.items, [&](const DrillItem& item) { return weights->evenOver(item); }))
        return weighed;
    for (const DrillItem& item : weighed.items) weighed.weights.push_back(meanWeight(item, *weights));
    return weighed;
}

DrillItem listItem(const WeightedList& list, std::mt19937& random) {
    if (list.weights.empty()) return list.items[pickIndex(random, list.items.size())];
    return list.items[pickWeighted(random, list.weights)];
}

// Every character a callsign may hold.
const std::vector<int>& callsignCharacters() {
    static const std::vector<int> characters = latinOrder("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    return characters;
}

// A callsign; with weights not all even over its characters, the choice by mean weight among
// a few made, so the weak characters' calls come more often while every call stays real.
DrillItem weighedCallsign(std::mt19937& random, const CharWeights* weights) {
    constexpr int choices = 5;
    if (!weights || weights->evenOver(callsignCharacters())) return latinItem(makeCallsign(random));
    std::vector<DrillItem> calls;
    std::vector<double> means;
    for (int i = 0; i < choices; ++i) {
        calls.push_back(latinItem(makeCallsign(random)));
        means.push_back(meanWeight(calls.back(), *weights));
    }
    return calls[pickWeighted(random, means)];
}

// Items from `next` until the text is long enough (at least one item).
template <typename Next>
void fill(DrillText& text, int characters, Next next) {
    int length = 0;
    do {
        text.items.push_back(next());
        length += itemLength(text.items.back());
    } while (length < characters);
}

// The user's lines from the place on, a whole line at a time, in the first line's alphabet.
DrillText fileText(const UserText& user, int characters, FilePlace* place) {
    DrillText text;
    const std::size_t count = user.lines.size();
    if (count == 0) return text;
    std::size_t line = place ? place->line % count : 0;
    text.alphabet = user.lines[line].alphabet;
    int length = 0;
    do {
        for (const DrillItem& word : user.lines[line].words) {
            text.items.push_back(word);
            length += itemLength(word);
        }
        line = (line + 1) % count;
    } while (length < characters && user.lines[line].alphabet == text.alphabet);
    if (place) place->line = line;
    return text;
}

}  // namespace

std::string_view materialName(Material material) {
    switch (material) {
        case Material::koch:
            return "koch";
        case Material::groups:
            return "groups";
        case Material::words:
            return "words";
        case Material::callsigns:
            return "callsigns";
        case Material::abbreviations:
            return "abbreviations";
        case Material::file:
            return "file";
    }
    return "koch";
}

std::optional<Material> materialFromName(std::string_view name) {
    for (const Material material : allMaterials)
        if (equalsNoCase(materialName(material), name)) return material;
    return std::nullopt;
}

// ---- Koch lessons -------------------------------------------------------------------

const std::vector<int>& kochOrder(Alphabet alphabet) {
    // The order most Koch courses use: K and M sound nothing alike, and letters that differ by
    // one element come far apart.
    static const std::vector<int> latin = latinOrder("KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X");
    // The kana by how often Japanese text uses them (voiced kana counted as their kana and
    // ゛), with the first pair a long and a short code starting on a dot and on a dash (ン
    // .-.-. and タ -.), and no code within two lessons of one a single element away from it
    // (ウ ..- far from イ .- and from ゛ ..). ゛ comes early: ガ ダ ジ are everywhere. The
    // one-element ヘ and ム, ゜ (only パ row) and the old ヰ ヱ come last, with ー and 、.
    // Digits are the Latin course's: Wabun sends them the same.
    static const std::vector<int> kana = kanaOrder(
        U"ンタウトルシ゛ノカコニイクテツキスマレナハセアヨサラモリオケロチソホエメミワフムヤヒユーヌヘネ、゜"
        U"ヲヰヱ");
    return alphabet == Alphabet::kana ? kana : latin;
}

int kochLessonCount(Alphabet alphabet) { return static_cast<int>(kochOrder(alphabet).size()) - 1; }

int clampKochLesson(Alphabet alphabet, int lesson) {
    return std::clamp(lesson, 1, kochLessonCount(alphabet));
}

std::vector<int> kochCharacters(Alphabet alphabet, int lesson) {
    const std::vector<int>& order = kochOrder(alphabet);
    const auto count = static_cast<std::ptrdiff_t>(clampKochLesson(alphabet, lesson)) + 1;
    return {order.begin(), order.begin() + count};
}

// ---- the user's own text -------------------------------------------------------------

UserText parseUserText(std::string_view text) {
    UserText parsed;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        UserText::Line parsedLine = parseLine(line, parsed);
        if (!parsedLine.words.empty()) parsed.lines.push_back(std::move(parsedLine));
    }
    return parsed;
}

ErrorOr<UserText> readUserText(const std::string& path) {
    // Not blocking: a named pipe is turned away below, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        return systemError(path, "cannot be opened", error);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        return systemError(path, "cannot be read", error);
    }
    if (!S_ISREG(info.st_mode)) return fileError(path, "is not a plain file");
    const std::string tooLarge = "is larger than " + std::to_string(maxUserTextBytes / 1024 / 1024) + " MiB";
    if (static_cast<std::size_t>(info.st_size) > maxUserTextBytes) return fileError(path, tooLarge);
    // One byte past the cap tells a file that grew since fstat.
    std::string bytes(maxUserTextBytes + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            return systemError(path, "cannot be read", error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxUserTextBytes) return fileError(path, tooLarge);
    bytes.resize(got);
    UserText text = parseUserText(bytes);
    if (text.lines.empty()) return fileError(path, "holds nothing that can be sent in Morse");
    return text;
}

// ---- composing a text ----------------------------------------------------------------

DrillText composeText(const MaterialChoice& choice, int characters, std::mt19937& random, FilePlace* place,
                      const CharWeights* weights) {
    DrillText text;
    switch (choice.material) {
        case Material::koch: {
            text.alphabet = choice.alphabet;
            const std::vector<int> lesson = kochCharacters(choice.alphabet, choice.lesson);
            const std::vector<double> shares = kochShares(lesson, weights);
            fill(text, characters, [&] { return kochGroup(lesson, shares, random); });
            break;
        }
        case Material::groups: {
            text.alphabet = choice.alphabet;
            std::vector<int> pool;
            for (const int index : choice.groupPool)
                if (index >= 0 && index < characterCount) pool.push_back(index);
            if (!pool.empty()) fill(text, characters, [&] { return poolGroup(pool, random, weights); });
            break;
        }
        case Material::words:
        case Material::abbreviations: {
            const WeightedList list =
                weighList(choice.material == Material::words ? commonWords() : abbreviationList(), weights);
            fill(text, characters, [&] { return listItem(list, random); });
            break;
        }
        case Material::callsigns:
            fill(text, characters, [&] { return weighedCallsign(random, weights); });
            break;
        case Material::file:
            if (choice.userText) text = fileText(*choice.userText, characters, place);
            break;
    }
    return text;
}

const std::vector<std::string>& commonWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list;
        std::string_view rest = drilldata::commonWordsText;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            std::string word(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
            std::erase_if(word, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
            if (word.empty() || word.front() == '#') continue;
            for (char& c : word)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            list.push_back(std::move(word));
        }
        return list;
    }();
    return words;
}

const std::vector<std::string>& abbreviationList() {
    // Sent letter by letter; prosigns (AR, KN, SK), which run their letters together, are not
    // among them.
    static const std::vector<std::string> list = {
        "CQ",  "DE",  "RST", "5NN", "73",   "88",   "QTH",  "QRZ", "QSL",  "QSO", "QRM", "QRN", "QSB",
        "QRS", "QRQ", "QRP", "QRO", "QRV",  "QRL",  "QRT",  "QRX", "QSY",  "TNX", "TKS", "TU",  "FB",
        "OM",  "YL",  "XYL", "UR",  "HR",   "WX",   "ANT",  "RIG", "PWR",  "PSE", "K",   "R",   "ES",
        "GM",  "GA",  "GE",  "GN",  "BK",   "OP",   "NAME", "CUL", "HW",   "SRI", "AGN", "RPT", "DR",
        "ABT", "CFM", "NR",  "WKD", "BURO", "INFO", "TEST", "GL",  "BCNU", "FER", "VY",  "WID",
    };
    return list;
}

std::string makeCallsign(std::mt19937& random) {
    const CallPattern& pattern = callPatterns()[pickIndex(random, callPatterns().size())];
    std::string call(pattern.prefixes[pickIndex(random, pattern.prefixes.size())]);
    call += pattern.areaDigits[pickIndex(random, pattern.areaDigits.size())];
    const auto spread = static_cast<std::size_t>(pattern.longest - pattern.shortest + 1);
    call += randomLetters(random, pattern.shortest + static_cast<int>(pickIndex(random, spread)));
    return call;
}

std::string plainDrillText(const DrillText& text) {
    std::string plain;
    for (const DrillItem& item : text.items) {
        if (&item != &text.items.front()) plain += ' ';
        for (const int index : item)
            if (index >= 0 && index < characterCount) plain += plainText(characterLabel(index));
    }
    return plain;
}
