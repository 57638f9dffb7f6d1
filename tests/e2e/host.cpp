// SPDX-License-Identifier: MIT
// Another user, a private mount namespace and background runs for the
// end-to-end tests.

#include "e2e/host.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

namespace brennik::test {

// Leaves one of three states: an empty prefix for an ordinary user, whose programs run directly;
// possible false with its reason; or a prefix of setpriv's options with brennik last. After a
// failed check the prefix is empty or lacks brennik, so ask for possible before calling run or
// runAs.
Unprivileged::Unprivileged() {
    if (::geteuid() != 0) return;
    if (::access("/usr/bin/setpriv", X_OK) != 0) {
        possible = false;
        why = "running as root without setpriv: permissions cannot be tested";
        return;
    }
    prefix = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    // A copy, so that /bin/true does not stay in the prefix. The switch itself is tried because
    // setpriv being there does not tell whether this root may change its ids.
    std::vector<std::string> probe = prefix;
    probe.push_back("/bin/true");
    ProgramResult tried = runProgram("/usr/bin/setpriv", probe, "/");
    if (tried.status != 0) {
        possible = false;
        why = "setpriv cannot switch to nobody here (" + tried.standardError + "): permissions cannot be tested";
        return;
    }
    // brennik has to be the last word: runAs drops exactly one from the end to put another program
    // in its place.
    prefix.push_back(BRENNIK_BINARY_FOR_TESTS);
}

ProgramResult Unprivileged::run(const Board& board, std::vector<std::string> arguments) const {
    if (prefix.empty()) return board.run(arguments);
    std::vector<std::string> all = prefix;
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/setpriv", all, board.dir.path);
}

ProgramResult Unprivileged::runAs(const std::string& program, std::vector<std::string> arguments,
                                  const std::string& directory) const {
    if (prefix.empty()) return test::runProgram(program, arguments, directory);
    std::vector<std::string> all(prefix.begin(), prefix.end() - 1);  // the options, without brennik
    all.push_back(program);
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test::runProgram("/usr/bin/setpriv", all, directory);
}

// 0777 on the directory lets the other user create, rename and remove files there, while 0644 lets
// it only read the ones already present. A failed ASSERT_EQ returns from this function alone; the
// calling test goes on unless it checks.
void openToEveryone(const Board& board) {
    ASSERT_EQ(::chmod(board.dir.path.c_str(), 0777), 0);
    for (const std::string& name : board.files()) ::chmod(board.file(name).c_str(), 0644);
}

ProgramResult inPrivateMounts(const Board& board, const std::string& script) {
    // The word "sh" after the script becomes its "$0", which is what makes the directory "$1" and
    // brennik "$2". Mapping the user to root in the new namespace is what permits mounting without
    // being root outside.
    ProgramResult shell = runProgram(
        "/usr/bin/unshare",
        {"--mount", "--map-root-user", "/bin/sh", "-c", script, "sh", board.dir.path, BRENNIK_BINARY_FOR_TESTS},
        board.dir.path);
    // Three ways to learn that the namespace is missing: the script's own 99, a shell's 127 for a
    // command not found, and a message of unshare itself, told by its start because its exit
    // status could be the script's as well. A script must therefore not use 99 or 127 for anything
    // else.
    if (shell.status == 99 || shell.status == 127 || shell.standardError.rfind("unshare:", 0) == 0)
        shell.status = kNoPrivateMounts;
    return shell;
}

ProgramResult runOnTmpfs(const Board& board, const TmpfsRun& run) {
    // The command runs in a subshell with set -e off, so that its failure or its own exit is
    // written to out/status instead of ending the script. out/ lies on the board's file system, so
    // a full tmpfs does not cut the streams and they can be read once the mount is gone. setUp is
    // joined directly to "set +e", so unless empty it must end in a newline or a semicolon.
    const std::string script = "set -e; cd \"$1\"; mkdir -p out " + run.mountPoint + "\n" +
                               "mount -t tmpfs -o size=" + run.size + " tmpfs " + run.mountPoint + " || exit 99\n" +
                               run.setUp + "set +e; (" + run.command +
                               ") > out/stdout 2> out/stderr; echo $? > out/status; set -e\n" + run.afterwards;
    ProgramResult shell = inPrivateMounts(board, script);
    if (shell.status == kNoPrivateMounts) return shell;
    if (shell.status != 0) {
        // ADD_FAILURE because a fatal assertion cannot be used in a function that returns a value:
        // the test is marked as failed and still gets a result, with status -1.
        ADD_FAILURE() << "the script on the tmpfs failed with " << shell.status << ": " << shell.standardError;
        return {-1, "", ""};
    }
    return {std::stoi(readFile(board.file("out/status"))), readFile(board.file("out/stdout")),
            readFile(board.file("out/stderr"))};
}

std::string whyNoDate() {
    if (kSanitized) return "a sanitized brennik cannot have libfaketime preloaded";
    if (::access("/usr/bin/faketime", X_OK) != 0) return "no faketime here (Debian's faketime) to set the run's date";
    return "";
}

ProgramResult runAt(const Board& board, const std::string& timeZone, const std::string& when,
                    std::vector<std::string> arguments) {
    EnvironmentVariable zone("TZ", timeZone);
    // With -f faketime takes the time in libfaketime's own notation, which is what gives the
    // leading "@" or "+" its meaning.
    std::vector<std::string> all = {"-f", when, BRENNIK_BINARY_FOR_TESTS};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/faketime", all, board.dir.path);
}

ProgramResult runOn(const Board& board, const std::string& day, std::vector<std::string> arguments) {
    // The day "2026-06-15" becomes "@2026-06-15 12:00:00"; faketime reads that as local time, so
    // the zone UTC makes it noon UTC.
    return runAt(board, "UTC", "@" + day + " 12:00:00", std::move(arguments));
}

ProgramResult runFastUnderStrace(const std::string& directory, const std::string& watched,
                                 const std::vector<std::string>& injections, const std::string& program,
                                 const std::vector<std::string>& arguments) {
    // timeout stands outside faketime, so its 60 seconds are real ones, up to 60,000 on the
    // program's clock. The trace goes to /dev/null to keep standard error the program's own.
    std::vector<std::string> all = {"60", "/usr/bin/strace", "-f", "-o", "/dev/null", "-P", watched,
                                    "-e", "trace=write,poll"};
    for (const std::string& injection : injections) all.insert(all.end(), {"-e", injection});
    all.insert(all.end(), {"/usr/bin/faketime", "-f", "+0 x1000", program});
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/timeout", all, directory);
}

ProgramResult runUnderStrace(const std::string& directory, std::vector<std::string> options,
                             const std::vector<std::string>& arguments) {
    return runProgramUnderStrace(BRENNIK_BINARY_FOR_TESTS, directory, std::move(options), arguments);
}

ProgramResult runUnderStraceAt(const std::string& directory, const std::string& when, std::vector<std::string> options,
                               const std::vector<std::string>& arguments) {
    options.insert(options.begin(), "-f");
    // These follow the caller's options because strace takes the first word that is no option as
    // the command to start. Leak detection is off because LeakSanitizer does not work under
    // ptrace.
    options.insert(options.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/faketime", "-f", when,
                                   BRENNIK_BINARY_FOR_TESTS});
    options.insert(options.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/strace", options, directory);
}

// The system calls of a run from its first own one (the check of the standard
// streams; before it the loader and the C library start the process), each as
// strace's injection names it: the call and which of its kind it is, as
// strace counts each call on its own.

std::vector<SystemCall> systemCallsOf(const std::string& trace) {
    std::vector<SystemCall> calls;
    // Counts the calls before the start too, as strace does: if the loader made two openat calls,
    // the run's first one is number 3.
    std::map<std::string, int> seen;
    std::istringstream lines(trace);
    bool started = false;
    for (std::string line; std::getline(lines, line);) {
        started = started || line.rfind("fcntl(0, F_GETFD", 0) == 0;
        std::size_t paren = line.find('(');
        if (paren == std::string::npos || paren == 0) continue;
        std::string name = line.substr(0, paren);
        // Passes over signal and exit lines, and also any line with a process number in front,
        // since a blank then stands before the parenthesis.
        if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) continue;
        int nth = ++seen[name];
        if (started) calls.push_back({name, nth, line});
        // What follows the run's last word is the process's exit (and, in a
        // coverage build, its counters being written): not the run's.
        if (started && line.find("\"Done.\\r\\n\"") != std::string::npos) break;
    }
    return calls;
}

