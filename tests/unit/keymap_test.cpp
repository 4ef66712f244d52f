// The keymap's tables: no key does two things at once, every key they name is refused by
// F2 with a reason of its own, and every text they show has its Japanese.
#include "input/Keymap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Text.h"
#include "input/KeyBindings.h"

namespace {

constexpr KeyContext modeContexts[] = {KeyContext::oscillator, KeyContext::note, KeyContext::tape,
                                       KeyContext::randomSend};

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
    for (int free : {kit::key::z, kit::key::lctrl, kit::key::enter, kit::key::tab, inputKey::boardClick,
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
    for (int key : {kit::key::space, kit::key::keypadPlus, inputKey::boardClick, inputKey::anyButStraightKey})
        EXPECT_NE(keyLabel(key), keyLabelEnglish(key)) << keyLabelEnglish(key);
    EXPECT_EQ(keyLabel(kit::key::f1), "F1");
    EXPECT_EQ(keyLabel(kit::key::lctrl), "Left Ctrl") << "a key no table names goes by the kit's name";
    EXPECT_EQ(keyChoice({kit::key::f3, kit::key::escape}), "F3 または Esc");
}

}  // namespace
