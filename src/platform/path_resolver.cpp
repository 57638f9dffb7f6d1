// SPDX-License-Identifier: MIT
// The one resolver of names for every file the run opens or makes. A board
// directory is often shared with the BBS's account and other nodes, so a
// name there is outside input: a link someone planted could lead a root run
// to read a secret or write a file anywhere. Names are therefore resolved a
// part at a time from directory descriptors, each link checked for its owner
// before it is followed, and boards moved from DOS (user.dat, Bullets/) are
// still found, with the entries of the board's own owners before anyone
// else's.

#include "platform/path_resolver.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ascii_case.hpp"
#include "platform/error_text.hpp"

namespace brennik {

namespace {

constexpr int kMostLinks = 40;
// Longer than any target the kernel stores (PATH_MAX).
constexpr std::size_t kLongestLinkTarget = 65536;

File openDirectoryAt(int directory, const char* name) {
    return File(::openat(directory, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

File openRoot() { return File(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

void pushParts(std::deque<std::string>& parts, std::string_view path) {
    std::vector<std::string> split;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) split.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    parts.insert(parts.begin(), split.begin(), split.end());
}

// A link is followed only when it is the running user's or root's: no one
// else may make a name of the board lead elsewhere.
bool mayFollow(const struct stat& link) { return link.st_uid == 0 || link.st_uid == ::geteuid(); }

struct Entry {
    std::string name;
    struct stat info {};
};

// ---- Listings shared by the lookups of a directory ---------------------------

// A run looks up a dozen names, most of them in the board directory, and
// every one not found as it is written lists the directory: a board shared
// with a BBS may hold hundreds of entries. A listing is kept for the next
// lookup there while the directory is the same one, by its file handle
// (which tells a directory from a new one that took its inode), and its
// entries have not changed since, by its times as they were looked at before
// the listing was read. Each lookup still looks at the entries it takes as
// they are then.
struct Listing {
    std::vector<unsigned char> directory;  // mount, handle type and handle: empty for one never shared
    timespec modified {}, changed {};
    std::vector<std::string> names;
};

constexpr std::size_t kListingsKept = 4;
std::vector<Listing> listings;  // the oldest first

// The directory as its file system names it for good, or nothing where it
// cannot say.
std::vector<unsigned char> handleOf(const File& directory) {
    alignas(file_handle) unsigned char space[sizeof(file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<file_handle*>(space);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(directory.fd, "", handle, &mount, AT_EMPTY_PATH) != 0) return {};
    std::vector<unsigned char> identity(sizeof mount + sizeof handle->handle_type + handle->handle_bytes);
    std::memcpy(identity.data(), &mount, sizeof mount);
    std::memcpy(identity.data() + sizeof mount, &handle->handle_type, sizeof handle->handle_type);
    std::memcpy(identity.data() + sizeof mount + sizeof handle->handle_type, handle->f_handle, handle->handle_bytes);
    return identity;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The names in a directory, given its times just looked at: the listing kept
// where nothing has changed, else read afresh. Nothing where it cannot be read.
const std::vector<std::string>* namesIn(const File& directory, const struct stat& looked) {
    std::vector<unsigned char> identity = handleOf(directory);
    for (const Listing& kept : listings)
        if (!identity.empty() && kept.directory == identity && sameTime(kept.modified, looked.st_mtim) &&
            sameTime(kept.changed, looked.st_ctim))
            return &kept.names;
    File listing(::openat(directory.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* entries = listing.isOpen() ? ::fdopendir(listing.fd) : nullptr;
    if (entries == nullptr) return nullptr;
    listing.fd = -1;  // the stream owns it now
    Listing read{std::move(identity), looked.st_mtim, looked.st_ctim, {}};
    while (const dirent* found = ::readdir(entries)) read.names.emplace_back(found->d_name);
    ::closedir(entries);
    // Kept in the place of one of the same directory, or of the oldest.
    auto same = std::find_if(listings.begin(), listings.end(), [&](const Listing& kept) {
        return !read.directory.empty() && kept.directory == read.directory;
    });
    if (same != listings.end()) {
        listings.erase(same);
    } else if (listings.size() >= kListingsKept) {
        listings.erase(listings.begin());
    }
    listings.push_back(std::move(read));
    return &listings.back().names;
}

// The entry that a name means in a directory: the exact name when one of
// the preferred owners has it (the running user, root, the directory's
// owner: no one else can shadow their entries), else the best of its case
// variants. Nothing when none exists (errno ENOENT), or when the directory
// may be neither searched nor listed (its cause in errno).
std::optional<Entry> findEntry(const File& directory, const std::string& name) {
    struct stat dir {};
    if (::fstat(directory.fd, &dir) != 0) return std::nullopt;
    auto preferred = [&](const struct stat& info) {
        return info.st_uid == 0 || info.st_uid == ::geteuid() || info.st_uid == dir.st_uid;
    };
    Entry exact{name};
    bool exactExists = ::fstatat(directory.fd, name.c_str(), &exact.info, AT_SYMLINK_NOFOLLOW) == 0;
    const int exactError = errno;
    // It would come first among the variants anyway: no need to list them.
    if (exactExists && preferred(exact.info)) return exact;

    const std::vector<std::string>* names = namesIn(directory, dir);
    if (names == nullptr) {
        if (exactExists) return exact;
        // A directory the running user may not search: the name's own
        // cause, not its absence.
        errno = exactError;
        return std::nullopt;
    }
    std::optional<Entry> best;
    auto rank = [&](const Entry& e) { return std::tuple(!preferred(e.info), e.name != name); };
    for (const std::string& candidate : *names) {
        if (!equalIgnoringCase(candidate, name)) continue;
        Entry entry{candidate};
        if (::fstatat(directory.fd, entry.name.c_str(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!best || rank(entry) < rank(*best) || (rank(entry) == rank(*best) && entry.name < best->name))
            best = std::move(entry);
    }
    if (!best) errno = ENOENT;
    return best;
}

// The link's target, read whole however long it is: /proc and some network
// file systems give a link's size as 0, so the size it claims is no guide.
std::optional<std::string> linkTarget(const File& directory, const Entry& link) {
    std::vector<char> target;
    for (std::size_t size = 256;; size *= 2) {
        target.resize(size);
        ssize_t length = ::readlinkat(directory.fd, link.name.c_str(), target.data(), target.size());
        // An empty target names nothing (Linux stores none).
        if (length <= 0) return std::nullopt;
        if (static_cast<std::size_t>(length) < size) return std::string(target.data(), static_cast<std::size_t>(length));
        if (size >= kLongestLinkTarget) return std::nullopt;
    }
}

// A directory's file system and inode: none (zeros, no inode is 0) when it
// cannot be looked at.
using Identity = std::pair<dev_t, ino_t>;
Identity identityOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? Identity{info.st_dev, info.st_ino} : Identity{};
}

// Nothing, with the cause in errno for the caller's message.
std::nullopt_t failed(int error) {
    errno = error;
    return std::nullopt;
}

}  // namespace

File openStartDirectory() { return File(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

std::optional<Place> resolvePlace(const File& start, std::string_view path, LastPart last) {
    File directory = path.substr(0, 1) == "/" ? openRoot() : duplicate(start);
    std::deque<std::string> parts;
    pushParts(parts, path);
    int links = 0;
    while (directory.isOpen() && !parts.empty()) {
        std::string part = std::move(parts.front());
        parts.pop_front();
        bool isLast = parts.empty();
        if (part == "." || part == "..") {
            if (isLast) return failed(EISDIR);  // a directory, never a file's name
            if (part == "..") directory = openDirectoryAt(directory.fd, "..");
            continue;
        }
        std::optional<Entry> entry = findEntry(directory, part);
        if (!entry) {
            if (errno != ENOENT) return std::nullopt;
            if (!isLast) return failed(ENOENT);
            return Place{std::move(directory), std::move(part), false};
        }
        if (S_ISLNK(entry->info.st_mode)) {
            if (isLast && last == LastPart::CreateFresh) return Place{std::move(directory), std::move(entry->name), true};
            if (!mayFollow(entry->info)) {
                if (isLast && last == LastPart::Replace) return Place{std::move(directory), std::move(entry->name), true};
                return failed(kLinkOfAnotherAccount);
            }
            if (++links > kMostLinks) return failed(ELOOP);
            std::optional<std::string> target = linkTarget(directory, *entry);
            if (!target) return std::nullopt;
            if (target->front() == '/') directory = openRoot();
            pushParts(parts, *target);
            if (parts.empty()) return failed(EISDIR);  // a link to "/"
            continue;
        }
        if (isLast) return Place{std::move(directory), std::move(entry->name), true};
        if (!S_ISDIR(entry->info.st_mode)) return failed(ENOTDIR);
        directory = openDirectoryAt(directory.fd, entry->name.c_str());
    }
    // A directory that could not be opened: its errno stands.
    return std::nullopt;
}

bool liesWithin(const Place& place, const File& directory) {
    const Identity wanted = identityOf(directory.fd);
    File at = duplicate(place.directory);
    // Up one ".." at a time: the root is its own "..", and what cannot be
    // looked at has no identity, so the climb ends there or at the directory.
    for (Identity here = identityOf(at.fd); here != wanted;) {
        File parent = openDirectoryAt(at.fd, "..");
        Identity above = identityOf(parent.fd);
        if (above == here) return false;
        at = std::move(parent);
        here = above;
    }
    return wanted.second != 0;
}

}  // namespace brennik
