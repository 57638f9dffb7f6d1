// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>

#include <string_view>

namespace brennik {

// Gives descriptors 0, 1 and 2 a file each, /dev/null where one is closed, so
// that no file the run opens can take a standard stream's number. Call it
// before anything else is opened.
void openMissingStandardStreams();

// A broken pipe or the file size limit fails the write instead of killing the
// run; SIGINT, SIGTERM and SIGHUP remove the named temporary file, if there is
// one, and then end the process by the same signal. A signal that was ignored
// when the program started stays ignored.
void installSignalHandling();

// The temporary file that a signal must remove, until it is cleared: a name
// in a directory held open. The name is copied; one at a time.
void setTemporaryName(int directory, std::string_view name);
void clearTemporaryName();

// Holds back SIGINT, SIGTERM and SIGHUP while it lives, so that a name can be
// made and set as the temporary name with no signal in between.
struct EndingSignalsHeld {
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
    sigset_t before;
};

}  // namespace brennik
