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

// What went wrong, with the system's own words for `error`.
Error failure(const std::string& what, int error) { return {what + ": " + std::strerror(error), error}; }

std::string uniqueName(const std::string& target) {
    static unsigned calls = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%llx", static_cast<long>(::getpid()), ++calls,
                  static_cast<unsigned long long>(now));
    return target + suffix;
}

struct Temporary {
    int fd;
    std::string path;
};

// The temporary file beside `target`, opened for writing.
ErrorOr<Temporary> openTemporary(const std::string& target, TemporaryName name) {
    Temporary temporary{-1, {}};
    if (name == TemporaryName::fixed) {
        temporary.path = target + fixedSuffix;
        // Never through a link of that name: truncating would hit whatever it points at.
        temporary.fd =
            ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    } else {
        for (int tries = 0; temporary.fd < 0 && tries < uniqueNameTries; ++tries) {
            temporary.path = uniqueName(target);
            temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (temporary.fd < 0 && errno != EEXIST) break;
        }
    }
    if (temporary.fd < 0) {
        const int error = errno;
        return failure("cannot create " + temporary.path, error);
    }
    return temporary;
}

// All of `bytes`, on the disk, and the file closed; the temporary file taken away again
// when that fails (unlink, not remove: only the file just written is ours).
ErrorOr<void> writeAndClose(const Temporary& temporary, std::string_view bytes) {
    int error = 0;
    while (!bytes.empty() && error == 0) {
        const ssize_t written = ::write(temporary.fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) error = errno;
        if (written == 0) error = EIO;
        if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // On disk before the rename, so a power cut cannot leave an empty file in its place.
    if (error == 0 && ::fsync(temporary.fd) != 0) error = errno;
    if (::close(temporary.fd) != 0 && error == 0) error = errno;
    if (error == 0) return {};
    ::unlink(temporary.path.c_str());
    return failure("cannot write " + temporary.path, error);
}

}  // namespace

ErrorOr<std::string> followLinks(const std::string& path) {
    std::filesystem::path current = path;
    for (int links = 0; links <= maxLinks; ++links) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            const int error = errno;
            if (error == ENOENT) return current.string();  // to be made where the chain ends
            return failure("cannot look at " + current.string(), error);
        }
        if (!S_ISLNK(status.st_mode)) return current.string();
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error)
            return Error{"cannot read the link " + current.string() + ": " + error.message(), error.value()};
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return failure("cannot follow the link " + path, ELOOP);
}

ErrorOr<void> replaceFile(const std::string& path, std::string_view contents, TemporaryName name) {
    const std::string target = TRY(followLinks(path));
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A device, a pipe or a socket (/dev/null given as the CSV, say) is not a file to put
    // text in place of: renaming over it would take it away for everyone.
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode))
        return Error{target + " is not a regular file (a device, a pipe or a socket); it was left as it is", EINVAL};
    const bool replacing = exists && S_ISREG(old.st_mode);

    const Temporary temporary = TRY(openTemporary(target, name));
    // A file the user made private (or read-only) stays so. Where the file system keeps no
    // such bits the text is still saved.
    if (replacing) static_cast<void>(::fchmod(temporary.fd, old.st_mode & 07777));
    TRY(writeAndClose(temporary, contents));
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.path.c_str());
        return failure("cannot rename " + temporary.path + " onto " + target, error);
    }
    return {};
}

bool clearStaleTemporary(const std::string& path) {
    const ErrorOr<std::string> target = followLinks(path);
    if (target.isError()) return false;
    const std::string temporary = target.value() + fixedSuffix;
    struct stat status {};
    if (::lstat(temporary.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return ::unlink(temporary.c_str()) == 0;
}
