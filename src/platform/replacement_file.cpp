// Atomic replacement of a bulletin. Callers may open a bulletin at any moment
// while the board is up, and a failed run must not leave half a bulletin behind,
// so the new content is written to a temporary file in the target's directory
// and renamed over the target only when it is complete.

#include "platform/replacement_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace brennik {

namespace {

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

// Follows a chain of symbolic links to the file that really gets replaced. A
// dangling link leads to the name it points at, which is then created.
std::string followLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (length < 0) return path;
        std::string next(target.data(), static_cast<std::size_t>(length));
        path = (next.front() == '/') ? next : directoryOf(path) + next;
    }
    return path;
}

mode_t modeForNewFile() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    if (!temporaryPath.empty()) {
        closeFile(file);
        ::unlink(temporaryPath.c_str());
    }
}

bool openReplacement(ReplacementFile& replacement, std::string_view path) {
    replacement.targetPath = followLinks(std::string(path));
    std::string directory = directoryOf(replacement.targetPath);
    std::string base = replacement.targetPath.substr(directory.size());
    std::string pattern = directory + "." + base + ".XXXXXX";

    // The file being replaced, if there is one: a directory of that name can
    // never be replaced by a file, a bulletin passes on its permissions.
    struct stat old {};
    bool replacing = ::stat(replacement.targetPath.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return false;

    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    replacement.temporaryPath = name.data();
    replacement.file = File(fd);

    if (replacing && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 0777);
        // Only a privileged run can hand the file back to the bulletin's owner;
        // for anyone else this fails and the new file stays theirs.
        [[maybe_unused]] int owned = ::fchown(fd, old.st_uid, old.st_gid);
    } else {
        ::fchmod(fd, modeForNewFile());
    }
    replacement.writer = makeBufferedWriter(replacement.file);
    return true;
}

bool commitReplacement(ReplacementFile& replacement) {
    bool written = flush(replacement.writer);
    bool closed = closeFile(replacement.file);
    if (!written || !closed) return false;
    if (::rename(replacement.temporaryPath.c_str(), replacement.targetPath.c_str()) != 0) return false;
    replacement.temporaryPath.clear();
    return true;
}

}  // namespace brennik
