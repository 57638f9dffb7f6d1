// SPDX-License-Identifier: MIT
// The board directory's lock: flock on the directory's own descriptor, so no
// lock file is made and none is left behind by a run that is killed; the
// kernel lets go of the lock when the process ends, however it ends. Anyone
// who may read the directory may hold a lock on it, so the wait is bounded:
// an interval timer breaks the blocking flock with EINTR until the time is up.

#include "platform/directory_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>
#include <time.h>

namespace brennik {

namespace {

extern "C" void wakeUp(int) {}

double secondsSince(const timespec& start) {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

}  // namespace

LockState tryLockDirectory(DirectoryLock& lock, const File& directory) {
    lock.directory = File(::openat(directory.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.directory.isOpen()) return LockState::Unsupported;
    int result;
    while ((result = ::flock(lock.directory.fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        lock.held = true;
        return LockState::Held;
    }
    return errno == EWOULDBLOCK ? LockState::Busy : LockState::Unsupported;
}

LockState waitForLock(DirectoryLock& lock, unsigned seconds) {
    struct sigaction wake {}, before {};
    wake.sa_handler = wakeUp;  // without SA_RESTART: the flock returns EINTR
    ::sigemptyset(&wake.sa_mask);
    ::sigaction(SIGALRM, &wake, &before);
    // A repeating tick, so a tick that falls before the flock is entered
    // cannot leave it waiting for ever.
    itimerval tick {};
    tick.it_interval.tv_usec = tick.it_value.tv_usec = 100000;
    ::setitimer(ITIMER_REAL, &tick, nullptr);
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    LockState state = LockState::Busy;
    while (secondsSince(start) < seconds) {
        if (::flock(lock.directory.fd, LOCK_EX) == 0) {
            state = LockState::Held;
            break;
        }
        if (errno != EINTR) {
            state = LockState::Unsupported;
            break;
        }
    }
    itimerval off {};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &before, nullptr);
    lock.held = state == LockState::Held;
    return state;
}

}  // namespace brennik
