// Case-insensitive path lookup. Boards moved from DOS keep names such as
// user.dat or Bullet01.asc; the program names its files in upper case, as the
// SysOp sees them, and must still find those.

#include "platform/file_lookup.hpp"

#include "platform/ascii_case.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

namespace brennik {

namespace {

bool exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow a final symbolic link, so a dangling link still counts as existing and
    // its name is kept.
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> findIgnoringCase(const std::string& directory, std::string_view name) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view candidate = entry->d_name;
        if (equalIgnoringCase(candidate, name) && (!best || candidate < *best))
            best = std::string(candidate);
    }
    ::closedir(dir);
    return best;
}

std::string join(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    if (directory.back() == '/') return directory + std::string(name);
    return directory + "/" + std::string(name);
}

}  // namespace

std::string resolvePath(std::string_view path) {
    std::string asWritten(path);
    // Returning here on an empty path also keeps path.front() below valid.
    if (path.empty() || exists(asWritten)) return asWritten;

    std::vector<std::string_view> components;
    // The <= lets a trailing slash yield an empty last component: "a/" gives "a" and "", which
    // puts the slash back.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }

    std::string resolved = path.front() == '/' ? "/" : "";
    bool matching = true;
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::string_view part = components[i];
        if (part.empty()) {
            // Keep doubled and trailing slashes as written.
            if (i > 0) resolved += "/";
            continue;
        }
        std::string exact = join(resolved, part);
        // After a miss nothing further is looked up, since the directory built so far does not
        // exist. With only DATA present, "data/new/x.asc" becomes "DATA/new/x.asc".
        if (!matching || part == "." || part == ".." || exists(exact)) {
            resolved = exact;
            continue;
        }
        if (auto found = findIgnoringCase(resolved, part)) {
            resolved = join(resolved, *found);
        } else {
            resolved = exact;
            matching = false;
        }
    }
    return resolved;
}

}  // namespace brennik
