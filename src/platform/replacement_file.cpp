// Atomic, durable replacement of a bulletin. Callers may open a bulletin at
// any moment while the board is up, and a failed or killed run must leave
// neither half a bulletin nor a stray temporary file, so the content is
// written to an unnamed file beside the target, synced, linked under a short
// name and renamed over the target at once. The board directory may be
// writable by others, so links are followed only where their owner is trusted,
// and special files are written into rather than replaced.

#include "platform/replacement_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/process_guard.hpp"

namespace brennik {

namespace {

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

const char* directoryName(const std::string& directory) { return directory.empty() ? "." : directory.c_str(); }

bool trustedLink(const struct stat& link) { return link.st_uid == 0 || link.st_uid == ::geteuid(); }

// Follows the chain of symbolic links that the running user or root made, to
// the name that really gets replaced. A dangling link leads to the name it
// points at, which is then created; a link of anyone else is the name itself.
std::string followTrustedLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || !trustedLink(info)) return path;
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (length <= 0) return path;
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

bool isSpecial(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

// A device or FIFO takes the bulletin as it is written: /dev/null switches a
// rendering off. The open must not wait for a reader that never comes.
bool openInPlace(ReplacementFile& replacement) {
    int fd = ::open(replacement.targetPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    File file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !isSpecial(info.st_mode)) return false;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    replacement.file = std::move(file);
    replacement.inPlace = true;
    return true;
}

// A short random name in the target's directory, no longer than the target's
// own name, so the temporary path never outgrows the bulletin's.
std::string temporaryName(const ReplacementFile& replacement) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::size_t length = replacement.targetPath.size() - replacement.directory.size();
    length = std::min<std::size_t>(std::max<std::size_t>(length, 1), 12);
    unsigned char random[12] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) ^ static_cast<std::uint64_t>(::time(nullptr));
        for (unsigned char& byte : random) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(state >> 56);
        }
    }
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += kLetters[random[i] % (sizeof kLetters - 1)];
    // Hidden, and unlike any bulletin name of the same length.
    if (length >= 3) name.replace(0, 2, ".~");
    return replacement.directory + name;
}

// An unnamed file is given its name through its entry in /proc.
std::string procPathOf(const File& file) { return "/proc/self/fd/" + std::to_string(file.fd); }

bool openUnnamed(ReplacementFile& replacement) {
    File file(::open(directoryName(replacement.directory), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    // Without /proc there is no way to name it later.
    if (!file.isOpen() || ::access(procPathOf(file).c_str(), F_OK) != 0) return false;
    replacement.file = std::move(file);
    replacement.unnamed = true;
    return true;
}

// Makes something under a fresh temporary name (make gives false with errno
// EEXIST when the name is taken, and another is tried) and records the name
// for the clean-up, with no signal in between.
template <typename Make>
bool takeTemporaryName(ReplacementFile& replacement, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        EndingSignalsHeld held;
        std::string name = temporaryName(replacement);
        if (make(name)) {
            replacement.temporaryPath = name;
            setTemporaryName(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool openNamed(ReplacementFile& replacement) {
    return takeTemporaryName(replacement, [&](const std::string& name) {
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        replacement.file = File(fd);
        return true;
    });
}

// Gives the unnamed file a temporary name, for the rename.
bool nameUnnamed(ReplacementFile& replacement) {
    std::string self = procPathOf(replacement.file);
    return takeTemporaryName(replacement, [&](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

void dropTemporaryName(ReplacementFile& replacement) {
    if (replacement.temporaryPath.empty()) return;
    ::unlink(replacement.temporaryPath.c_str());
    clearTemporaryName();
    replacement.temporaryPath.clear();
}

bool syncData(const File& file) { return ::fdatasync(file.fd) == 0 || errno == EINVAL; }

bool syncDirectory(const std::string& directory) {
    File dir(::open(directoryName(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isOpen()) return false;
    return ::fsync(dir.fd) == 0 || errno == EINVAL;
}

bool openReplacementOf(ReplacementFile& replacement, std::string_view path, bool mayBeUnnamed) {
    replacement.targetPath = followTrustedLinks(std::string(path));
    replacement.directory = directoryOf(replacement.targetPath);

    struct stat old {};
    bool exists = ::lstat(replacement.targetPath.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return false;
    if (exists && isSpecial(old.st_mode)) {
        if (!openInPlace(replacement)) return false;
        replacement.writer = makeBufferedWriter(replacement.file);
        return true;
    }
    bool replacingFile = exists && S_ISREG(old.st_mode);
    // A DOS read-only bulletin stays as it is, for root too.
    if (replacingFile && ((old.st_mode & 0222) == 0 ||
                          ::faccessat(AT_FDCWD, replacement.targetPath.c_str(), W_OK, AT_EACCESS) != 0))
        return false;

    if (!(mayBeUnnamed && openUnnamed(replacement)) && !openNamed(replacement)) return false;
    if (replacingFile) {
        ::fchmod(replacement.file.fd, old.st_mode & 0777);
        // Only a privileged run can hand the file back to the bulletin's owner;
        // for anyone else this fails and the new file stays theirs.
        [[maybe_unused]] int owned = ::fchown(replacement.file.fd, old.st_uid, old.st_gid);
    } else {
        ::fchmod(replacement.file.fd, modeForNewFile());
    }
    replacement.writer = makeBufferedWriter(replacement.file);
    return true;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    closeFile(file);
    dropTemporaryName(*this);
}

bool openReplacement(ReplacementFile& replacement, std::string_view path) {
    return openReplacementOf(replacement, path, true);
}

bool openNamedReplacement(ReplacementFile& replacement, std::string_view path) {
    return openReplacementOf(replacement, path, false);
}

bool commitReplacement(ReplacementFile& replacement) {
    if (!replacement.file.isOpen()) return false;
    bool written = flush(replacement.writer);
    if (replacement.inPlace) return closeFile(replacement.file) && written;
    if (!written || !syncData(replacement.file)) return false;
    if (replacement.unnamed && !nameUnnamed(replacement)) return false;
    if (!closeFile(replacement.file)) return false;
    if (::rename(replacement.temporaryPath.c_str(), replacement.targetPath.c_str()) != 0) return false;
    clearTemporaryName();
    replacement.temporaryPath.clear();
    return syncDirectory(replacement.directory);
}

}  // namespace brennik
