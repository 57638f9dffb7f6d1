// SPDX-License-Identifier: MIT
#pragma once

// What the end-to-end tests need of the host beyond a directory: another
// user to run as, a private mount namespace, and runs started in the
// background. A test that needs what the host does not give is skipped with
// the reason.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/board.hpp"

namespace brennik::test {

// Runs brennik as an ordinary user: permissions do not hold for root, so a
// root test run drops to "nobody" first. Where setpriv cannot switch (root
// inside a user namespace), permissions cannot be tested and possible is false.
struct Unprivileged {
    bool possible = true;
    std::string why;
    std::vector<std::string> prefix;
    Unprivileged();
    ProgramResult run(const Board& board, std::vector<std::string> arguments) const;
    // Another program as that user (itself where the tests run unprivileged).
    ProgramResult runAs(const std::string& program, std::vector<std::string> arguments,
                             const std::string& directory) const;
};

// The board's directory and files open to every user, for an unprivileged run.
void openToEveryone(const Board& board);

// Runs a shell script in a private mount namespace, where it may mount a small
// tmpfs: "$1" is the board's directory, "$2" brennik. A script that cannot
// mount exits 99. Gives kNoPrivateMounts as the status when the machine has no
// such namespace.
inline constexpr int kNoPrivateMounts = -2;
ProgramResult inPrivateMounts(const Board& board, const std::string& script);

// A run on a small file system of its own, in a private mount namespace: a
// tmpfs of the size given (as mount takes it: "400k") is mounted on the
// board's directory mountPoint, the set-up lines run, then the command, and
// then the lines that look at what it left and write what they find into
// out/. Both directories are made where missing; everything runs in the
// board's directory, where "$2" is brennik. Gives the command's status and
// streams, or kNoPrivateMounts as the status where the machine has no
// private mounts; a script that fails otherwise fails the test.
struct TmpfsRun {
    std::string mountPoint;
    std::string size;
    std::string setUp;
    std::string command;
    std::string afterwards;
};
ProgramResult runOnTmpfs(const Board& board, const TmpfsRun& run);

// A test that needs private mounts skips itself where the result says the
// machine has none, with the reason.
#define SKIP_WITHOUT_PRIVATE_MOUNTS(result)                                                     \
    do {                                                                                        \
        if ((result).status == ::brennik::test::kNoPrivateMounts)                               \
            GTEST_SKIP() << "no private tmpfs here: " << (result).standardError;                \
    } while (false)

// Why a run cannot be given a date here (by Debian's faketime); empty when
// it can.
std::string whyNoDate();

// A run of brennik in a time zone, at a time as faketime takes it: "@" and
// the local date and time, or "+" and the seconds past the real clock.
ProgramResult runAt(const Board& board, const std::string& timeZone, const std::string& when,
                    std::vector<std::string> arguments = {});

// A run of brennik at noon UTC of a day.
ProgramResult runOn(const Board& board, const std::string& day, std::vector<std::string> arguments = {});

// A program on a clock that faketime runs a thousand times faster, under
// strace watching its writes to a path and its waits (poll), with the
// injections given ("inject=..."); ended by a timeout of a real minute, so
// that a program that never gives up fails its test instead of holding it.
ProgramResult runFastUnderStrace(const std::string& directory, const std::string& watched,
                                 const std::vector<std::string>& injections, const std::string& program,
                                 const std::vector<std::string>& arguments);

// Runs brennik under strace with the given strace options, then brennik's
// own arguments (runProgramUnderStrace).
ProgramResult runUnderStrace(const std::string& directory, std::vector<std::string> options,
                             const std::vector<std::string>& arguments = {});

// brennik under strace as runUnderStrace runs it, at a time faketime gives
// ("@2026-06-15 12:00:00", "+0 x1000"): faketime starts brennik as a child of
// its own, which strace follows and counts on its own. (Preloaded without faketime, its library keeps a
// semaphore that a confined run cannot remove, and a later faketime of that
// process number would fail.)
ProgramResult runUnderStraceAt(const std::string& directory, const std::string& when, std::vector<std::string> options,
                               const std::vector<std::string>& arguments = {});

// A run of brennik under strace with the nth call of a kind held at its
// entry for so many microseconds (strace's delay_enter): act is called once
// the trace shows the run waiting there, and inTime says whether it came
// while the call was still held. The held call is told in the trace by the
// marker its line holds, or without one by being the nth line; before
// brennik, a prefix (faketime and its date, say) is started and followed.
struct HeldRun {
    ProgramResult result;
    bool inTime = false;
};
struct HeldCall {
    std::string name;  // openat, write
    int nth = 0;
    long heldFor = 0;
    std::string marker;
    std::vector<std::string> prefix = {};
    std::string alsoInjected = {};  // more of strace's injection for that call (":error=EINTR")
};
HeldRun runHeldAt(const Board& board, const HeldCall& call, const std::function<void()>& act);

// One system call of a traced run, as strace's injection names it: the call
// and which of its kind it is (strace counts each call on its own), and the
// trace's line of it.
struct SystemCall {
    std::string name;
    int nth = 0;
    std::string line;
};

// The calls of a trace from the run's first own one (the check of the
// standard streams; before it the loader and the C library start the process)
// to its last, the console's "Done.".
std::vector<SystemCall> systemCallsOf(const std::string& trace);

// The first unnamed file of those calls (an openat with O_TMPFILE and the
// flag given) and the first write into it, each as strace counts its kind:
// 0 for none.
struct UnnamedFile {
    int nthOpen = 0;
    int nthWrite = 0;
};
UnnamedFile firstUnnamedFile(const std::vector<SystemCall>& calls, std::string_view flag = "O_TMPFILE");

// Starts brennik in a directory without waiting for it; its streams go to
// /dev/null. waitForExit gives its exit status, or 128 + the signal.
pid_t startBrennik(const std::string& directory, const std::vector<std::string>& arguments);

// A run of brennik in the background whose console (standard error) the
// test reads as it comes, so that the test can act at a moment the run has
// reached rather than after a guessed time. Standard output is kept too.
struct WatchedRun {
    pid_t pid = -1;
    int console = -1;
    std::string seen;    // the console so far
    std::string output;  // standard output, complete once finished
    std::string outputPath;
    TempDir streams;
    WatchedRun() = default;
    WatchedRun(const WatchedRun&) = delete;
    ~WatchedRun();
};
void startWatched(WatchedRun& run, const std::string& directory, const std::vector<std::string>& arguments,
                  const std::string& binary = BRENNIK_BINARY_FOR_TESTS);
// Reads the console until the text has appeared (true) or the console ends
// (false). A run that neither writes nor ends for a minute counts as hung.
bool waitForConsole(WatchedRun& run, std::string_view text);
// Reads the rest of the console and gives the exit status.
int finish(WatchedRun& run);

// A run of brennik that may not hang the tests: one that has not ended after
// the given time is killed and gets the status kHung. Also gives its peak
// memory.
inline constexpr int kHung = -3;
struct TimedRun : ProgramResult {
    long peakKiB = 0;
};
TimedRun runBrennikWithin(const std::string& directory, const std::vector<std::string>& arguments,
                          double seconds = 30);

}  // namespace brennik::test
