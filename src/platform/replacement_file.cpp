// SPDX-License-Identifier: MIT
// Atomic, durable replacement of a bulletin. Callers may open a bulletin at
// any moment while the board is up, and a failed or killed run must leave
// neither half a bulletin nor a stray temporary file, so the content is
// written to an unnamed file beside the target, synced, linked under a short
// name and renamed over the target at once, all relative to the directory's
// descriptor that the resolver found. Special files are written into rather
// than replaced, and a replaced bulletin keeps who may read it.

#include "platform/replacement_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>

#include "platform/process_guard.hpp"

namespace brennik {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kTemporaryLead = ".~";
constexpr std::string_view kTemporaryLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kLongestTemporaryName = 12;
// A temporary bulletin left this long is one that a killed run left behind.
constexpr std::time_t kLeftoverAge = 10 * 60;

// The old file's ACL is read through its entry in /proc.
std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool isTemporaryName(std::string_view name) {
    if (name.size() <= kTemporaryLead.size() || name.size() > kLongestTemporaryName) return false;
    if (name.substr(0, kTemporaryLead.size()) != kTemporaryLead) return false;
    return name.find_first_not_of(kTemporaryLetters, kTemporaryLead.size()) == std::string_view::npos;
}

// Temporary bulletins that a run killed between a bulletin's link and its
// rename left: only the program's own names, the running user's regular
// files, untouched for a while (so that no run in progress loses its own).
void removeLeftovers(const ReplacementFile& replacement) {
    // A stream of its own, read from the start: the listing stays open for the sync.
    File listing = duplicate(replacement.listing);
    if (!listing.isOpen() || ::lseek(listing.fd, 0, SEEK_SET) != 0) return;
    DIR* entries = ::fdopendir(listing.fd);
    if (entries == nullptr) return;
    listing.fd = -1;
    const File& directory = replacement.directory;
    std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(directory.fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_mtime < now - kLeftoverAge)
            ::unlinkat(directory.fd, entry->d_name, 0);
    }
    ::closedir(entries);
}

// A device or FIFO takes the bulletin as it is written: /dev/null switches a
// rendering off. Neither the open nor a write may wait for a reader that never
// comes, so the descriptor stays non-blocking.
bool openInPlace(ReplacementFile& replacement) {
    File file(::openat(replacement.directory.fd, replacement.targetName.c_str(),
                       O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file.isOpen() || ::fstat(file.fd, &info) != 0 || !isSpecialFile(info.st_mode)) return false;
    replacement.file = std::move(file);
    replacement.inPlace = true;
    return true;
}

// Where getrandom fails (an old kernel): letters from the process and the
// time, which still differ between the nodes of a board.
std::uint64_t fallbackState = static_cast<std::uint64_t>(::getpid()) ^ static_cast<std::uint64_t>(::time(nullptr));

// A short random name in the target's directory, no longer than the target's
// own name, so the temporary name never outgrows the bulletin's.
std::string temporaryName(const ReplacementFile& replacement) {
    std::size_t length = std::clamp<std::size_t>(replacement.targetName.size(), kTemporaryLead.size() + 1,
                                                 kLongestTemporaryName);
    unsigned char random[kLongestTemporaryName] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        for (unsigned char& byte : random) {
            fallbackState = fallbackState * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(fallbackState >> 56);
        }
    }
    std::string name(kTemporaryLead);
    for (std::size_t i = name.size(); i < length; ++i) name += kTemporaryLetters[random[i] % kTemporaryLetters.size()];
    return name;
}

// The mode a new file is made with: what any program's new file gets there,
// through the umask or the directory's default ACL. A replacement that keeps
// the old file's permissions starts private and gets them before it is named,
// and so does a file that is to stay private.
mode_t creationMode(const ReplacementFile& replacement) {
    return replacement.keeping || replacement.ownerOnly ? 0600 : 0666;
}

