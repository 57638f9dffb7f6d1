// SPDX-License-Identifier: MIT
// What a replaced bulletin keeps of the file it replaces: its owner, group,
// access ACL and mode, where the old file's owner is one the run trusts. Only
// what differs is set, so that a run without the right to change owners
// still replaces its own bulletins night after night.

#include "platform/kept_permissions.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace brennik {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The old file's ACL is read through its entry in /proc.
std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether the running user may give a file of theirs that group.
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

}  // namespace

bool readOldAcl(ReplacementFile& replacement) {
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

bool keepsPermissionsOf(const ReplacementFile& replacement) {
    struct stat directory {};
    uid_t owner = replacement.old.st_uid;
    return owner == 0 || owner == ::geteuid() ||
           (::fstat(replacement.directory.fd, &directory) == 0 && owner == directory.st_uid);
}

}  // namespace brennik
