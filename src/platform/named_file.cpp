// SPDX-License-Identifier: MIT
// Files named on a tool's command line. The viewer is run by root on names
// in a board that other accounts may write, so it meets them as the run
// meets its own: the resolver decides what may be followed, a file is read
// only when it is a regular one and opened without waiting (a FIFO planted at
// a bulletin's name must not hang it), and a page is replaced as a bulletin
// is. The resolver and the replacement say only yes or no; the reason a
// message needs is found here afterwards, from what the kernel says of the
// name and from the error of the call that failed.

#include "platform/named_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/path_resolver.hpp"

namespace brennik {

namespace {

std::string errorText(int error) { return std::strerror(error); }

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

// Why the resolver found no place for a file to write: the path itself is a
// directory, or its directory is missing, is none, or lies behind a link the
// run does not follow.
std::string whyNoPlace(const File& start, const std::string& path) {
    struct stat info {};
    if (::fstatat(start.fd, path.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)) return std::string(kDirectory);
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::fstatat(start.fd, directory.c_str(), &info, 0) != 0) return errorText(errno);
    if (!S_ISDIR(info.st_mode)) return errorText(ENOTDIR);
    return std::string(kOthersLinkOnTheWay);
}

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return std::string(kDirectory);
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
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
    errno = 0;
    std::optional<File> file = openRegularAt(place->directory, place->name);
    if (file) return file;
    int error = errno;
    struct stat info {};
    bool seen = ::fstatat(place->directory.fd, place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) whyNot = kindOf(info.st_mode);
    else whyNot = errorText(error != 0 ? error : EIO);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const File& file, std::size_t most, std::string& whyNot) {
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> block(65536);
    while (content.size() <= most) {
        std::optional<std::size_t> got = readAt(file, content.size(), block);
        if (!got) {
            whyNot = lastErrorText();
            return std::nullopt;
        }
        content.insert(content.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
        if (*got < block.size()) break;
    }
    if (content.size() > most + 1) content.resize(most + 1);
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
    errno = 0;
    if (openReplacement(replacement, *place)) return true;
    int error = errno;
    struct stat info {};
    bool seen = ::fstatat(place->directory.fd, place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen && S_ISFIFO(info.st_mode) && error == ENXIO) whyNot = "it is a FIFO without a reader";
    else if (error != 0 || !seen) whyNot = errorText(error != 0 ? error : errno);
    else if (S_ISREG(info.st_mode)) whyNot = "it is read-only";  // no write bits, which holds for root too
    else whyNot = kindOf(info.st_mode);
    return false;
}

bool commitNamedReplacement(ReplacementFile& replacement, std::string& whyNot) {
    errno = 0;
    if (commitReplacement(replacement)) return true;
    whyNot = errno != 0 ? lastErrorText() : "it could not be written";
    return false;
}

std::string lastErrorText() { return errorText(errno); }

}  // namespace brennik
