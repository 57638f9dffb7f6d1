#pragma once

#include "platform/file.hpp"

namespace brennik {

// An exclusive advisory lock on the current directory itself, held while the
// object lives. Nodes of one board that run their events at the same time take
// turns; runs in other directories never wait. Where the file system refuses
// the lock, the run goes on without it.
struct DirectoryLock {
    File directory;
};

// Waits until no other run holds the lock.
DirectoryLock lockCurrentDirectory();

}  // namespace brennik
