// Finding resource/, sound/ and config/: the working folder before the program's own,
// pictures and samples under one base, and an error line naming what is missing where.
#include "app/DataFolder.h"
#include "tests/unit/CaseName.h"

#include <errno.h>  // program_invocation_name
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A temporary folder tree made from entries relative to its root: "w/sound/sin.wav" is a
// file (with its folders), "w/sound/" just a folder, "w/sound -> e/sound" a symbolic link.
class Tree {
public:
    explicit Tree(const std::vector<std::string>& entries) {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of
        // pattern; the name it makes is unique, so each test case gets its own empty root even
        // when cases run one after another.
        std::string pattern = (fs::temp_directory_path() / "velkaro-datafolder-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        for (const std::string& entry : entries) add(entry);
    }
    // The error_code form of remove_all keeps the destructor from throwing; links inside the tree
    // are removed as links, so nothing outside root_ is touched.
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A copy would own the same root_, and both destructors would remove it.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // "" stands for a folder that is not known.
    fs::path at(const std::string& name) const { return name.empty() ? fs::path() : root_ / name; }

    // Replaces each {name} with the full path of that folder of the tree.
    std::string expand(const std::string& text) const {
        // Example: with root R, "\"{w}\" (the working folder" becomes "\"R/w\" (the working
        // folder"; a '{' with no later '}' is copied as it is.
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The '}' is searched from i on every character, but it is used only when text[i]
            // opens a brace.
            const std::size_t close = text.find('}', i);
            if (text[i] == '{' && close != std::string::npos) {
                out += at(text.substr(i + 1, close - i - 1)).string();
                // The loop's ++i then steps past the '}'.
                i = close;
            } else {
                out += text[i];
            }
        }
        return out;
    }

private:
    // Entries are applied in list order, so a link may name a target that a later entry fills; its
    // parent folders are made first either way.
    void add(const std::string& entry) {
        const std::size_t arrow = entry.find(" -> ");
        if (arrow != std::string::npos) {
            const fs::path link = root_ / entry.substr(0, arrow);
            fs::create_directories(link.parent_path());
            // The target is made absolute under root_, so "w -> e" points at R/e wherever the link
            // sits.
            fs::create_symlink(root_ / entry.substr(arrow + 4), link);
        } else if (entry.ends_with('/')) {
            fs::create_directories(root_ / entry);
        } else {
            fs::create_directories((root_ / entry).parent_path());
            // The file holds one byte so that it exists as a regular file; "w/resource" without a
            // slash becomes such a file, which the cases use for a resource that is not a folder.
            std::ofstream(root_ / entry) << "x";
        }
    }

    fs::path root_;
};

// Two pictures and two samples under dir; the cases that want a half-filled folder list only some
// of these paths instead.
std::vector<std::string> complete(const std::string& dir) {
    return {dir + "/resource/background.png", dir + "/resource/board.png", dir + "/sound/sin.wav",
            dir + "/sound/square.wav"};
}

// a is taken by value and returned, so complete("w") + complete("e") builds one list without
// changing either operand.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each field holding a folder name is relative to the tree's root and goes through Tree::at, so ""
// means that folder is not known to findDataFolder.
struct LookupCase {
    const char* name;
    std::vector<std::string> entries;
    const char* workingDir;  // in the tree; "" for unknown
    const char* exeDir;
    // nullptr makes the test expect no folder and check the error line instead.
    const char* base;                   // the folder found, or nullptr when none is
    // Each mention need only appear somewhere in the error line, after expand has put in full
    // paths.
    std::vector<std::string> mentions;  // {name} is that folder's full path
    const char* installDir = "";        // the installation's data folder; "" for none
    bool installed = false;             // the folder found is the installation's
};

// Google Test prints a failing parameter through this, so a failure shows the case's name rather
// than its raw bytes.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

