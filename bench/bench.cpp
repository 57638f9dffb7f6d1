// SPDX-License-Identifier: MIT
// make bench: times brennik against the I/O floor and three plain reads of
// the user file, alternating the three in every round on a warm page cache,
// and reports medians, peak memory and how the cost grows with the board.
//
//   brennik-bench BRENNIK BASELINE MKUSERDAT WORK_DIRECTORY [ROUNDS]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
    double milliseconds;
    long peakKiB;
};

Sample runIn(const std::string& directory, const std::vector<std::string>& command) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: %s failed in %s\n", command[0].c_str(), directory.c_str());
        std::exit(2);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string makeBoard(const std::string& work, const std::string& mkuserdat, unsigned users) {
    std::string board = work + "/board-" + std::to_string(users);
    ::mkdir(board.c_str(), 0777);
    runIn(board, {mkuserdat, "--random", std::to_string(users), "USER.DAT", "42"});
    std::FILE* control = std::fopen((board + "/BRENNIK.CTL").c_str(), "w");
    if (control) std::fclose(control);
    return board;
}

struct Timings {
    std::vector<double> brennik, baseline, unsynced, cat;
    long brennikPeak = 0;
};

Timings measure(const std::string& board, const std::string& brennik, const std::string& baseline,
                unsigned rounds) {
    const std::vector<std::string> brennikRun = {brennik}, baselineRun = {baseline},
                                   unsyncedRun = {baseline, "--no-sync"},
                                   catRun = {"/bin/cat", "USER.DAT", "USER.DAT", "USER.DAT"};
    // Warm the page cache and the binaries.
    runIn(board, brennikRun);
    runIn(board, baselineRun);
    runIn(board, catRun);
    Timings t;
    for (unsigned round = 0; round < rounds; ++round) {
        Sample b = runIn(board, brennikRun);
        t.brennik.push_back(b.milliseconds);
        t.brennikPeak = std::max(t.brennikPeak, b.peakKiB);
        t.baseline.push_back(runIn(board, baselineRun).milliseconds);
        t.unsynced.push_back(runIn(board, unsyncedRun).milliseconds);
        t.cat.push_back(runIn(board, catRun).milliseconds);
    }
    return t;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: brennik-bench BRENNIK BASELINE MKUSERDAT WORK_DIRECTORY [ROUNDS]\n");
        return 2;
    }
    std::string brennik = argv[1], baseline = argv[2], mkuserdat = argv[3], work = argv[4];
    unsigned rounds = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 21;
    ::mkdir(work.c_str(), 0777);

    bool met = true;
    std::printf("Brennik benchmark: %u rounds, alternating, medians, warm page cache\n\n", rounds);

    std::string largest = makeBoard(work, mkuserdat, 10922);
    Timings at = measure(largest, brennik, baseline, rounds);
    double b = median(at.brennik), floor = median(at.baseline), cat = median(at.cat);
    std::printf("10,922 users (%.1f MB):\n", 10922 * 1024 / 1e6);
    std::printf("  brennik             %8.2f ms\n", b);
    std::printf("  I/O floor baseline  %8.2f ms\n", floor);
    std::printf("  cat USER.DAT x3     %8.2f ms\n", cat);
    std::printf("  brennik / floor     %8.2f   (target at most 1.20) %s\n", b / floor, b / floor <= 1.2 ? "met" : "MISSED");
    std::printf("  brennik / cat x3    %8.2f   (the price of the positioned reads)\n", b / cat);
    std::printf("  durability          %8.2f ms (the floor's syncs: with them against without)\n\n",
                floor - median(at.unsynced));
    met = met && b / floor <= 1.2;

    std::string smallest = makeBoard(work, mkuserdat, 10);
    Timings small = measure(smallest, brennik, baseline, rounds);
    long growth = at.brennikPeak - small.brennikPeak;
    std::printf("Peak resident size: %ld KiB at 10 users, %ld KiB at 10,922 users, growth %ld KiB "
                "(target at most 256) %s\n\n",
                small.brennikPeak, at.brennikPeak, growth, growth <= 256 ? "met" : "MISSED");
    met = met && growth <= 256;

    // A run's fixed part (start-up, the three bulletin files) is what 10 users
    // cost; what grows with the board is the rest.
    double fixed = median(small.brennik);
    std::printf("Scaling (medians; per user: the time above a 10-user run's %.2f ms):\n", fixed);
    std::printf("  %6s  %10s  %10s  %14s\n", "users", "brennik", "floor", "per user");
    for (unsigned users : {1000u, 5000u, 10922u}) {
        Timings t = users == 10922 ? at : measure(makeBoard(work, mkuserdat, users), brennik, baseline, rounds);
        double ms = median(t.brennik);
        std::printf("  %6u  %7.2f ms  %7.2f ms  %8.3f us\n", users, ms, median(t.baseline),
                    (ms - fixed) * 1000 / users);
    }
    return met ? 0 : 1;
}