bool openUnnamed(ReplacementFile& replacement) {
    std::optional<File> file = createUnnamedAt(replacement.directory, O_WRONLY, creationMode(replacement));
    if (!file) return false;
    replacement.file = std::move(*file);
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
            replacement.temporaryName = name;
            setTemporaryName(replacement.directory.fd, name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool openNamed(ReplacementFile& replacement) {
    return takeTemporaryName(replacement, [&](const std::string& name) {
        replacement.file = File(::openat(replacement.directory.fd, name.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creationMode(replacement)));
        return replacement.file.isOpen();
    });
}

// Gives the unnamed file a temporary name, for the rename.
bool nameUnnamed(ReplacementFile& replacement) {
    return takeTemporaryName(replacement, [&](const std::string& name) {
        return linkUnnamedAt(replacement.file, replacement.directory, name);
    });
}

void dropTemporaryName(ReplacementFile& replacement) {
    if (replacement.temporaryName.empty()) return;
    ::unlinkat(replacement.directory.fd, replacement.temporaryName.c_str(), 0);
    clearTemporaryName();
    replacement.temporaryName.clear();
}

// The old file's access ACL, read when the replacement begins, through its
// entry in /proc: the run may write the bulletin's directory without being
// allowed to open its files for reading. False when it cannot be read; empty
// when it has none or the file system has no ACLs.
bool readAcl(ReplacementFile& replacement) {
    File old(::openat(replacement.directory.fd, replacement.targetName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!old.isOpen()) return false;
    std::string path = procPathOf(old.fd);
    ssize_t size = ::getxattr(path.c_str(), kAccessAcl, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP;
    replacement.oldAcl.resize(static_cast<std::size_t>(size));
    size = ::getxattr(path.c_str(), kAccessAcl, replacement.oldAcl.data(), replacement.oldAcl.size());
    if (size < 0) return false;
    replacement.oldAcl.resize(static_cast<std::size_t>(size));
    return true;
}

bool inGroup(gid_t group) {
    if (group == ::getegid()) return true;
    int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    count = groups.empty() ? 0 : ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The access ACL of the new file as it was made (the directory's default ACL
// may have given it one): false when it cannot be read; empty when it has
// none or the file system has no ACLs.
bool aclOf(int fd, std::vector<char>& acl) {
    acl.clear();
    ssize_t size = ::fgetxattr(fd, kAccessAcl, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP;
    acl.resize(static_cast<std::size_t>(size));
    size = ::fgetxattr(fd, kAccessAcl, acl.data(), acl.size());
    if (size < 0) return false;
    acl.resize(static_cast<std::size_t>(size));
    return true;
}

// The old file's owner (where the running user may set it: root any, anyone
// else a group of their own), access ACL and mode, on the new file. Only what
// differs is set: a run without the right to change owners (a service with
// no capabilities, a system-call filter without chown) still replaces its own
// bulletins night after night.
bool keepPermissions(const ReplacementFile& replacement) {
    const struct stat& old = replacement.old;
    int fd = replacement.file.fd;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    uid_t owner = static_cast<uid_t>(-1);
    gid_t group = static_cast<gid_t>(-1);
    if (old.st_uid != now.st_uid && ::geteuid() == 0) owner = old.st_uid;
    if (old.st_gid != now.st_gid && (::geteuid() == 0 || inGroup(old.st_gid))) group = old.st_gid;
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && ::fchown(fd, owner, group) != 0)
        return false;
    std::vector<char> acl;
    if (!aclOf(fd, acl)) return false;
    if (acl != replacement.oldAcl) {
        if (!replacement.oldAcl.empty()) {
            if (::fsetxattr(fd, kAccessAcl, replacement.oldAcl.data(), replacement.oldAcl.size(), 0) != 0)
                return false;
        } else if (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA) {
            // What the directory's default ACL gave the new file, the old one did not have.
            return false;
        }
    }
    // A chown may have cleared set-ID bits and an ACL sets the group class:
    // the mode is looked at last, as it stands then.
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_mode & 07777) == (old.st_mode & 0777)) return true;
    return ::fchmod(fd, old.st_mode & 0777) == 0;
}

bool syncData(const File& file) { return ::fdatasync(file.fd) == 0 || errno == EINVAL; }

}  // namespace

ReplacementFile::~ReplacementFile() {
    closeFile(file);
    dropTemporaryName(*this);
}

namespace {

// An owner whose bulletin may keep its permissions: root, the running user or
// the directory's owner. Anyone else may have planted the name in a directory
// others may write (a sticky one), to own the bulletin that follows.
bool trustedOwner(const ReplacementFile& replacement) {
    struct stat directory {};
    uid_t owner = replacement.old.st_uid;
    return owner == 0 || owner == ::geteuid() ||
           (::fstat(replacement.directory.fd, &directory) == 0 && owner == directory.st_uid);
}

bool start(ReplacementFile& replacement, const Place& place) {
    replacement.directory = duplicate(place.directory);
    replacement.targetName = place.name;
    if (!replacement.directory.isOpen()) return false;

    struct stat old {};
    bool exists = ::fstatat(replacement.directory.fd, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && isSpecialFile(old.st_mode)) {
        if (!openInPlace(replacement)) return false;
        replacement.writer = makeBufferedWriter(replacement.file);
        replacement.writer.total.emplace();
        return true;
    }
    replacement.replacing = exists && S_ISREG(old.st_mode);
    if (replacement.replacing) {
        // A DOS read-only bulletin stays as it is, for root too.
        if ((old.st_mode & 0222) == 0) {
            errno = EACCES;
            return false;
        }
        if (::faccessat(replacement.directory.fd, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        replacement.old = old;
        replacement.keeping = trustedOwner(replacement);
        if (replacement.keeping && !readAcl(replacement)) return false;
    }
    // Opened now, while files may still be opened: it is listed for what a
    // killed run left, and synced once the new file has its name.
    replacement.listing = File(::openat(replacement.directory.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    removeLeftovers(replacement);
    if (!openUnnamed(replacement) && !openNamed(replacement)) return false;
    replacement.writer = makeBufferedWriter(replacement.file);
    return true;
}

}  // namespace

bool openReplacement(ReplacementFile& replacement, const Place& place) {
    if (start(replacement, place)) return true;
    replacement.error = errno;
    return false;
}

namespace {

bool commit(ReplacementFile& replacement) {
    bool written = flush(replacement.writer);
    if (!written) errno = replacement.writer.error;
    if (replacement.inPlace) {
        if (!written) return false;
        return closeFile(replacement.file);
    }
    if (!written || (replacement.keeping && !keepPermissions(replacement)) || !syncData(replacement.file))
        return false;
    if (replacement.unnamed && !nameUnnamed(replacement)) return false;
    if (!closeFile(replacement.file)) return false;
    if (::renameat(replacement.directory.fd, replacement.temporaryName.c_str(), replacement.directory.fd,
                   replacement.targetName.c_str()) != 0)
        return false;
    clearTemporaryName();
    replacement.temporaryName.clear();
    return true;
}

}  // namespace

bool commitReplacement(ReplacementFile& replacement) {
    if (commit(replacement)) return true;
    replacement.error = errno;
    // Given up at once: what it holds of a full disk is free for the next.
    closeFile(replacement.file);
    dropTemporaryName(replacement);
    return false;
}

void abandonReplacement(ReplacementFile& replacement) {
    closeFile(replacement.file);
    dropTemporaryName(replacement);
    closeFile(replacement.listing);
}

void syncDirectories(std::span<const ReplacementFile* const> committed) {
    std::vector<std::pair<dev_t, ino_t>> synced;
    for (const ReplacementFile* replacement : committed) {
        if (replacement->inPlace) continue;
        struct stat directory {};
        if (::fstat(replacement->directory.fd, &directory) == 0) {
            std::pair<dev_t, ino_t> id{directory.st_dev, directory.st_ino};
            if (std::find(synced.begin(), synced.end(), id) != synced.end()) continue;
            synced.push_back(id);
        }
        // Published: a failing sync cannot take the renames back, so it is
        // not a failure of the bulletins.
        if (replacement->listing.isOpen()) ::fsync(replacement->listing.fd);
    }
}

}  // namespace brennik
