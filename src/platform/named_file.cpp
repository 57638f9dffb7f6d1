// SPDX-License-Identifier: MIT
// Files named on a tool's command line. The viewer is run by root on names
// in a board that other accounts may write, so it meets them as the run
// meets its own: the resolver decides what may be followed, a file is read
// only when it is a regular one and opened without waiting (a FIFO planted at
// a bulletin's name must not hang it), and a page is replaced as a bulletin
// is. The causes the replacement and the writes keep are told here in the
// viewer's words; where the resolver refused a name, what the kernel finds
// there says which of the viewer's reasons it is.

#include "platform/named_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error_text.hpp"
#include "platform/path_resolver.hpp"

namespace brennik {

namespace {

// A failed call's cause; a write into something that takes nothing, so said.
std::string whyItFailed(int error) { return error == kStalledReader ? "it took nothing" : errorText(error); }
std::string whyTheCallFailed() { return whyItFailed(errno); }

constexpr std::string_view kDirectory = "it is a directory";
constexpr std::string_view kOthersLink = "it is a symbolic link of another account";
constexpr std::string_view kOthersLinkOnTheWay = "a directory on its way is a symbolic link of another account";

// Why the resolver found no file to read at a path: what the kernel finds
// there when it follows every link. A name the kernel finds was refused for
// a link the run does not follow.
std::string whyNotFound(const File& start, const std::string& path) {
    struct stat followed {}, own {};
    bool exists = ::fstatat(start.fd, path.c_str(), &followed, 0) == 0;
    int error = errno;
    bool link = ::fstatat(start.fd, path.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
    if (exists && S_ISDIR(followed.st_mode)) return std::string(kDirectory);
    if (link) return std::string(kOthersLink);
    if (exists) return std::string(kOthersLinkOnTheWay);
    return errorText(error);
}

// Why the resolver found no place for a file to write: the path names a
// directory, or a directory on its way is missing, is none, or lies behind a
// link the run does not follow (a path it refuses always has one).
std::string whyNoPlace(const File& start, const std::string& path) {
    struct stat info {};
    if (::fstatat(start.fd, path.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)) return std::string(kDirectory);
    std::string directory = path.substr(0, path.rfind('/'));
    if (::fstatat(start.fd, directory.c_str(), &info, 0) != 0) return errorText(errno);
    if (!S_ISDIR(info.st_mode)) return errorText(ENOTDIR);
    return std::string(kOthersLinkOnTheWay);
}

// What a file that is not a regular one is; the kinds left are devices.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return std::string(kDirectory);
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is a device, not a regular file";
}

}  // namespace

std::optional<File> openNamedForReading(const File& start, std::string_view path, std::string& whyNot) {
    std::string name(path);
    std::optional<Place> place = resolvePlace(start, name, LastPart::Read);
    if (!place) {
        whyNot = whyNotFound(start, name);
        return std::nullopt;
    }
    if (!place->found) {
        whyNot = errorText(ENOENT);
        return std::nullopt;
    }
    std::optional<File> file = openRegularAt(place->directory, place->name);
    if (file) return file;
    int error = errno;
    // No regular file (told by its kind: a socket cannot even be opened), or
    // refused by the kernel.
    struct stat info {};
    bool other = ::fstatat(place->directory.fd, place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                 !S_ISREG(info.st_mode);
    whyNot = other ? kindOf(info.st_mode) : errorText(error);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const File& file, std::size_t most, std::string& whyNot) {
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> block(65536);
    for (;;) {
        std::optional<std::size_t> got = readAt(file, content.size(), block);
        if (!got) {
            whyNot = whyTheCallFailed();
            return std::nullopt;
        }
        content.insert(content.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
        if (*got < block.size() || content.size() > most) break;
    }
    content.resize(std::min(content.size(), most + 1));
    return content;
}

std::optional<std::vector<std::uint8_t>> readStandardInput(std::size_t most, std::string& whyNot) {
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> block(65536);
    while (content.size() <= most) {
        ssize_t got = ::read(0, block.data(), std::min(block.size(), most + 1 - content.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            whyNot = whyTheCallFailed();
            return std::nullopt;
        }
        if (got == 0) break;
        content.insert(content.end(), block.begin(), block.begin() + got);
    }
    return content;
}

bool openNamedReplacement(ReplacementFile& replacement, const File& start, std::string_view path,
                          std::string& whyNot) {
    std::string name(path);
    std::optional<Place> place = resolvePlace(start, name, LastPart::Replace);
    if (!place) {
        whyNot = whyNoPlace(start, name);
        return false;
    }
    if (openReplacement(replacement, *place)) return true;
    int error = replacement.error;
    struct stat info {};
    bool found = ::fstatat(place->directory.fd, place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (error == ENXIO && found && S_ISFIFO(info.st_mode)) whyNot = "it is a FIFO without a reader";
    else if (found && S_ISDIR(info.st_mode)) whyNot = std::string(kDirectory);
    // A file without write bits, which root may not replace either.
    else if (found && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0) whyNot = "it is read-only";
    else whyNot = errorText(error);
    return false;
}

bool commitNamedReplacement(ReplacementFile& replacement, std::string& whyNot) {
    if (commitReplacement(replacement)) return true;
    whyNot = whyItFailed(replacement.error);
    return false;
}

bool writeAllTelling(int fd, std::span<const std::uint8_t> bytes, std::string& whyNot) {
    if (writeAll(fd, bytes)) return true;
    whyNot = whyTheCallFailed();
    return false;
}

}  // namespace brennik
