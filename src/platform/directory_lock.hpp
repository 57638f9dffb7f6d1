// SPDX-License-Identifier: MIT
#pragma once

#include "platform/file.hpp"

namespace brennik {

// An exclusive advisory lock on the board directory itself, held while the
// object lives. Nodes of one board that run their events at the same time take
// turns; runs in other directories never wait. Where the file system refuses
// the lock, the run goes on without it.
struct DirectoryLock {
    File directory;
    bool held = false;
};

enum class LockState { Held, Busy, Unsupported };

// Takes the lock on a directory if no other process holds it; never waits.
LockState tryLockDirectory(DirectoryLock& lock, const File& directory);

// After Busy: waits for the lock for at most so many seconds. Busy when it
// was not had in that time.
LockState waitForLock(DirectoryLock& lock, unsigned seconds);

}  // namespace brennik
