// Write-then-rename over POSIX calls: each step's own error is the reason given.
#include "core/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// As many links as the kernel itself follows in one path before it calls it a loop.
constexpr int maxLinks = 40;
constexpr int uniqueNameTries = 100;
constexpr const char* fixedSuffix = ".tmp";

std::string failure(const std::string& what, int error) { return what + ": " + std::strerror(error); }

std::string uniqueName(const std::string& target) {
    static unsigned calls = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%llx", static_cast<long>(::getpid()), ++calls,
                  static_cast<unsigned long long>(now));
    return target + suffix;
}

// The temporary file, opened for writing; -1 with errno set when it could not be made.
int openTemporary(const std::string& target, TemporaryName name, std::string& temporary) {
    if (name == TemporaryName::fixed) {
        temporary = target + fixedSuffix;
        // Never through a link of that name: truncating would hit whatever it points at.
        return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < uniqueNameTries; ++tries) {
        temporary = uniqueName(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

// 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

std::optional<std::string> followLinks(const std::string& path, std::string& reason) {
    std::filesystem::path current = path;
    for (int links = 0; links <= maxLinks; ++links) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            const int error = errno;
            if (error == ENOENT) return current.string();  // to be made where the chain ends
            reason = failure("cannot look at " + current.string(), error);
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) return current.string();
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) {
            reason = "cannot read the link " + current.string() + ": " + error.message();
            return std::nullopt;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    reason = failure("cannot follow the link " + path, ELOOP);
    return std::nullopt;
}

std::string replaceFile(const std::string& path, std::string_view contents, TemporaryName name) {
    std::string reason;
    const std::optional<std::string> found = followLinks(path, reason);
    if (!found) return reason;
    const std::string& target = *found;
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    std::string temporary;
    const int fd = openTemporary(target, name, temporary);
    if (fd < 0) {
        const int openError = errno;
        return failure("cannot create " + temporary, openError);
    }
    // A file the user made private (or read-only) stays so. Where the file system keeps no
    // such bits the text is still saved.
    if (replacing) static_cast<void>(::fchmod(fd, old.st_mode & 07777));
    int error = writeAll(fd, contents);
    // On disk before the rename, so a power cut cannot leave an empty file in its place.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        // unlink, not remove: only the file just written is ours.
        ::unlink(temporary.c_str());
        return failure("cannot write " + temporary, error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return failure("cannot rename " + temporary + " onto " + target, error);
    }
    return {};
}

bool clearStaleTemporary(const std::string& path) {
    std::string reason;
    const std::optional<std::string> target = followLinks(path, reason);
    if (!target) return false;
    const std::string temporary = *target + fixedSuffix;
    struct stat status {};
    if (::lstat(temporary.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return ::unlink(temporary.c_str()) == 0;
}
