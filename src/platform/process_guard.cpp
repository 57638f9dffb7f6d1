// SPDX-License-Identifier: MIT
// What the process needs from its host before the run begins: standard
// streams that exist, and signals that end the run without leaving a
// temporary bulletin behind. The signal handler sees one name at a time,
// kept in static storage, since that is all a handler may touch.

#include "platform/process_guard.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace brennik {

namespace {

char temporaryName[NAME_MAX + 1];
int temporaryDirectory = -1;
volatile sig_atomic_t temporaryNameSet = 0;

#ifdef BRENNIK_COVERAGE_DIRECTORY
// A coverage build's counters, written out here too: the run ends by the
// signal, past the exit that would write them.
extern "C" void __gcov_dump();
#endif

extern "C" void endBySignal(int number) {
    if (temporaryNameSet) ::unlinkat(temporaryDirectory, temporaryName, 0);
#ifdef BRENNIK_COVERAGE_DIRECTORY
    __gcov_dump();
#endif
    // The handler was installed to reset itself and not to block its signal,
    // so this ends the process with the signal's default action.
    ::raise(number);
}

}  // namespace

void openMissingStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        // open gives the lowest free number, which is this one.
        if (::open("/dev/null", O_RDWR) < 0) return;
    }
}

void installSignalHandling() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        if (::sigaction(number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction ending {};
        ending.sa_handler = endBySignal;
        ending.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        ::sigemptyset(&ending.sa_mask);
        ::sigaction(number, &ending, nullptr);
    }
}

void setTemporaryName(int directory, std::string_view name) {
    temporaryNameSet = 0;
    std::size_t length = std::min(name.size(), sizeof temporaryName - 1);
    std::memcpy(temporaryName, name.data(), length);
    temporaryName[length] = '\0';
    temporaryDirectory = directory;
    temporaryNameSet = 1;
}

void clearTemporaryName() { temporaryNameSet = 0; }

namespace {

sigset_t endingSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&set, number);
    return set;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held = endingSignals();
    ::sigprocmask(SIG_BLOCK, &held, &before);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }

}  // namespace brennik
