// SPDX-License-Identifier: MIT
// make bench: times brennik against the I/O floor (baseline.cpp) at 100,
// 10,922 and 65,535 users, on a warm page cache and, where the user file can
// be dropped from it, a cold one. Each round runs brennik, the floor and the
// floor doing brennik's own I/O, in an order that turns from round to round;
// the ratios are the medians of each round's own ratio, so a moment of load
// on the machine weighs on both sides of it, with the middle half of the
// rounds' ratios as their spread. Also reports brennik's peak
// resident size and the machine's load before and after, and where a
// default run's time goes at each size: its phases, timed at the console's
// texts as they come, each as its share of the run. Then the period runs at
// 10,922 and 65,535 users beside a default run, on the largest history such
// a board keeps: 62 days, every user's totals changed each day. PERIOD MONTH
// on the day's first run, which takes and records a snapshot, and on a later
// run, which only reads; later in the day PERIOD DAYS 31 and PERIOD LAST
// MONTH, which read back further; and the plain floors of that work: the
// history read once, and once more written and synced. Each is the median
// of each round's own ratio to the round's default run, with the middle half
// of those ratios as its spread.
//
// Other builds of brennik given after the rounds are timed in the same
// rounds, each against the floor and against brennik, and in the period
// runs against the round's default run; first, each of their runs of a
// period board, from the same history, must leave what brennik's leave, byte
// for byte: standard output, the console, the bulletins and the history.
//
//   brennik-bench BRENNIK BASELINE MKUSERDAT WORK_DIRECTORY [ROUNDS [OTHER_BRENNIK...]]

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Sample {
    double milliseconds;
    long peakKiB;
};

// In a forked child: standard input from /dev/null, output and error to the
// descriptors given (-1: /dev/null too).
void takeStreams(int output, int error) {
    int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(output < 0 ? devNull : output, 1);
    ::dup2(error < 0 ? devNull : error, 2);
}

// In a forked child: the command started in the directory, or the child's
// end with the status a shell gives for each.
[[noreturn]] void execIn(const std::string& directory, const std::vector<std::string>& command) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

double sinceMs(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Sample runIn(const std::string& directory, const std::vector<std::string>& command) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        takeStreams(-1, -1);
        execIn(directory, command);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: %s failed in %s\n", command[0].c_str(), directory.c_str());
        std::exit(2);
    }
    return {sinceMs(start, end), usage.ru_maxrss};
}

// The value below which the given share of the values lie, between the two
// nearest where it falls between them.
double quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    double at = share * static_cast<double>(values.size() - 1);
    std::size_t below = static_cast<std::size_t>(at);
    if (below + 1 >= values.size()) return values.back();
    return values[below] + (at - static_cast<double>(below)) * (values[below + 1] - values[below]);
}

double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

std::string makeBoard(const std::string& work, const std::string& mkuserdat, unsigned users) {
    std::string board = work + "/board-" + std::to_string(users);
    ::mkdir(board.c_str(), 0777);
    runIn(board, {mkuserdat, "--random", std::to_string(users), "USER.DAT", "42"});
    std::FILE* control = std::fopen((board + "/BRENNIK.CTL").c_str(), "w");
    if (control) std::fclose(control);
    return board;
}

// Pages of the file still in the page cache.
long residentPages(int fd, std::size_t size) {
    if (size == 0) return 0;
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return -1;
    long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((size + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page));
    long count = -1;
    if (::mincore(map, size, resident.data()) == 0)
        count = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
    ::munmap(map, size);
    return count;
}

// Drops the board's USER.DAT from the page cache; false where the kernel
// keeps it (a file system that ignores the advice).
bool dropUserFile(const std::string& board) {
    int fd = ::open((board + "/USER.DAT").c_str(), O_RDONLY);
    struct stat info {};
    bool dropped = fd >= 0 && ::fstat(fd, &info) == 0 &&
                   ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
                   residentPages(fd, static_cast<std::size_t>(info.st_size)) == 0;
    if (fd >= 0) ::close(fd);
    return dropped;
}

// brennik, the floor, the floor doing brennik's I/O, then any other builds
// of brennik to compare with it.
enum Program : std::size_t { Brennik, Floor, SameIo, kFirstOther };

struct Timings {
    std::vector<std::vector<double>> ms;  // by program, a time a round
    long peakKiB = 0;                      // brennik's
};