HeldRun runHeldAt(const Board& board, const HeldCall& call, const std::function<void()>& act) {
    TempDir streams;
    const std::string trace = streams.file("trace");
    // Only one kind of call is traced, which is what lets the nth line stand for the nth call. For
    // write, nth 3 and heldFor 500000 the injection reads
    // "inject=write:delay_enter=500000:when=3".
    std::vector<std::string> options = {"-f", "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0",
                                        "-e", "trace=" + call.name, "-e",
                                        "inject=" + call.name + ":delay_enter=" + std::to_string(call.heldFor) +
                                            call.alsoInjected + ":when=" + std::to_string(call.nth)};
    options.insert(options.end(), call.prefix.begin(), call.prefix.end());
    options.push_back(BRENNIK_BINARY_FOR_TESTS);
    pid_t tracer = startProgram({.program = "/usr/bin/strace",
                                 .arguments = options,
                                 .directory = board.dir.path,
                                 .outputFile = streams.file("out"),
                                 .errorFile = streams.file("err")});
    // strace writes a call's entry when the call is entered and its result
    // when it returns: the held call's line is there, still without one.
    auto heldLine = [&]() -> std::string {
        std::string lines = fileExists(trace) ? readFile(trace) : "";
        std::size_t start = 0;
        if (!call.marker.empty()) {
            start = lines.find(call.marker);
        } else {
            // Steps over nth - 1 line ends: for nth 3 the start moves past two of them.
            for (int line = 1; line < call.nth && start != std::string::npos; ++line) {
                start = lines.find('\n', start);
                if (start != std::string::npos) ++start;
            }
        }
        // An empty answer means the call has not been entered yet, also where the trace ends right
        // after the line before it.
        if (start == std::string::npos || start >= lines.size()) return "";
        std::size_t end = lines.find('\n', start);
        return lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    HeldRun held;
    int status = 0;
    bool acted = false;
    // Looks about every millisecond, so heldFor must be well above that plus the time act takes.
    // If the run ends before its line is seen, act is never called and inTime stays false.
    while (::waitpid(tracer, &status, WNOHANG) == 0) {
        if (!acted && !heldLine().empty()) {
            act();
            acted = true;
            // The trace is read again after act: a result on the line by now means the call
            // returned before act was done.
            held.inTime = heldLine().find(" = ") == std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    held.result = {exitStatusOf(status), readFile(streams.file("out")), readFile(streams.file("err"))};
    return held;
}


WatchedRun::~WatchedRun() {
    // Still positive only if finish was not reached, as when an assertion ended the test early;
    // the run is then killed and reaped.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitForExit(pid);
    }
    if (console >= 0) ::close(console);
}

void startWatched(WatchedRun& run, const std::string& directory, const std::vector<std::string>& arguments,
                  const std::string& binary) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    run.outputPath = run.streams.file("out");
    // The child holds the pipe's writing end as standard error. This process must close its own
    // copy once the child is started, or the console would never come to its end.
    pid_t child = startProgram({.program = binary,
                                .arguments = arguments,
                                .directory = directory,
                                .error = ends[1],
                                .outputFile = run.outputPath,
                                .closed = {ends[0]}});
    ::close(ends[1]);
    run.pid = child;
    run.console = ends[0];
}

namespace {

// One read of the console; false at its end.
bool readConsole(WatchedRun& run) {
    pollfd ready = {run.console, POLLIN, 0};
    // A silent minute gives the same false as the end of the console.
    if (::poll(&ready, 1, 60000) <= 0) return false;
    char buffer[4096];
    ssize_t got = ::read(run.console, buffer, sizeof buffer);
    if (got <= 0) return false;
    run.seen.append(buffer, static_cast<std::size_t>(got));
    return true;
}

}  // namespace

UnnamedFile firstUnnamedFile(const std::vector<SystemCall>& calls, std::string_view flag) {
    UnnamedFile file;
    auto made = std::find_if(calls.begin(), calls.end(), [&](const SystemCall& c) {
        return c.name == "openat" && c.line.find("O_TMPFILE") != std::string::npos &&
               c.line.find(flag) != std::string::npos;
    });
    if (made == calls.end()) return file;
    file.nthOpen = made->nth;
    // The descriptor from the line's result: "= 7" gives "7". A failed open leaves "-1" and the
    // error's text, which no write matches, so nthWrite stays 0.
    std::string fd = made->line.substr(made->line.rfind("= ") + 2);
    // Searched from the open onwards, since an earlier write to the same number went to another
    // file. The comma keeps 7 from matching 70.
    auto write = std::find_if(made, calls.end(),
                              [&](const SystemCall& c) { return c.line.rfind("write(" + fd + ",", 0) == 0; });
    if (write != calls.end()) file.nthWrite = write->nth;
    return file;
}

bool waitForConsole(WatchedRun& run, std::string_view text) {
    // Searches all that was seen so far, so text that came earlier counts at once and text split
    // between two reads is still found.
    while (run.seen.find(text) == std::string::npos)
        if (!readConsole(run)) return false;
    return true;
}

int finish(WatchedRun& run) {
    // Emptied before the wait: a run blocked on a full pipe would never exit.
    while (readConsole(run)) {
    }
    int status = waitForExit(run.pid);
    // Keeps the destructor from killing a process number that is no longer this run's.
    run.pid = -1;
    run.output = readFile(run.outputPath);
    return status;
}

pid_t startBrennik(const std::string& directory, const std::vector<std::string>& arguments) {
    return startProgram({.program = BRENNIK_BINARY_FOR_TESTS, .arguments = arguments, .directory = directory});
}

TimedRun runBrennikWithin(const std::string& directory, const std::vector<std::string>& arguments,
                          double seconds) {
    TempDir streams;
    // The streams go to files rather than pipes, so a run with much output does not stall while
    // nobody reads.
    pid_t child = startProgram({.program = BRENNIK_BINARY_FOR_TESTS,
                                .arguments = arguments,
                                .directory = directory,
                                .outputFile = streams.file("out"),
                                .errorFile = streams.file("err")});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    TimedRun run;
    int status = 0;
    struct rusage usage {};
    // wait4 gives 0 while the child runs; unlike waitpid it also fills in the usage that the peak
    // memory is taken from.
    while (::wait4(child, &status, WNOHANG, &usage) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            run.status = kHung;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // After a kill the wait status only tells of the SIGKILL, so kHung is kept.
    if (run.status != kHung) run.status = exitStatusOf(status);
    // Linux gives ru_maxrss in KiB, so it needs no conversion.
    run.peakKiB = usage.ru_maxrss;
    run.standardOutput = readFile(streams.file("out"));
    run.standardError = readFile(streams.file("err"));
    return run;
}

}  // namespace brennik::test
