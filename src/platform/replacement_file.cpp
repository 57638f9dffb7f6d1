// SPDX-License-Identifier: MIT
// Atomic, durable replacement of a bulletin. Callers may open a bulletin at
// any moment while the board is up, and a failed or killed run must leave
// neither half a bulletin nor a stray temporary file, so the content is
// written to an unnamed file beside the target, synced, linked under a short
// name and renamed over the target at once, all relative to the directory's
// descriptor that the resolver found. Special files are written into rather
// than replaced, and a replaced bulletin keeps who may read it (see
// kept_permissions.cpp).

#include "platform/replacement_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>

#include "platform/kept_permissions.hpp"
#include "platform/process_guard.hpp"

namespace brennik {

namespace {

constexpr std::string_view kTemporaryLead = ".~";
constexpr std::string_view kTemporaryLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kLongestTemporaryName = 12;
// A temporary bulletin left this long is one that a killed run left behind.
constexpr std::time_t kLeftoverAge = 10 * 60;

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

bool syncData(const File& file) { return ::fdatasync(file.fd) == 0 || errno == EINVAL; }

void dropTemporaryName(ReplacementFile& replacement) {
    if (replacement.temporaryName.empty()) return;
    ::unlinkat(replacement.directory.fd, replacement.temporaryName.c_str(), 0);
    clearTemporaryName();
    replacement.temporaryName.clear();
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    closeFile(file);
    dropTemporaryName(*this);
}

namespace {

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
        replacement.keeping = keepsPermissionsOf(replacement);
        if (replacement.keeping && !readOldAcl(replacement)) return false;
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
