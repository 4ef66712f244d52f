// Replacing a user's file whole (core/FileReplace): through chains of symbolic links to the
// file they stand for, keeping its permission bits, and under faults (a folder in the way,
// a full disk, a read-only folder, a loop of links) the old file whole and the reason given
// in the system's words. Also the clearing of a temporary file a killed save left behind.
#include "core/FileReplace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/Child.h"

namespace fs = std::filesystem;

namespace {

const std::string oldText = "old settings\n";
const std::string newText = "new settings, longer than the old ones\n";

// Why a replacement failed; empty when it was done.
std::string reasonOf(const ErrorOr<void>& replaced) {
    return replaced.isError() ? replaced.error().message : "";
}

// A fresh folder, removed with all in it afterwards.
class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velkaro-replace-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& e : fs::recursive_directory_iterator(dir, ignored))
            if (e.is_directory(ignored) && !e.is_symlink(ignored))
                fs::permissions(e.path(), fs::perms::owner_all, ignored);
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }

    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every name under the folder, links and folders included, relative to it.
    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            all.insert(e.path().lexically_relative(dir).string());
        return all;
    }
    static unsigned modeOf(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }

    fs::path dir;
};

// ---- links ----------------------------------------------------------------------------

struct LinkCase {
    const char* name;
    // Links made before the replace, (link, what it points at as written in it), in order.
    std::vector<std::pair<const char*, const char*>> links;
    const char* path;    // what is replaced
    const char* target;  // the file that must end up holding the new text
    bool targetExists;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class Links : public FileReplace, public ::testing::WithParamInterface<LinkCase> {};

// The text lands in the file the links stand for; every link stays a link pointing where it
// did, and no temporary file is left anywhere.
TEST_P(Links, WriteThroughToTheTargetAndStayLinks) {
    const LinkCase& c = GetParam();
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "dotfiles" / "velkaro");
    if (c.targetExists) write(dir / c.target, oldText);
    std::set<std::string> before;
    for (const auto& [link, to] : c.links) {
        const std::string pointsAt = std::string(to).starts_with("/") ? (dir.string() + to) : to;
        fs::create_symlink(pointsAt, dir / link);
    }
    before = names();

    ASSERT_EQ(reasonOf(replaceFile((dir / c.path).string(), newText)), "");

