// SPDX-License-Identifier: MIT
// Temporary directories, file helpers, the one runner of programs, and a
// child process on a file system without unnamed files.

#include "support/test_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <seccomp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brennik::test {

// Lets tests start programs with chosen streams, environment and limits, collect what they write
// and how they end, and work in scratch directories that go away by themselves. Runs that capture
// output meet in runProgram, which makes two pipes, forks through startProgram, drains both pipes
// and then waits. The runs under strace, within an address space and of brennik build an argument
// list and hand it to runProgram. Scope objects undo in their destructors what their constructors
// did, and failures of the set-up in this process are thrown as std::runtime_error, while the new
// process reports its own by exit status.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brennik-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = name.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may take away permissions; give them back so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // A directory gets its permissions back before the increment that descends into it. Links
        // are passed over because permissions() follows them and would change a target that may
        // lie outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // The iterator gives what lies below path and not path itself, whose entries cannot be removed
    // without write and search permission on it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path, ignored);
}

namespace {

// No value unsets the variable, whereas an empty string sets it to nothing; the two stay distinct.
void setVariable(const std::string& name, const std::optional<std::string>& value) {
    int result = value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    if (result != 0) throw std::runtime_error("cannot set " + name);
}

}  // namespace

EnvironmentVariable::EnvironmentVariable(std::string variable, const std::optional<std::string>& value)
    : name(std::move(variable)) {
    // The old value is copied before setenv or unsetenv can make getenv's pointer stale. A
    // variable that was unset leaves before empty, so the destructor unsets it again.
    if (const char* old = std::getenv(name.c_str())) before = old;
    setVariable(name, value);
}

EnvironmentVariable::~EnvironmentVariable() {
    try {
        setVariable(name, before);
    } catch (const std::runtime_error&) {
        // Nothing a test can do about it any more.
    }
}

File openDirectory(const std::string& path) {
    // O_PATH needs no read permission on the directory itself; the descriptor serves as a starting
    // point for lookups, not for listing entries. O_DIRECTORY makes any other kind of file fail
    // here.
    File directory(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen()) throw std::runtime_error("cannot open " + path);
    return directory;
}

Place placeOf(const std::string& path) {
    auto place = resolvePlace(openDirectory("/"), path, LastPart::Replace);
    if (!place) throw std::runtime_error("no place for " + path);
    return std::move(*place);
}

std::string bytesOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) { writeFile(path, bytesOf(bytes)); }

// Throws where the file cannot be opened, unlike contentOf, which gives "" then; a test thus
// cannot take a missing file for an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool fileExists(const std::string& path) {
    // lstat looks at the name itself, so a link whose target is gone still counts as existing. Any
    // failure of the call reads as false.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

