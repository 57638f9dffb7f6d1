// SPDX-License-Identifier: MIT
// The I/O a run does, seen in its system calls: the reads of USER.DAT, how
// it is opened, the syncs that make the bulletins durable.

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "e2e/board.hpp"
#include "e2e/host.hpp"

namespace brennik::test {
namespace {

bool haveStrace() { return ::access("/usr/bin/strace", X_OK) == 0; }

// The calls of a trace made with -y on a descriptor of a file of that name,
// each as "call size @offset" (reads) or the call's name alone.
std::vector<std::string> callsOn(const std::string& trace, const std::string& fileName) {
    static const std::regex positioned(R"(^(\w+)\(\d+<[^>]*>, .*, (\d+), (\d+)\) += -?\d+)");
    std::vector<std::string> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::size_t path = line.find("/" + fileName + ">");
        if (path == std::string::npos || line.find('(') > path) continue;
        std::smatch match;
        if (std::regex_search(line, match, positioned)) {
            calls.push_back(match[1].str() + " " + match[2].str() + " @" + match[3].str());
        } else {
            calls.push_back(line.substr(0, line.find('(')));
        }
    }
    return calls;
}

// ---- The reads of USER.DAT ----------------------------------------------------

std::vector<std::string> namesAt(std::initializer_list<int> records) {
    std::vector<std::string> reads;
    for (int record : records) reads.push_back("pread64 35 @" + std::to_string((record - 1) * 1024));
    return reads;
}

// Each pass reads the file in one block (seven records), then each
// candidate's name in one read of the 35 bytes an index record keeps, best
// first; no whole record is read a second time.
TEST(UserFileReads, AreOneBlockAPassAndOneReadOfTheNamesBytesPerCandidate) {
    if (!haveStrace()) GTEST_SKIP() << "no strace here to watch the reads";
    Board board;
    TempDir traces;
    ProgramResult result = runUnderStrace(
        board.dir.path, {"-y", "-o", traces.file("trace"), "-e", "trace=read,pread64,readv,preadv,preadv2"});
    if (straceRefused(result)) GTEST_SKIP() << "strace cannot trace here: " << result.standardError;
    ASSERT_EQ(result.status, 0) << result.standardOutput;
    std::vector<std::string> expected;
    const std::string block = "pread64 7168 @0";
    // Callers BOB, ALICE, CAROL, FRANK; downloaders FRANK, ALICE, BOB;
    // uploaders CAROL, ALICE, FRANK.
    for (const std::vector<std::string>& names :
         {namesAt({3, 2, 4, 7}), namesAt({7, 2, 3}), namesAt({4, 2, 7})}) {
        expected.push_back(block);
        expected.insert(expected.end(), names.begin(), names.end());
    }
    EXPECT_EQ(callsOn(readFile(traces.file("trace")), "USER.DAT"), expected);
}

}  // namespace
}  // namespace brennik::test