    EXPECT_EQ(read(dir / c.target), newText);
    EXPECT_EQ(read(dir / c.path), newText);
    for (const auto& [link, to] : c.links) {
        ASSERT_TRUE(fs::is_symlink(dir / link)) << link << " is no longer a link";
        const std::string pointsAt = std::string(to).starts_with("/") ? (dir.string() + to) : to;
        EXPECT_EQ(fs::read_symlink(dir / link).string(), pointsAt);
    }
    std::set<std::string> expected = before;
    expected.insert(c.target);  // made when it was missing, nothing else
    EXPECT_EQ(names(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, Links,
    ::testing::Values(LinkCase{"PlainFile", {}, "config/config.dat", "config/config.dat", true},
                      LinkCase{"MissingPlainFile", {}, "config/config.dat", "config/config.dat", false},
                      // A relative link is read from the link's own folder, not the working one.
                      LinkCase{"RelativeLink",
                               {{"config/config.dat", "../dotfiles/velkaro/config.dat"}},
                               "config/config.dat",
                               "dotfiles/velkaro/config.dat",
                               true},
                      LinkCase{"AbsoluteLink",
                               {{"config/config.dat", "/dotfiles/velkaro/config.dat"}},
                               "config/config.dat",
                               "dotfiles/velkaro/config.dat",
                               true},
                      // config.dat -> (absolute) dotfiles/current -> (relative) velkaro/config.dat
                      LinkCase{"ChainOfLinks",
                               {{"dotfiles/current", "velkaro/config.dat"},
                                {"config/config.dat", "/dotfiles/current"}},
                               "config/config.dat",
                               "dotfiles/velkaro/config.dat",
                               true},
                      // A link to a file not made yet: the file is made where the link points.
                      LinkCase{"DanglingLink",
                               {{"config/config.dat", "../dotfiles/velkaro/config.dat"}},
                               "config/config.dat",
                               "dotfiles/velkaro/config.dat",
                               false},
                      // A link to a folder on the way: the file in it is the target.
                      LinkCase{"LinkedFolder",
                               {{"config/velkaro", "../dotfiles/velkaro"}},
                               "config/velkaro/config.dat",
                               "dotfiles/velkaro/config.dat",
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileReplace, ALoopOfLinksIsRefusedWithItsReason) {
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    const std::string reason = reasonOf(replaceFile((dir / "a").string(), newText));
    EXPECT_NE(reason.find(std::strerror(ELOOP)), std::string::npos) << reason;
    EXPECT_EQ(names(), (std::set<std::string>{"a", "b"}));
}

// ---- permission bits --------------------------------------------------------------------

TEST_F(FileReplace, TheOldFilesPermissionBitsAreKept) {
    for (unsigned mode : {0600u, 0640u, 0644u, 0444u, 0660u}) {
        SCOPED_TRACE(mode);
        fs::create_directories(dir / "dotfiles");
        const fs::path target = dir / "dotfiles" / "preferences.ini";
        write(target, oldText);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        fs::create_symlink("dotfiles/preferences.ini", dir / "preferences.ini");
        ASSERT_EQ(reasonOf(replaceFile((dir / "preferences.ini").string(), newText)), "");
        EXPECT_EQ(read(target), newText);
        EXPECT_EQ(modeOf(target), mode);
        fs::remove_all(dir / "dotfiles");
        fs::remove(dir / "preferences.ini");
    }
}

// ---- faults: the old file whole, the reason in the system's words ------------------------

TEST_F(FileReplace, AFolderInTheWayOfTheTemporaryFileIsReportedAndLeftAlone) {
    write(dir / "config.dat", oldText);
    fs::create_directories(dir / "config.dat.tmp" / "inside");
    write(dir / "config.dat.tmp" / "inside" / "keep.txt", "keep");
    const std::string reason = reasonOf(replaceFile((dir / "config.dat").string(), newText));
    EXPECT_EQ(reason, "cannot create " + (dir / "config.dat.tmp").string() + ": " + std::strerror(EISDIR));
    EXPECT_EQ(read(dir / "config.dat"), oldText);
    EXPECT_EQ(read(dir / "config.dat.tmp" / "inside" / "keep.txt"), "keep");
}

TEST_F(FileReplace, AFolderInPlaceOfTheFileIsReportedAndNoTemporaryFileStays) {
    fs::create_directories(dir / "config.dat" / "inside");
    const std::string reason = reasonOf(replaceFile((dir / "config.dat").string(), newText));
    EXPECT_NE(reason.find("cannot rename"), std::string::npos) << reason;
    EXPECT_NE(reason.find(std::strerror(EISDIR)), std::string::npos) << reason;
    EXPECT_EQ(names(), (std::set<std::string>{"config.dat", "config.dat/inside"}));
}

// A link named like the temporary file must not lead the write into the file it points at.
// Renaming over a device or a pipe would take it away (as root, /dev/null itself).
TEST_F(FileReplace, APipeInPlaceOfTheFileIsRefusedAndStaysAPipe) {
    const fs::path pipe = dir / "history.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (TemporaryName name : {TemporaryName::fixed, TemporaryName::unique}) {
        const std::string reason = reasonOf(replaceFile(pipe.string(), newText, name));
        EXPECT_EQ(reason, pipe.string() + " is not a regular file (a device, a pipe or a socket); it was left as it is");
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_EQ(names(), std::set<std::string>{"history.csv"});
    }
}

TEST_F(FileReplace, ALinkInTheWayOfTheTemporaryFileIsNotWrittenThrough) {
    write(dir / "config.dat", oldText);
    write(dir / "elsewhere.txt", "someone else's");
    fs::create_symlink("elsewhere.txt", dir / "config.dat.tmp");
    const std::string reason = reasonOf(replaceFile((dir / "config.dat").string(), newText));
    EXPECT_NE(reason, "");
    EXPECT_EQ(read(dir / "elsewhere.txt"), "someone else's");
    EXPECT_EQ(read(dir / "config.dat"), oldText);
}

// The file size limit stands in for a full disk. In a child, since the limit is per process.
TEST_F(FileReplace, AFullDiskIsReportedAndTheOldFileStaysWhole) {
    fs::create_directories(dir / "dotfiles");
    write(dir / "dotfiles" / "config.dat", oldText);
    fs::create_symlink("dotfiles/config.dat", dir / "config.dat");
    for (rlim_t limit : {rlim_t{0}, rlim_t{5}, rlim_t{newText.size() - 1}}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        const std::string path = (dir / "config.dat").string();
        const int status = inChild([limit, path] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
            const std::string reason = reasonOf(replaceFile(path, newText));
            const std::string expected = std::string("dotfiles/config.dat.tmp: ") + std::strerror(EFBIG);
            return reason.find(expected) != std::string::npos ? 0 : 1;
        });
        EXPECT_TRUE(exitedWith(status, 0)) << "no failure, or not the system's reason: status " << status;
        EXPECT_EQ(read(dir / "dotfiles" / "config.dat"), oldText);
        EXPECT_EQ(names(), (std::set<std::string>{"config.dat", "dotfiles", "dotfiles/config.dat"}));
    }
}

// Root ignores permission bits: the write happens in a child that gave them up.
TEST_F(FileReplace, AReadOnlyFolderIsReportedAndTheOldFileStaysWhole) {
    fs::create_directories(dir / "config");
    write(dir / "config" / "config.dat", oldText);
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(dir / "config", fs::perms(0555));
    const std::string path = (dir / "config" / "config.dat").string();
    const int status = inChild([path] {
        if (!giveUpRoot()) return 77;
        const std::string reason = reasonOf(replaceFile(path, newText));
        return reason == "cannot create " + path + ".tmp: " + std::strerror(EACCES) ? 0 : 1;
    });
    fs::permissions(dir / "config", fs::perms(0755));
    if (exitedWith(status, 77)) GTEST_SKIP() << "cannot give up root here";
    EXPECT_TRUE(exitedWith(status, 0)) << "no failure, or not the system's reason: status " << status;
    EXPECT_EQ(read(dir / "config" / "config.dat"), oldText);
}

// ---- unique temporary names ----------------------------------------------------------------

// For files the user keeps beside their own: a file of the fixed temporary name (the user's,
// as far as we know) is neither used nor touched, and each write leaves nothing behind.
TEST_F(FileReplace, UniqueTemporaryNamesNeverTouchAFileThatIsThere) {
    write(dir / "export.csv.tmp", "the user's own");
    fs::create_directory(dir / "export.csv.tmp-folder");
    for (const std::string& text : {oldText, newText}) {
        ASSERT_EQ(reasonOf(replaceFile((dir / "export.csv").string(), text, TemporaryName::unique)), "");
        EXPECT_EQ(read(dir / "export.csv"), text);
    }
    EXPECT_EQ(read(dir / "export.csv.tmp"), "the user's own");
    EXPECT_EQ(names(), (std::set<std::string>{"export.csv", "export.csv.tmp", "export.csv.tmp-folder"}));
}

// ---- a temporary file left by a killed save ----------------------------------------------

TEST_F(FileReplace, AStaleTemporaryFileIsClearedOnlyWhenItIsARegularFile) {
    fs::create_directories(dir / "config");
    write(dir / "config" / "config.dat", oldText);
    write(dir / "config" / "config.dat.tmp", "half writ");
    EXPECT_TRUE(clearStaleTemporary((dir / "config" / "config.dat").string()));
    EXPECT_FALSE(fs::exists(dir / "config" / "config.dat.tmp"));
    EXPECT_EQ(read(dir / "config" / "config.dat"), oldText);
    // Also when the file itself is missing.
    write(dir / "config" / "preferences.ini.tmp", "half writ");
    EXPECT_TRUE(clearStaleTemporary((dir / "config" / "preferences.ini").string()));
    EXPECT_FALSE(fs::exists(dir / "config" / "preferences.ini.tmp"));

    // Not ours: a folder, a link (and what it points at), a name that only starts the same.
    fs::create_directories(dir / "config" / "config.dat.tmp" / "inside");
    EXPECT_FALSE(clearStaleTemporary((dir / "config" / "config.dat").string()));
    EXPECT_TRUE(fs::exists(dir / "config" / "config.dat.tmp" / "inside"));
    write(dir / "kept.txt", "kept");
    fs::create_symlink("../kept.txt", dir / "config" / "preferences.ini.tmp");
    write(dir / "config" / "preferences.ini.tmp2", "mine");
    EXPECT_FALSE(clearStaleTemporary((dir / "config" / "preferences.ini").string()));
    EXPECT_TRUE(fs::is_symlink(dir / "config" / "preferences.ini.tmp"));
    EXPECT_EQ(read(dir / "kept.txt"), "kept");
    EXPECT_EQ(read(dir / "config" / "preferences.ini.tmp2"), "mine");
}

// Through a link the temporary file was made beside the target: that is where it is cleared,
// and a file of that name beside the link is somebody else's.
TEST_F(FileReplace, AStaleTemporaryFileIsClearedBesideTheLinksTarget) {
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "dotfiles");
    write(dir / "dotfiles" / "config.dat", oldText);
    write(dir / "dotfiles" / "config.dat.tmp", "half writ");
    write(dir / "config" / "config.dat.tmp", "beside the link");
    fs::create_symlink("../dotfiles/config.dat", dir / "config" / "config.dat");
    EXPECT_TRUE(clearStaleTemporary((dir / "config" / "config.dat").string()));
    EXPECT_FALSE(fs::exists(dir / "dotfiles" / "config.dat.tmp"));
    EXPECT_EQ(read(dir / "config" / "config.dat.tmp"), "beside the link");
    EXPECT_EQ(read(dir / "dotfiles" / "config.dat"), oldText);
}

}  // namespace