// Each round's own ratio of one series of times to another.
std::vector<double> roundRatios(const std::vector<double>& of, const std::vector<double>& to) {
    std::vector<double> r;
    for (std::size_t round = 0; round < of.size(); ++round) r.push_back(of[round] / to[round]);
    return r;
}

// The same of two programs' times.
std::vector<double> ratios(const Timings& t, std::size_t of, std::size_t to) { return roundRatios(t.ms[of], t.ms[to]); }

Timings measure(const std::string& board, const std::vector<std::vector<std::string>>& commands, unsigned rounds,
                bool cold) {
    // The binaries, their libraries and (for a warm run) the file in the cache.
    for (const auto& command : commands) runIn(board, command);
    Timings t;
    t.ms.resize(commands.size());
    for (unsigned round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < commands.size(); ++turn) {
            std::size_t program = (turn + round) % commands.size();
            if (cold) dropUserFile(board);
            Sample sample = runIn(board, commands[program]);
            t.ms[program].push_back(sample.milliseconds);
            if (program == Brennik) t.peakKiB = std::max(t.peakKiB, sample.peakKiB);
        }
    }
    return t;
}

std::string load() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string thousands(unsigned n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// The local date so many days back, as brennik-mkuserdat --history takes it.
std::string daysAgo(int days) {
    std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm local {};
    ::localtime_r(&then, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

void copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

// ---- Where a run's time goes ---------------------------------------------------

// The phases of a default run, as the console marks them: the marker's byte
// (main_marker.cpp) when main is about to begin, the banner, each pass's
// "(Reading)", "(Sorting)", "(Writing Index)" and "Users Processed.", then
// "Building Bulletin Files..." and "Done.". A pass's names are read with the
// next pass's read, while the pass shows "(Writing Index)": only the first
// pass's read is timed as reading.
enum Phase : std::size_t {
    ExecAndLoading,
    StartUp,
    ReadPasses,
    SortsAndIndexFiles,
    NamesAndIndexWrites,
    Bulletins,
    Rest,
    kPhases
};

constexpr std::array<const char*, kPhases> kPhaseNames = {
    "exec and loading", "start-up before the banner (filter, signals)", "the first pass's read",
    "sorts and index files named", "names, the later passes' reads with them, index writes", "bulletins",
    "the rest (control file, lock, confinement, exit)"};

// One run with its console on a pipe that is read as fast as it fills, each
// byte's arrival timed: the phases' lengths in ms, the whole run last.
std::array<double, kPhases + 1> timePhases(const std::string& board, const std::string& brennik,
                                           const std::string& marker) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) std::exit(2);
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        takeStreams(-1, pipeEnds[1]);
        if (::chdir(board.c_str()) != 0) ::_exit(126);
        // The environment of the timed runs, and the marker preloaded.
        std::string preload = "LD_PRELOAD=" + marker;
        std::vector<char*> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
        if (!marker.empty()) environment.push_back(const_cast<char*>(preload.c_str()));
        environment.push_back(nullptr);
        char* argv[] = {const_cast<char*>(brennik.c_str()), nullptr};
        ::execve(argv[0], argv, environment.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string text;
    std::vector<std::chrono::steady_clock::time_point> arrived;  // of each byte of text
    char chunk[4096];
    for (;;) {
        ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        arrived.resize(text.size(), std::chrono::steady_clock::now());
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: the phase run failed in %s\n", board.c_str());
        std::exit(2);
    }
    std::size_t from = 0;
    auto at = [&](std::string_view mark) {
        std::size_t found = text.find(mark, from);
        if (found == std::string::npos) {
            std::fprintf(stderr, "bench: no \"%.*s\" on the console in %s\n", static_cast<int>(mark.size()),
                         mark.data(), board.c_str());
            std::exit(2);
        }
        from = found + mark.size();
        return sinceMs(start, arrived[found]);
    };
    std::array<double, kPhases + 1> ms{};
    double main = marker.empty() ? 0 : at("\x01");
    double banner = at("Brennik 3.0");
    ms[ExecAndLoading] = main;
    ms[StartUp] = banner - main;
    for (int pass = 0; pass < 3; ++pass) {
        double reading = at("(Reading)"), sorting = at("(Sorting)"), writing = at("(Writing Index)"),
               processed = at("Users Processed.");
        ms[ReadPasses] += sorting - reading;
        ms[SortsAndIndexFiles] += writing - sorting;
        ms[NamesAndIndexWrites] += processed - writing;
    }
    double building = at("Building Bulletin Files...");
    ms[Bulletins] = at("Done.") - building;
    // Phases come one after another, so a moment is never counted twice.
    ms[kPhases] = sinceMs(start, end);
    double listed = 0;
    for (std::size_t phase = 0; phase < Rest; ++phase) listed += ms[phase];
    ms[Rest] = ms[kPhases] - listed;
    return ms;
}

// The medians of each phase over the rounds, and each as its share of the run.
void reportPhases(const std::vector<std::string>& boards, const std::vector<unsigned>& sizes,
                  const std::string& brennik, const std::string& marker, unsigned rounds) {
    std::printf("\nWhere a default run's time goes (warm page cache, median ms and share of the run%s):\n",
                marker.empty() ? "; no marker: exec and loading counted in the start-up" : "");
    std::printf("  %-56s", "phase");
    for (unsigned users : sizes) std::printf("  %17s", (thousands(users) + " users").c_str());
    std::printf("\n");
    std::vector<std::array<std::vector<double>, kPhases + 1>> samples(boards.size());
    // Rounds turn over the boards, so that a moment of load weighs on all of them.
    for (unsigned round = 0; round <= rounds; ++round) {
        for (std::size_t i = 0; i < boards.size(); ++i) {
            auto ms = timePhases(boards[i], brennik, marker);
            if (round == 0) continue;  // the cache's and the libraries' warming
            for (std::size_t phase = 0; phase <= kPhases; ++phase) samples[i][phase].push_back(ms[phase]);
        }
    }
    for (std::size_t phase = 0; phase <= kPhases; ++phase) {
        std::printf("  %-56s", phase == kPhases ? "total (this profile's runs)" : kPhaseNames[phase]);
        for (std::size_t i = 0; i < boards.size(); ++i) {
            double ms = median(samples[i][phase]);
            std::printf("  %7.2f ms %5.1f%%", ms, 100 * ms / median(samples[i][kPhases]));
        }
        std::printf("\n");
    }
}

// The marker beside this program, or none where it was not built.
std::string markerLibrary() {
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string own(path, static_cast<std::size_t>(length));
    std::string marker = own.substr(0, own.rfind('/') + 1) + "libbrennik-bench-marker.so";
    return ::access(marker.c_str(), R_OK) == 0 ? marker : "";
}

// A board of that size made a period board: control files of periods and a
// history of the 62 days before today, its users' totals turning each day between two boards of the same
// names (the builder's random boards of two seeds), so that every day
// changes nearly every user, and today's snapshot too.
std::string makePeriodBoard(const std::string& board, const std::string& mkuserdat, unsigned users) {
    runIn(board, {mkuserdat, "--random", std::to_string(users), "EVEN.DAT", "40"});
    runIn(board, {mkuserdat, "--random", std::to_string(users), "ODD.DAT", "41"});
    std::vector<std::string> history = {mkuserdat, "--history", "HISTORY.KEPT"};
    for (int back = 62; back >= 1; --back) {
        history.push_back(daysAgo(back));
        history.push_back(back % 2 ? "ODD.DAT" : "EVEN.DAT");
    }
    runIn(board, history);
    std::ofstream(board + "/MONTH.CTL") << "PERIOD MONTH\n";
    std::ofstream(board + "/DAYS.CTL") << "PERIOD DAYS 31\n";
    std::ofstream(board + "/LAST.CTL") << "PERIOD LAST MONTH\n";
    return board;
}

// The runs beside a default run: PERIOD MONTH on the day's first run, which
// takes and records a snapshot, and on a later one, which only reads; and,
// later in the day, DAYS 31 and LAST MONTH, which read back further.
enum PeriodRun : std::size_t { MonthFirst, MonthLater, DaysLater, LastLater, kPeriodRuns };

constexpr std::array<const char*, kPeriodRuns> kPeriodControlFiles = {"MONTH.CTL", "MONTH.CTL", "DAYS.CTL",
                                                                      "LAST.CTL"};

// Of one build: each period run's time a round, and its peak resident size.
struct BuildPeriods {
    std::array<std::vector<double>, kPeriodRuns> ms;
    std::array<long, kPeriodRuns> peakKiB{};
};

struct PeriodTimings {
    std::vector<double> lifetimeMs;      // brennik's default run, a time a round
    std::vector<BuildPeriods> builds;    // brennik's, then the others'
    std::vector<double> readMs, copyMs;  // the plain floors: the history read, and copied durably
};

// The floor of a period run's own work, in plain C: the history read once in
// 64 KiB blocks, and, for the day's first run, written once more into a new
// file, synced.
double readHistory(const std::string& board, bool write) {
    auto start = std::chrono::steady_clock::now();
    int in = ::open((board + "/HISTORY.KEPT").c_str(), O_RDONLY);
    int out = write ? ::open((board + "/FLOOR.HST").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    std::vector<char> block(65536);
    ssize_t got = 0;
    while (in >= 0 && (got = ::read(in, block.data(), block.size())) > 0)
        if (out >= 0 && ::write(out, block.data(), static_cast<std::size_t>(got)) != got) break;
    if (out >= 0) {
        ::fdatasync(out);
        ::close(out);
    }
    if (in >= 0) ::close(in);
    double ms = sinceMs(start, std::chrono::steady_clock::now());
    ::unlink((board + "/FLOOR.HST").c_str());
    return ms;
}

// Each build's day in every round, in an order that turns: yesterday's
// history put back, its first run of the month, and its later runs; and
// brennik's default run at its turn among them.
PeriodTimings measurePeriods(const std::string& board, const std::vector<std::string>& builds, unsigned rounds) {
    PeriodTimings t;
    t.builds.resize(builds.size());
    const std::size_t turns = builds.size() + 1;  // the default run's turn last
    for (unsigned round = 0; round <= rounds; ++round) {
        double lifetime = 0;
        std::vector<std::array<double, kPeriodRuns>> ms(builds.size());
        for (std::size_t turn = 0; turn < turns; ++turn) {
            std::size_t at = (turn + round) % turns;
            if (at == builds.size()) {
                lifetime = runIn(board, {builds[0]}).milliseconds;
                continue;
            }
            copyFile(board + "/HISTORY.KEPT", board + "/BRENNIK.HST");
            // The later runs in an order that turns too.
            std::array<PeriodRun, kPeriodRuns> order = {MonthFirst, MonthLater, DaysLater, LastLater};
            if (round % 2) order = {MonthFirst, LastLater, DaysLater, MonthLater};
            for (PeriodRun run : order) {
                Sample sample = runIn(board, {builds[at], "-F", kPeriodControlFiles[run]});
                ms[at][run] = sample.milliseconds;
                t.builds[at].peakKiB[run] = std::max(t.builds[at].peakKiB[run], sample.peakKiB);
            }
        }
        double read = readHistory(board, false), copy = readHistory(board, true);
        // The first round warms the cache.
        if (round == 0) continue;
        t.lifetimeMs.push_back(lifetime);
        for (std::size_t build = 0; build < builds.size(); ++build)
            for (std::size_t run = 0; run < kPeriodRuns; ++run) t.builds[build].ms[run].push_back(ms[build][run]);
        t.readMs.push_back(read);
        t.copyMs.push_back(copy);
    }
    return t;
}

// ---- The outputs of other builds --------------------------------------------------

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A run with its standard output and console kept: what it left, by name.
std::vector<std::pair<std::string, std::string>> runKept(const std::string& board,
                                                         const std::vector<std::string>& command) {
    const std::string out = board + "/.bench-stdout", console = board + "/.bench-console";
    pid_t child = ::fork();
    if (child == 0) {
        takeStreams(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                    ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        execIn(board, command);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::pair<std::string, std::string>> left = {
        {"exit status", std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)},
        {"standard output", contentOf(out)},
        {"console", contentOf(console)}};
    for (const char* name : {"BULLET01.ASC", "BULLET01.ANS", "BULLET01.BBS", "BRENNIK.HST"})
        left.emplace_back(name, contentOf(board + "/" + name));
    ::unlink(out.c_str());
    ::unlink(console.c_str());
    return left;
}

// What a build's day on a period board leaves, run after run, from
// yesterday's history: the month's first run and its later runs, then a
// default run.
std::vector<std::pair<std::string, std::string>> outputsOfADay(const std::string& board, const std::string& build) {
    copyFile(board + "/HISTORY.KEPT", board + "/BRENNIK.HST");
    std::vector<std::pair<std::string, std::string>> left;
    for (std::size_t run = 0; run <= kPeriodRuns; ++run) {
        std::vector<std::string> command = {build};
        if (run < kPeriodRuns) command.insert(command.end(), {"-F", kPeriodControlFiles[run]});
        const std::string named = run < kPeriodRuns ? std::string(kPeriodControlFiles[run]) : "the default";
        for (auto& [what, bytes] : runKept(board, command))
            left.emplace_back(named + " run #" + std::to_string(run + 1) + ", " + what, std::move(bytes));
    }
    return left;
}

// Whether every other build leaves what brennik leaves, said of each.
bool sameOutputs(const std::string& board, const std::vector<std::string>& builds) {
    auto expected = outputsOfADay(board, builds[0]);
    bool same = true;
    for (std::size_t other = 1; other < builds.size(); ++other) {
        auto left = outputsOfADay(board, builds[other]);
        std::string differs;
        for (std::size_t i = 0; i < expected.size() && differs.empty(); ++i)
            if (left[i].second != expected[i].second) differs = left[i].first;
        std::printf("  outputs of %s: %s\n", builds[other].c_str(),
                    differs.empty() ? "byte for byte brennik's" : ("DIFFER: " + differs).c_str());
        same = same && differs.empty();
    }
    return same;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: brennik-bench BRENNIK BASELINE MKUSERDAT WORK_DIRECTORY [ROUNDS [OTHER_BRENNIK...]]\n");
        return 2;
    }
    std::string brennik = argv[1], baseline = argv[2], mkuserdat = argv[3], work = argv[4];
    unsigned rounds = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 21;
    ::mkdir(work.c_str(), 0777);
    std::vector<std::vector<std::string>> commands = {{brennik}, {baseline}, {baseline, "--names"}};
    // Other builds, timed in the same rounds: each change's own effect,
    // which runs minutes apart could not tell from the machine's load.
    for (int other = 6; other < argc; ++other) commands.push_back({argv[other]});
    constexpr std::array<unsigned, 3> kSizes = {100, 10922, 65535};
    // brennik / floor at each size, warm and cold: no slower than the floor
    // on a small board, well below it on large ones.
    constexpr std::array<std::array<double, 3>, 2> kTargets = {{{1.0, 0.65, 0.55}, {1.0, 0.75, 0.65}}};
    std::vector<std::string> boards;
    for (unsigned users : kSizes) boards.push_back(makeBoard(work, mkuserdat, users));
    std::string smallest = makeBoard(work, mkuserdat, 10);

    std::string loadBefore = load();
    std::printf("Brennik benchmark: %u rounds, alternating, medians of each round's ratio; %ld cores\n",
                rounds, ::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("floor: the design's I/O in plain C; same I/O: the floor doing brennik's own reads and syncs\n");

    bool met = true;
    bool periodsMet = true;
    std::vector<long> peaks;
    for (bool cold : {false, true}) {
        if (cold && !dropUserFile(boards[0])) {
            std::printf("\nCold: not measured (this file system keeps USER.DAT in the page cache)\n");
            break;
        }
        std::printf(cold ? "\nCold (USER.DAT dropped from the page cache before each run):\n"
                         : "\nWarm page cache:\n");
        std::printf("  %8s  %10s  %10s  %13s  %13s  %15s\n", "users", "brennik", "floor", "brennik/floor",
                    "middle half", "brennik/same I/O");
        for (std::size_t i = 0; i < kSizes.size(); ++i) {
            Timings t = measure(boards[i], commands, rounds, cold);
            std::vector<double> ratio = ratios(t, Brennik, Floor);
            // The spread: the middle half of the rounds' ratios lies between these.
            std::printf("  %8s  %7.2f ms  %7.2f ms  %13.3f  %6.3f-%.3f  %15.3f", thousands(kSizes[i]).c_str(),
                        median(t.ms[Brennik]), median(t.ms[Floor]), median(ratio), quantile(ratio, 0.25),
                        quantile(ratio, 0.75), median(ratios(t, Brennik, SameIo)));
            double target = kTargets[cold][i];
            bool within = median(ratio) <= target;
            std::printf("   target at most %.2f: %s", target, within ? "met" : "MISSED");
            if (kSizes[i] == 100) {
                std::vector<double> difference;
                for (std::size_t round = 0; round < rounds; ++round)
                    difference.push_back(t.ms[Brennik][round] - t.ms[Floor][round]);
                std::printf("; fixed cost %+.2f ms", median(difference));
            }
            std::printf("\n");
            for (std::size_t other = kFirstOther; other < commands.size(); ++other) {
                std::vector<double> its = ratios(t, other, Floor), against = ratios(t, Brennik, other);
                std::printf("  %8s  %7.2f ms  %10s  %13.3f  %6.3f-%.3f   brennik / it %.3f (%.3f-%.3f): %s\n", "",
                            median(t.ms[other]), "", median(its), quantile(its, 0.25), quantile(its, 0.75),
                            median(against), quantile(against, 0.25), quantile(against, 0.75),
                            commands[other][0].c_str());
            }
            met = met && within;
            if (!cold) peaks.push_back(t.peakKiB);
        }
    }

    reportPhases(boards, std::vector<unsigned>(kSizes.begin(), kSizes.end()), brennik, markerLibrary(), rounds);

    std::printf("\nPeriods beside a default run (warm page cache; a history of the 62 days before %s, every user's "
                "totals changed each day, of which a run of that day keeps those a period still reaches; each the "
                "median of the rounds' own ratios to their default run, and the middle half of them):\n",
                daysAgo(0).c_str());
    std::printf("  %8s  %9s  %9s  %22s  %22s  %22s  %22s  %11s  %10s  %10s\n", "users", "history", "default",
                "MONTH first", "MONTH later", "DAYS 31 later", "LAST MONTH later", "floor f / l", "peak first",
                "peak later");
    std::vector<std::string> builds = {brennik};
    for (std::size_t other = kFirstOther; other < commands.size(); ++other) builds.push_back(commands[other][0]);
    bool outputsSame = true;
    for (std::size_t size = 1; size < kSizes.size(); ++size) {
        const unsigned users = kSizes[size];
        std::string board = makePeriodBoard(boards[size], mkuserdat, users);
        if (builds.size() > 1) outputsSame = sameOutputs(board, builds) && outputsSame;
        PeriodTimings t = measurePeriods(board, builds, rounds);
        struct stat history {};
        ::stat((board + "/HISTORY.KEPT").c_str(), &history);
        const double lifetime = median(t.lifetimeMs);
        std::array<double, kPeriodRuns> ratio{};
        for (std::size_t build = 0; build < builds.size(); ++build) {
            const BuildPeriods& b = t.builds[build];
            if (build == 0) {
                std::printf("  %8s  %6.1f MB  %6.2f ms", thousands(users).c_str(),
                            static_cast<double>(history.st_size) / 1e6, lifetime);
            } else {
                std::printf("  %8s  %9s  %9s", "", "", "");
            }
            for (std::size_t run = 0; run < kPeriodRuns; ++run) {
                std::vector<double> r = roundRatios(b.ms[run], t.lifetimeMs);
                if (build == 0) ratio[run] = median(r);
                std::printf("  %6.2f ms %4.2fx %4.2f-%4.2f", median(b.ms[run]), median(r), quantile(r, 0.25),
                            quantile(r, 0.75));
            }
            long later = std::max({b.peakKiB[MonthLater], b.peakKiB[DaysLater], b.peakKiB[LastLater]});
            if (build == 0) {
                std::printf("  %4.2f / %4.2f  %6ld KiB  %6ld KiB\n", median(roundRatios(t.copyMs, t.lifetimeMs)) + 1,
                            median(roundRatios(t.readMs, t.lifetimeMs)) + 1, b.peakKiB[MonthFirst], later);
            } else {
                std::printf("  %11s  %6ld KiB  %6ld KiB: %s\n", "", b.peakKiB[MonthFirst], later,
                            builds[build].c_str());
            }
        }
        if (users == 65535) {
            bool times = ratio[MonthFirst] <= 1.6 && ratio[MonthLater] <= 1.3;
            long peak = std::max({t.builds[0].peakKiB[MonthFirst], t.builds[0].peakKiB[MonthLater],
                                  t.builds[0].peakKiB[DaysLater], t.builds[0].peakKiB[LastLater]});
            bool small = peak <= 16384;
            std::printf("  targets at 65,535: MONTH first at most 1.6x, later at most 1.3x: %s; peak resident at "
                        "most 16 MiB: %s\n",
                        times ? "met" : "MISSED", small ? "met" : "MISSED");
            periodsMet = times && small;
        }
    }
    periodsMet = periodsMet && outputsSame;

    long base = measure(smallest, {commands[Brennik]}, rounds, false).peakKiB;
    long growth = peaks[1] - base;
    std::printf("\nPeak resident size of brennik: %ld KiB at 10 users; growth %ld KiB at 100, %ld KiB at 10,922 "
                "(target at most 512: %s), %ld KiB at 65,535\n",
                base, peaks[0] - base, growth, growth <= 512 ? "met" : "MISSED", peaks[2] - base);
    met = met && growth <= 512 && periodsMet;
    std::printf("Load average (1, 5, 15 minutes): %s before, %s after\n", loadBefore.c_str(), load().c_str());
    return met ? 0 : 1;
}
