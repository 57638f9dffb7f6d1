// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/build_kind.hpp"
#include "platform/file.hpp"
#include "platform/path_resolver.hpp"
#include "support/listing.hpp"

namespace brennik::test {

// Built with AddressSanitizer, whose own memory and pace hide the program's.
inline constexpr bool kSanitized = kSanitizedBuild;

// Built with gcc's coverage counters, which a program writes out as it ends,
// with memory of its own: a program ended for want of memory cannot.
#ifdef BRENNIK_COVERAGE_DIRECTORY
inline constexpr bool kCoverage = true;
#else
inline constexpr bool kCoverage = false;
#endif

// A row of a TEST_P table, named: a table's case derives from it and gives
// its name first. gtest prints the row as its name, and caseName, as
// INSTANTIATE_TEST_SUITE_P's last argument, names each test after its row.
struct NamedCase {
    const char* name;
    constexpr NamedCase(const char* rowName) : name(rowName) {}
    template <std::derived_from<NamedCase> Case>
    friend void PrintTo(const Case& row, std::ostream* os) {
        *os << row.name;
    }
};
inline constexpr auto caseName = [](const auto& row) { return std::string(row.param.name); };

// A fresh directory, removed with everything in it at the end of the test.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(std::string_view name) const { return path + "/" + std::string(name); }
};

// A variable of this process's environment set (or, with nothing, unset)
// for as long as the object lives, and then put back as it was.
struct EnvironmentVariable {
    std::string name;
    std::optional<std::string> before;
    EnvironmentVariable(std::string variable, const std::optional<std::string>& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
};

// A directory held open as the program holds its board directory.
File openDirectory(const std::string& path);

// The place of a path as the program resolves a file it replaces.
Place placeOf(const std::string& path);

std::string bytesOf(const std::vector<std::uint8_t>& bytes);
void writeFile(const std::string& path, std::string_view bytes);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct ProgramResult {
    int status = -1;  // exit status, or 128 + signal
    std::string standardOutput;
    std::string standardError;
};

// A null device of the test's own, made in a directory, for a bulletin that
// is written into a device: a broken replacement under test then replaces
// that one, never the host's /dev/null. The host's where a device cannot be
// made (an ordinary account, which could not replace /dev/null either).
std::string ownNullDevice(const std::string& directory);

// A program to start: where it runs and what its standard streams are. Each
// stream is the test's descriptor given, else a file made anew (0600) at the
// path given, else /dev/null.
struct ProgramStart {
    std::string program;
    std::vector<std::string> arguments = {};  // after its name
    std::string directory = {};               // empty: the tests' own
    int input = -1, output = -1, error = -1;
    std::string outputFile = {}, errorFile = {};
    // Descriptors of the test's that the program must not hold, such as the
    // other end of a pipe it is given.
    std::vector<int> closed = {};
    // Variables of its environment set, or (nothing) unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {};
    // Done in the new process just before the program starts (a filter of the
    // test's, say); where it says false, the process ends with status 99.
    std::function<bool()> prepare = {};
};

// Starts a program without waiting for it. In the new process the
// descriptors given as streams are closed once in place, and so are those
// of closed. A directory that cannot be entered ends it with 126, a program
// that cannot be started with 127. Throws std::runtime_error ("cannot start
// PROGRAM") where no process can be made.
pid_t startProgram(const ProgramStart& start);

// How a test tells a process's end: its exit status, or 128 + the signal
// that ended it; of what waitpid gave, or of the process waited for
// (-1 where it cannot be).
int exitStatusOf(int waited);
int waitForExit(pid_t child);

// Runs the body in a child process whose opens of an unnamed file fail as on
// a file system without them (a system-call filter of the test's): the
// child's exit status, 99 where the filter could not be loaded, or 128 +
// the signal that ended it.
int withoutUnnamedFiles(const std::function<int()>& body);

// Runs a program in a directory with the given arguments, standard input empty.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory);

// A file that stands in for the console in unit tests: give its descriptor to
// a Console and read back what was written.
struct CapturedText {
    std::string path;
    int fd = -1;
    explicit CapturedText(const TempDir& dir, std::string_view name = "console.txt");
    ~CapturedText();
    std::string text() const;
};

// Runs a program with its address space limited to so many KiB, as
// "ulimit -v" limits it.
ProgramResult runWithinAddressSpace(long kib, const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& directory);

// The least address space, in KiB to within a MiB, in which the program
// does what those arguments ask (status 0): where a test then limits it to
// some MiB more, only what it is given to do on top of that can run out.
long leastAddressSpace(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& directory);

// Runs the built brennik.
ProgramResult runBrennik(const std::vector<std::string>& arguments, const std::string& directory);

// Whether strace is at hand (Debian's strace).
bool haveStrace();

// A program under strace with the given strace options (tracing, fault
// injection), then the program's own arguments. The leak checker of a
// sanitized build cannot work under a tracer and is turned off for the run.
ProgramResult runProgramUnderStrace(const std::string& program, const std::string& directory,
                                    std::vector<std::string> options, const std::vector<std::string>& arguments = {});

// Whether the host would not let strace trace the run it made.
bool straceRefused(const ProgramResult& result);

// A test that needs strace skips itself where strace is not at hand, saying
// what it needed it for ("make a call fail": "no strace here to make a call
// fail"), and where the host would not let strace trace a run it made,
// with strace's own words.
#define SKIP_WITHOUT_STRACE(purpose)                                                          \
    do {                                                                                      \
        if (!::brennik::test::haveStrace()) GTEST_SKIP() << "no strace here to " << (purpose); \
    } while (false)
#define SKIP_IF_STRACE_REFUSED(result)                                                        \
    do {                                                                                      \
        if (::brennik::test::straceRefused(result))                                           \
            GTEST_SKIP() << "strace cannot trace here: " << (result).standardError;           \
    } while (false)

}  // namespace brennik::test
