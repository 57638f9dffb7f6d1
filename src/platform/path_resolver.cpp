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

// The entry that a name means in a directory: the exact name when one of
// the preferred owners has it (the running user, root, the directory's
// owner: no one else can shadow their entries), else the best of its case
// variants. Nothing when none exists.
std::optional<Entry> findEntry(const File& directory, const std::string& name) {
    struct stat dir {};
    if (::fstat(directory.fd, &dir) != 0) return std::nullopt;
    auto preferred = [&](const struct stat& info) {
        return info.st_uid == 0 || info.st_uid == ::geteuid() || info.st_uid == dir.st_uid;
    };
    Entry exact{name};
    bool exactExists = ::fstatat(directory.fd, name.c_str(), &exact.info, AT_SYMLINK_NOFOLLOW) == 0;
    // It would come first among the variants anyway: no need to list them.
    if (exactExists && preferred(exact.info)) return exact;

    File listing(::openat(directory.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* entries = listing.isOpen() ? ::fdopendir(listing.fd) : nullptr;
    if (entries == nullptr) return exactExists ? std::optional<Entry>(exact) : std::nullopt;
    listing.fd = -1;  // the stream owns it now
    std::optional<Entry> best;
    auto rank = [&](const Entry& e) { return std::tuple(!preferred(e.info), e.name != name); };
    while (const dirent* found = ::readdir(entries)) {
        std::string_view candidate = found->d_name;
        if (!equalIgnoringCase(candidate, name)) continue;
        Entry entry{std::string(candidate)};
        if (::fstatat(directory.fd, entry.name.c_str(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!best || rank(entry) < rank(*best) || (rank(entry) == rank(*best) && entry.name < best->name))
            best = std::move(entry);
    }
    ::closedir(entries);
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

bool samePlace(const Place& a, const Place& b) {
    const Identity directory = identityOf(a.directory.fd);
    return a.name == b.name && directory.second != 0 && directory == identityOf(b.directory.fd);
}

}  // namespace brennik