namespace {

// Reads both pipes side by side until each has ended, and closes them. Reading one to its end
// first could hang: the program may be blocked on the other, full pipe and so never close the
// first.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        // A failed poll, as when a signal interrupts it, leaves nothing to read from revents, so
        // it is asked again.
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // POLLHUP can come while bytes are still in the pipe, so the end is taken from a read
            // that gives nothing, not from the event.
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the ended stream no longer wakes the loop
                // while the other goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

std::string ownNullDevice(const std::string& directory) {
    ::mkdir(directory.c_str(), 0755);
    std::string path = directory + "/null";
    // This fails too where the name already exists, and the host's device is then the answer. The
    // umask cuts the mode given here, hence the chmod after it.
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return "/dev/null";
    ::chmod(path.c_str(), 0666);
    return path;
}

namespace {

// In a new process, the descriptor for one of its standard streams.
int streamOf(int given, const std::string& file, int devNull) {
    if (given >= 0) return given;
    if (file.empty()) return devNull;
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

}  // namespace

pid_t startProgram(const ProgramStart& start) {
    // The new process allocates nothing of its own before the program
    // starts: tests start programs from threads of their own, and a process
    // forked from one may find the allocator's lock held by another.
    std::vector<char*> argv{const_cast<char*>(start.program.c_str())};
    for (const std::string& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    std::vector<char*> envp;
    // With no changes asked for, envp stays wholly empty and execv below passes the environment on
    // as it is. Otherwise the list is built anew: inherited entries whose names are not changed,
    // then the ones set; a name without a value is in neither.
    if (!start.environment.empty()) {
        for (char** variable = environ; *variable != nullptr; ++variable) {
            std::string_view entry(*variable);
            std::string_view name = entry.substr(0, entry.find('='));
            if (std::none_of(start.environment.begin(), start.environment.end(),
                             [&](const auto& change) { return change.first == name; }))
                variables.emplace_back(entry);
        }
        for (const auto& [name, value] : start.environment)
            if (value) variables.push_back(name + "=" + *value);
        // The pointers are taken once variables has its final size, since a growing vector moves
        // its strings. The closing null also keeps envp from being empty when no variable is left,
        // so that execve is still chosen.
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
    }
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start " + start.program);
    if (child > 0) return child;
    int devNull = ::open("/dev/null", O_RDWR);
    // The files are opened before the chdir below, so relative paths for them start from the
    // tests' directory, while a relative program path is looked up from start.directory.
    const int streams[3] = {streamOf(start.input, "", devNull), streamOf(start.output, start.outputFile, devNull),
                            streamOf(start.error, start.errorFile, devNull)};
    // dup2's copies do not carry close-on-exec, so a stream stays open in the program even if the
    // test's descriptor had the flag.
    for (int stream = 0; stream < 3; ++stream) ::dup2(streams[stream], stream);
    for (int fd : streams)
        if (fd > 2) ::close(fd);
    if (devNull > 2) ::close(devNull);
    for (int fd : start.closed) ::close(fd);
    if (!start.directory.empty() && ::chdir(start.directory.c_str()) != 0) ::_exit(126);
    // Runs with the streams and the directory already in place, and under the same rule as the
    // rest of this process: it should not need the allocator's lock.
    if (start.prepare && !start.prepare()) ::_exit(99);
    if (envp.empty()) {
        ::execv(argv[0], argv.data());
    } else {
        ::execve(argv[0], argv.data(), envp.data());
    }
    ::_exit(127);
}

// An exit with 3 gives 3, an end by SIGKILL (9) gives 137. A program that itself exits with 137
// looks the same.
int exitStatusOf(int waited) { return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited); }

int waitForExit(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return exitStatusOf(status);
}

int withoutUnnamedFiles(const std::function<int()>& body) {
    // A loaded filter cannot be taken off again, so it goes on a child and the test's own process
    // keeps its calls.
    pid_t child = ::fork();
    if (child == 0) {
        scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
        // Argument 2 of openat is its flags, counted from 0. The masked comparison looks at the
        // __O_TMPFILE bit alone, whatever access mode or other flags come with it; opens without
        // it pass.
        const scmp_arg_cmp unnamed = {2, SCMP_CMP_MASKED_EQ, __O_TMPFILE, __O_TMPFILE};
        if (filter == nullptr ||
            ::seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EOPNOTSUPP), SCMP_SYS(openat), 1, &unnamed) != 0 ||
            ::seccomp_load(filter) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    return waitForExit(child);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory) {
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    // The child inherits the read ends as well and is told to close them. The parent closes its
    // write ends after the start, or drain would never see the pipes end.
    pid_t child = startProgram({.program = program,
                                .arguments = arguments,
                                .directory = directory,
                                .output = outPipe[1],
                                .error = errPipe[1],
                                .closed = {outPipe[0], errPipe[0]}});
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ProgramResult result;
    // Drained before the wait: a program with more output than a pipe holds would block in its
    // write and never exit.
    drain(outPipe[0], errPipe[0], result.standardOutput, result.standardError);
    result.status = waitForExit(child);
    return result;
}

CapturedText::CapturedText(const TempDir& dir, std::string_view name) : path(dir.file(name)) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
}

CapturedText::~CapturedText() { ::close(fd); }

// Reads by path through a descriptor of its own, so the position of fd is untouched and the text
// can be read between writes.
std::string CapturedText::text() const { return readFile(path); }

ProgramResult runWithinAddressSpace(long kib, const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& directory) {
    // The shell takes the operand after the script as $0 and the rest as $@, so quoting keeps
    // arguments with spaces whole. exec puts the program in the limited shell's place, and its
    // status comes back directly.
    std::vector<std::string> shell = {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"", program};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", shell, directory);
}

long leastAddressSpace(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& directory) {
    // Halves of the span between a limit too small for anything and one far
    // above what any of the programs needs.
    long tooSmall = 1024, enough = 1024 * 1024;
    // Keeps tooSmall as a limit that fails and enough as one that works; both starting values are
    // taken on trust. The first try is (1024 + 1048576) / 2 = 524800, and the span of 1047552
    // falls to 1023 after ten runs. If every run fails, the starting 1048576 is returned.
    while (enough - tooSmall > 1024) {
        long middle = (tooSmall + enough) / 2;
        (runWithinAddressSpace(middle, program, arguments, directory).status == 0 ? enough : tooSmall) = middle;
    }
    return enough;
}

ProgramResult runBrennik(const std::vector<std::string>& arguments, const std::string& directory) {
    return runProgram(BRENNIK_BINARY, arguments, directory);
}

bool haveStrace() { return ::access("/usr/bin/strace", X_OK) == 0; }

ProgramResult runProgramUnderStrace(const std::string& program, const std::string& directory,
                                    std::vector<std::string> options, const std::vector<std::string>& arguments) {
    // -E sets the variable for the traced program and not for strace. These must follow the
    // caller's options and end with the program, after which strace takes everything as the
    // program's arguments.
    options.insert(options.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0", program});
    options.insert(options.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/strace", options, directory);
}

bool straceRefused(const ProgramResult& result) {
    // 127 is how startProgram's child ends when strace itself cannot be executed.
    if (result.status == 127) return true;
    // strace's own words, not the run's: the run's console may say
    // "Operation not permitted" of a call that strace made fail.
    std::istringstream lines(result.standardError);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("strace: ", 0) == 0 &&
            (line.find("PTRACE") != std::string::npos || line.find("Operation not permitted") != std::string::npos))
            return true;
    return false;
}

}  // namespace brennik::test
