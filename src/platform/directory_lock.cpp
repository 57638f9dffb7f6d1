// The board directory's lock: flock on the directory's own descriptor, so no
// lock file is made and none is left behind by a run that is killed; the
// kernel lets go of the lock when the process ends, however it ends.

#include "platform/directory_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace brennik {

DirectoryLock lockCurrentDirectory() {
    DirectoryLock lock;
    lock.directory = File(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.directory.isOpen()) return lock;
    while (::flock(lock.directory.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return lock;
}

}  // namespace brennik