const std::vector<LookupCase> lookupCases = {
    {"working folder wins over the program's folder", complete("w") + complete("e"), "w", "e", "w", {}},
    {"working folder only", complete("w") + std::vector<std::string>{"e/"}, "w", "e", "w", {}},
    {"program's folder only", std::vector<std::string>{"w/"} + complete("e"), "w", "e", "e", {}},
    {"half-filled working folder is passed over",
     std::vector<std::string>{"w/resource/background.png"} + complete("e"),
     "w",
     "e",
     "e",
     {}},
    {"a missing file among many still counts",
     std::vector<std::string>{"w/resource/board.png", "w/sound/square.wav"} + complete("e"),
     "w",
     "e",
     "w",
     {}},
    {"launcher's data folder with links into the installation",
     complete("lib") +
         std::vector<std::string>{"w/config/", "w/resource -> lib/resource", "w/sound -> lib/sound"},
     "w",
     "lib",
     "w",
     {}},
    {"working folder is the program's folder", complete("w"), "w", "w", "w", {}},
    {"spaces and non-ASCII in the path",
     std::vector<std::string>{"my folder é/"} + complete("Prog ü/bin dir"),
     "my folder é",
     "Prog ü/bin dir",
     "Prog ü/bin dir",
     {}},
    {"a file named resource is passed over",
     std::vector<std::string>{"w/resource", "w/sound/sin.wav"} + complete("e"),
     "w",
     "e",
     "e",
     {}},
    {"program's folder unknown", complete("w"), "w", "", "w", {}},
    {"working folder unknown", complete("e"), "", "e", "e", {}},
    {"installed: the installation's data folder when neither other has the files",
     std::vector<std::string>{"w/", "usr/bin/"} + complete("usr/share/velkaro"),
     "w",
     "usr/bin",
     "usr/share/velkaro",
     {},
     "usr/share/velkaro",
     true},
    {"the working folder still wins over the installation",
     complete("w") + complete("usr/share/velkaro"),
     "w",
     "usr/bin",
     "w",
     {},
     "usr/share/velkaro"},
    {"the installation named in the error line",
     {"w/", "usr/bin/", "usr/share/velkaro/resource/icon.png"},
     "w",
     "usr/bin",
     nullptr,
     {"\"{usr/share/velkaro}\" (the installation's data folder: no sound/)"},
     "usr/share/velkaro"},

    {"neither folder has anything",
     {"w/", "e/"},
     "w",
     "e",
     nullptr,
     {"cannot find resource/ (pictures) and sound/ (tone samples)",
      "\"{w}\" (the working folder: no resource/, no sound/)",
      "\"{e}\" (the program's folder: no resource/, no sound/)"}},
    {"pictures in one, samples in the other",
     {"w/resource/background.png", "e/sound/sin.wav"},
     "w",
     "e",
     nullptr,
     {"resource/ (pictures) and sound/ (tone samples) are not in one folder",
      "\"{w}\" (the working folder: no sound/)", "\"{e}\" (the program's folder: no resource/)"}},
    {"pictures nowhere, samples in one",
     {"w/sound/sin.wav", "e/"},
     "w",
     "e",
     nullptr,
     {"cannot find resource/ (pictures):", "\"{w}\" (the working folder: no resource/)",
      "\"{e}\" (the program's folder: no resource/, no sound/)"}},
    {"empty working folder that is the program's folder",
     {"w/"},
     "w",
     "w",
     nullptr,
     {"\"{w}\" (the working folder and the program's folder: no resource/, no sound/)"}},
    {"the same folder reached through a link",
     {"e/", "w -> e"},
     "w",
     "e",
     nullptr,
     {"\"{w}\" (the working folder and the program's folder: no resource/, no sound/)"}},
    {"spaces and non-ASCII in the error line",
     {"my folder é/", "Prog ü/"},
     "my folder é",
     "Prog ü",
     nullptr,
     {"\"{my folder é}\" (the working folder:", "\"{Prog ü}\" (the program's folder:"}},
    {"a file named resource",
     {"w/resource", "w/sound/sin.wav", "e/"},
     "w",
     "e",
     nullptr,
     {"\"{w}\" (the working folder: resource is not a folder)"}},
    {"folders without pictures or samples in them",
     {"w/resource/notes.txt", "w/resource/old.png/", "w/sound/sin.wav.txt", "e/"},
     "w",
     "e",
     nullptr,
     {"\"{w}\" (the working folder: no pictures in resource/, no tone samples in sound/)"}},
    {"program's folder unknown, nothing found",
     {"w/"},
     "w",
     "",
     nullptr,
     {"\"{w}\" (the working folder: no resource/, no sound/)", "the program's own folder is unknown"}},
    {"no folder known at all",
     {},
     "",
     "",
     nullptr,
     {"neither the working folder nor the program's folder is known"}},
};

class DataFolderLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(DataFolderLookup, FindsTheBaseOrSaysWhatIsMissingWhere) {
    const LookupCase& c = GetParam();
    // The tree lives until the end of the test, so every path handed to findDataFolder still
    // exists while it is checked.
    const Tree tree(c.entries);
    std::string error;
    const std::optional<DataFolder> found =
        findDataFolder(tree.at(c.workingDir), tree.at(c.exeDir), error, tree.at(c.installDir));
    // On success only the base and the installed flag are compared; mentions are not checked in
    // this branch.
    if (c.base) {
        ASSERT_TRUE(found) << error;
        EXPECT_EQ(found->base, tree.at(c.base));
        EXPECT_EQ(found->installed, c.installed);
        return;
    }
    // The message after << is built only when the assertion fails, that is only when a folder was
    // found, so found holds a value whenever found->base is read.
    ASSERT_FALSE(found) << "found " << found->base;
    EXPECT_TRUE(error.starts_with("velkaro: ")) << error;
    // The error must fit one line, so a '\n' anywhere in it fails the case.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "not one line: " << error;
    for (const std::string& mention : c.mentions)
        EXPECT_NE(error.find(tree.expand(mention)), std::string::npos) << error;
    // A folder that is both the working folder and the program's is named once, not twice.
    for (const char* dir : {c.workingDir, c.exeDir}) {
        // An unknown folder has no path to quote, so there is nothing to count for it.
        if (*dir == '\0') continue;
        const std::string quoted = "\"" + tree.at(dir).string() + "\"";
        const std::size_t first = error.find(quoted);
        if (first != std::string::npos) {
            // Searching again from first + 1 finds a second naming of the same quoted path; in the
            // case where the working folder is the program's folder, the line must name it just
            // once.
            EXPECT_EQ(error.find(quoted, first + 1), std::string::npos) << error;
        }
    }
}

// Each entry of lookupCases runs as its own test under the Layouts prefix.
INSTANTIATE_TEST_SUITE_P(Layouts, DataFolderLookup, testing::ValuesIn(lookupCases), CaseName());

TEST(ExecutableDir, IsTheRunningProgramsFolderWhereverItIsStartedFrom) {
    const fs::path previous = fs::current_path();
    const Tree elsewhere({});
    // Moving into an empty temporary folder means an answer drawn from the working folder would
    // not hold the program file and would fail the check below.
    fs::current_path(elsewhere.at("."));
    const fs::path dir = executableDir();
    // The old working folder is restored before the checks and before elsewhere is removed, so
    // later tests do not run inside a deleted folder.
    fs::current_path(previous);
    EXPECT_TRUE(dir.is_absolute()) << dir;
    // program_invocation_name is glibc's copy of argv[0]; only its file name is kept, and that
    // file must be in the folder returned.
    EXPECT_TRUE(fs::is_regular_file(dir / fs::path(program_invocation_name).filename())) << dir;
}

}  // namespace
