// The keymap's tables: no key does two things at once, every key they name is refused by
// F2 with a reason of its own, every text they show has its Japanese, and the key tables of
// the README and of the manual page say what the tables say.
#include "input/Keymap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Text.h"
#include "input/KeyBindings.h"
#include "input/PrintingKeys.h"
#include "platform/headless/headless.h"

namespace {

constexpr KeyContext modeContexts[] = {KeyContext::oscillator, KeyContext::note, KeyContext::tape,
                                       KeyContext::randomSend, KeyContext::copy};

std::string nameOf(KeyContext context) { return contextName(context); }

TEST(KeymapTables, NoKeyHasTwoJobsInOneContext) {
    for (KeyContext context : allKeyContexts) {
        std::set<int> seen;
        for (const Binding& b : bindingsOf(context))
            EXPECT_TRUE(seen.insert(b.key).second) << nameOf(context) << ": key " << b.key << " twice";
        EXPECT_FALSE(bindingsOf(context).empty()) << nameOf(context);
    }
}

// A mode's keys and the keys of everywhere are read in the same frame: a key in both would do
// two things at once. (A page or the card lies over them and takes its keys first.)
TEST(KeymapTables, NoModeKeyIsAlsoAKeyOfEverywhere) {
    for (KeyContext mode : modeContexts)
        for (const Binding& b : bindingsOf(mode))
            EXPECT_FALSE(commandOf(KeyContext::everywhere, b.key)) << nameOf(mode) << ": " << keyLabel(b.key);
    EXPECT_EQ(modeContext(Mode::oscillator), KeyContext::oscillator);
    EXPECT_EQ(modeContext(Mode::randomSend), KeyContext::randomSend);
    EXPECT_EQ(modeContext(Mode::copy), KeyContext::copy);
}

// Where the user types what they hear, a printing key types and does nothing else: the
// copy table binds none, and of the everywhere table only the printing keys drop out there
// (Keypad + and - type an AR and a hyphen), in every other mode none.
TEST(KeymapTables, WhereTheUserTypesNoPrintingKeyHasAJob) {
    for (const Binding& b : bindingsOf(KeyContext::copy))
        EXPECT_FALSE(isPrintingKey(b.key)) << keyLabelEnglish(b.key) << " types in Copy";
    for (KeyContext context : allKeyContexts) EXPECT_EQ(typesText(context), context == KeyContext::copy);

    const auto keysIn = [](KeyContext mode) {
        std::vector<int> keys;
        for (const Binding& b : bindingsIn(KeyContext::everywhere, mode)) keys.push_back(b.key);
        return keys;
    };
    std::vector<int> all;
    for (const Binding& b : bindingsOf(KeyContext::everywhere)) all.push_back(b.key);
    for (KeyContext mode : modeContexts) {
        if (mode != KeyContext::copy) {
            EXPECT_EQ(keysIn(mode), all) << nameOf(mode);
        }
    }
    const std::vector<int> inCopy = keysIn(KeyContext::copy);
    std::vector<int> dropped;
    for (int key : all)
        if (std::ranges::find(inCopy, key) == inCopy.end()) dropped.push_back(key);
    EXPECT_EQ(dropped, (std::vector<int>{kit::key::keypadPlus, kit::key::keypadMinus, kit::key::m}));
}

// The speed keys, read through the mode: in Copy, Keypad + types instead; elsewhere it steps.
TEST(KeymapTables, AKeyOfEverywhereIsReadThroughTheMode) {
    headless::reset();
    FrameInput in;
    headless::pressKey(kit::key::keypadPlus);
    kit::processMessages();
    in.beginFrame();
    EXPECT_TRUE(commandPressedIn(in, KeyContext::everywhere, KeyContext::tape, KeyCommand::speedUp));
    EXPECT_FALSE(commandPressedIn(in, KeyContext::everywhere, KeyContext::copy, KeyCommand::speedUp));
    headless::pressKey(kit::key::up);
    kit::processMessages();
    in.beginFrame();
    EXPECT_TRUE(commandPressedIn(in, KeyContext::everywhere, KeyContext::copy, KeyCommand::toneUp));
    headless::reset();
}

TEST(KeymapTables, EveryKeyWithAJobIsRefusedWithItsOwnReasonAndNoOtherKeyIs) {
    std::set<int> bound;
    for (KeyContext context : allKeyContexts)
        for (const Binding& b : bindingsOf(context))
            if (b.key >= 0) bound.insert(b.key);
    std::set<std::string> reasons;
    for (int key : bound) {
        const std::optional<KeyJob> job = jobOf(key);
        ASSERT_TRUE(job) << keyLabel(key) << " can be chosen as the straight key";
        const std::string reason(job->reason);
        EXPECT_TRUE(reasons.insert(reason).second)
            << reason << ": shared, so it says nothing of " << keyLabel(key);
        EXPECT_NE(text::tr(reason.c_str()), reason) << "no Japanese for " << reason;
        EXPECT_NE(std::string(text::tr(reason.c_str())).find("使われています"), std::string::npos) << reason;
    }
    for (const KeyJob& job : keyJobs()) EXPECT_TRUE(bound.contains(job.code)) << job.reason;
    EXPECT_EQ(keyJobs().size(), bound.size());
    EXPECT_EQ(keysWithJobs().size(), bound.size());
    for (int free : {kit::key::z, kit::key::lctrl, kit::key::rshift, kit::key::tab, inputKey::boardClick,
                     inputKey::anyButStraightKey})
        EXPECT_EQ(refusalOf(free), nullptr) << free;
}

TEST(KeymapTables, EveryTextShownHasItsJapanese) {
    std::vector<std::string> texts;
    for (KeyContext context : allKeyContexts) {
        texts.push_back(contextName(context));
        for (const Binding& b : bindingsOf(context)) texts.push_back(b.what);
    }
    for (const std::string& english : texts) EXPECT_NE(text::tr(english.c_str()), english);
    // The keys with a word of their own in Japanese.
    for (int key : {kit::key::space, kit::key::keypadPlus, kit::key::keypadEnter, inputKey::boardClick,
                    inputKey::anyButStraightKey})
        EXPECT_NE(keyLabel(key), keyLabelEnglish(key)) << keyLabelEnglish(key);
    EXPECT_EQ(keyLabel(kit::key::f1), "F1");
    EXPECT_EQ(keyLabel(kit::key::lctrl), "Left Ctrl") << "a key no table names goes by the kit's name";
    EXPECT_EQ(keyChoice({kit::key::f3, kit::key::escape}), "F3 または Esc");
}

// ---- the documents ------------------------------------------------------------------

struct Row {
    std::vector<int> keys;
    std::string what;
};

// The context's bindings, keys that do the same on one row, as the help page has them.
std::vector<Row> rowsOf(KeyContext context) {
    std::vector<Row> rows;
    for (const Binding& b : bindingsOf(context)) {
        if (rows.empty() || rows.back().what != b.what) rows.push_back({{}, b.what});
        rows.back().keys.push_back(b.key);
    }
    return rows;
}

std::string markdownOf(KeyContext context) {
    std::string text = "| Key | What it does |\n|---|---|\n";
    for (const Row& row : rowsOf(context)) {
        std::string keys;
        for (int key : row.keys) {
            if (!keys.empty()) keys += " / ";
            const std::string label(keyLabelEnglish(key));
            keys += key >= 0 ? "**" + label + "**" : label;
        }
        text += "| " + keys + " | " + row.what + " |\n";
    }
    return text;
}

std::string roff(std::string_view text) {
    static const std::pair<std::string_view, std::string_view> escapes[] = {
        {"←", "\\(<-"}, {"→", "\\(->"}, {"↑", "\\(ua"}, {"↓", "\\(da"}, {"-", "\\-"}, {"\\", "\\e"}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool escaped = false;
        for (const auto& [plain, written] : escapes)
            if (text.substr(i, plain.size()) == plain) {
                out += written;
                i += plain.size();
                escaped = true;
                break;
            }
        if (!escaped) out += text[i++];
    }
    return out;
}

std::string manOf(KeyContext context) {
    std::string text = ".SS " + roff(contextName(context)) + "\n";
    for (const Row& row : rowsOf(context)) {
        std::string keys;
        for (int key : row.keys) {
            if (!keys.empty()) keys += " / ";
            const std::string label = roff(keyLabelEnglish(key));
            keys += key >= 0 ? "\\fB" + label + "\\fR" : label;
        }
        text += ".TP\n" + keys + "\n" + roff(row.what) + "\n";
    }
    return text;
}

std::string readSource(const char* path) {
    std::ifstream in(std::string(VELKARO_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text between the lines `begin` and `end` (both whole lines), or nothing when the pair
// is missing.
std::optional<std::string> between(const std::string& text, const std::string& begin,
                                   const std::string& end) {
    const std::size_t from = text.find(begin + "\n");
    if (from == std::string::npos) return std::nullopt;
    const std::size_t start = from + begin.size() + 1;
    const std::size_t to = text.find(end + "\n", start);
    if (to == std::string::npos) return std::nullopt;
    return text.substr(start, to - start);
}

// What a context is called in the documents' markers: "random send" as "random-send".
std::string markerOf(KeyContext context) {
    std::string name = contextName(context);
    std::string marker;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            marker += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!marker.empty() && marker.back() != '-')
            marker += '-';
    }
    while (!marker.empty() && marker.back() == '-') marker.pop_back();
    return marker;
}

TEST(KeymapDocuments, TheReadmesKeyTablesAreTheKeymaps) {
    const std::string readme = readSource("README.md");
    for (KeyContext context : allKeyContexts) {
        const std::string marker = markerOf(context);
        const std::optional<std::string> table =
            between(readme, "<!-- keys: " + marker + " -->", "<!-- end of keys: " + marker + " -->");
        ASSERT_TRUE(table) << "README.md has no table between <!-- keys: " << marker
                           << " --> and <!-- end of keys: " << marker << " -->";
        EXPECT_EQ(*table, markdownOf(context))
            << "README.md's keys of " << nameOf(context) << " should read:\n"
            << markdownOf(context);
    }
}

TEST(KeymapDocuments, TheManualPagesKeysAreTheKeymaps) {
    const std::string page = readSource("packaging/velkaro.6");
    for (KeyContext context : allKeyContexts) {
        const std::string marker = markerOf(context);
        const std::optional<std::string> part =
            between(page, ".\\\" keys: " + marker, ".\\\" end of keys: " + marker);
        ASSERT_TRUE(part) << "velkaro.6 has no part between .\\\" keys: " << marker
                          << " and .\\\" end of keys: " << marker;
        EXPECT_EQ(*part, manOf(context)) << "velkaro.6's keys of " << nameOf(context) << " should read:\n"
                                         << manOf(context);
    }
}

}  // namespace
