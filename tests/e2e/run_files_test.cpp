// SPDX-License-Identifier: MIT
// End-to-end tests of the run's one list of files: no output of a run lands
// on another file of it (the user file, the control file, the board's
// history, an index file, another rendering), however its name is spelled,
// decided by what the name leads to, with the other outputs still made; a
// check names each such output at its line; and the directories a run syncs
// and lets itself name files in are those of its outputs, by layout.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/board.hpp"
#include "e2e/host.hpp"

namespace brennik::test {
namespace {

struct LandingCase : NamedCase {
    std::string control;
    std::function<void(const Board&)> prepare;
    std::vector<std::string> arguments;
    std::string refused;   // the output's name, as the messages give it
    std::string cause;     // the console's reason
    std::string landedOn;  // the file that must stay as it was
    int line;              // the control file's line that names the output
    std::string keyword;
};

void nothing(const Board&) {}

class Landings : public testing::TestWithParam<LandingCase> {};

// The output is an "Open error" with its reason, told at its turn; the
// file it would have replaced is untouched; every other output is made; the
// run ends with status 1. A check tells the same at the output's line.
TEST_P(Landings, AreRefusedAndLeaveTheFileTheyWouldReplace) {
    const LandingCase& c = GetParam();
    Board board(smallBoard(), c.control);
    c.prepare(board);
    const std::string before = readFile(board.file(c.landedOn));
    std::vector<std::string> check = c.arguments;
    check.insert(check.begin(), "--check");
    ProgramResult checked = board.run(check);
    EXPECT_EQ(checked.status, 1);
    const std::string controlName = c.arguments.empty() ? "BRENNIK.CTL" : c.arguments.back();
    EXPECT_NE(checked.standardOutput.find(controlName + ":" + std::to_string(c.line) + ": " + c.keyword + ": " +
                                          c.refused + ": " + c.cause + "\n"),
              std::string::npos)
        << checked.standardOutput;

    ProgramResult result = board.run(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open error on " + c.refused + ".\n");
    EXPECT_NE(result.standardError.find("brennik: " + c.refused + ": " + c.cause + "\r\n"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(readFile(board.file(c.landedOn)), before);
    struct stat info {};
    // The renderings the row does not refuse are made.
    for (const std::string& name : {std::string("BULLET01.ASC"), std::string("BULLET01.BBS")})
        if (c.control.find("PATH") == std::string::npos && name != c.refused) {
            EXPECT_EQ(::stat(board.file(name).c_str(), &info), 0) << name;
        }
}

const std::string kUserFile = "it is the run's user file";
const std::string kControlFile = "it is the run's control file";
const std::string kHistory = "it is the board's history";
const std::string kIndexFile = "it is one of the run's index files";
const std::string kOutput = "it is another file the run writes";

INSTANTIATE_TEST_SUITE_P(
    Outputs, Landings,
    testing::Values(
        LandingCase{"TheJsonFileOnTheUserFile", "JSON USER.DAT\n", nothing, {}, "USER.DAT", kUserFile, "USER.DAT", 1, "JSON"},
        LandingCase{"InAnotherCase", "JSON user.dat\n", nothing, {}, "user.dat", kUserFile, "USER.DAT", 1, "JSON"},
        LandingCase{"ThroughTheBoardItself", "JSON ./USER.DAT\n", nothing, {}, "./USER.DAT", kUserFile, "USER.DAT", 1,
                    "JSON"},
        LandingCase{"ThroughADirectoryAndBack", "JSON bullets/../user.dat\n",
                    [](const Board& b) { ASSERT_EQ(::mkdir(b.file("bullets").c_str(), 0755), 0); }, {},
                    "bullets/../user.dat", kUserFile, "USER.DAT", 1, "JSON"},
        LandingCase{"ThroughTheRunningUsersLink", "JSON top.json\n",
                    [](const Board& b) { ASSERT_EQ(::symlink("USER.DAT", b.file("top.json").c_str()), 0); }, {},
                    "top.json", kUserFile, "USER.DAT", 1, "JSON"},
        LandingCase{"AsAHardLinkOfIt", "JSON top.json\n",
                    [](const Board& b) { ASSERT_EQ(::link(b.file("USER.DAT").c_str(), b.file("top.json").c_str()), 0); },
                    {}, "top.json", kUserFile, "USER.DAT", 1, "JSON"},
        LandingCase{"OnTheControlFile", "JSON brennik.ctl\n", nothing, {}, "brennik.ctl", kControlFile, "BRENNIK.CTL", 1,
                    "JSON"},
        // A run without a period never reads the history, and still leaves
        // it to the runs that do.
        LandingCase{"OnTheHistoryOfARunWithoutAPeriod", "JSON BRENNIK.HST\n",
                    [](const Board& b) { writeFile(b.file("BRENNIK.HST"), "the monthly bulletin's history"); }, {},
                    "BRENNIK.HST", kHistory, "BRENNIK.HST", 1, "JSON"},
        LandingCase{"OnAHistoryStillToBeMade", "PERIOD MONTH\nJSON brennik.hst\n", nothing, {}, "brennik.hst", kHistory,
                    "USER.DAT", 2, "JSON"},
        LandingCase{"OnAnIndexFile", "JSON calls.qdx\n", nothing, {}, "calls.qdx", kIndexFile, "USER.DAT", 1, "JSON"},
        // A FIFO planted at an index file's name is no device the outputs
        // share: the output lands on the index file all the same.
        LandingCase{"OnAFifoAtAnIndexFilesName", "JSON calls.qdx\n",
                    [](const Board& b) { ASSERT_EQ(::mkfifo(b.file("calls.qdx").c_str(), 0600), 0); }, {}, "calls.qdx",
                    kIndexFile, "USER.DAT", 1, "JSON"},
        LandingCase{"OnARendering", "JSON BULLET01.ANS\n", nothing, {}, "BULLET01.ANS", kOutput, "USER.DAT", 1, "JSON"},
        LandingCase{"ThePageOnTheJsonFile", "JSON top.json\nPAGE TOP.JSON\n", nothing, {}, "TOP.JSON", kOutput,
                    "USER.DAT", 2, "PAGE"},
        LandingCase{"TheJsonFileOnATemplate", "TEMPLATE art.ans podium.ans\nJSON ART.ANS\n",
                    [](const Board& b) { writeFile(b.file("art.ans"), "@C01N@"); }, {}, "ART.ANS",
                    "it is one of the run's templates", "art.ans", 2, "JSON"},
        LandingCase{"ThePageOnTheUserFile", "PAGE ./user.dat\n", nothing, {}, "./user.dat", kUserFile, "USER.DAT", 1,
                    "PAGE"},
        // A rendering on a control file named like one, by -F.
        LandingCase{"ARenderingOnTheControlFile", "PATH TOP\n",
                    [](const Board& b) { writeFile(b.file("TOP.ANS"), "PATH TOP\n"); }, {"-F", "TOP.ANS"}, "TOP.ANS",
                    kControlFile, "TOP.ANS", 1, "PATH"}),
    caseName);

// A device or FIFO is written into, never replaced: two outputs that lead to
// the same one both write it.
TEST(Landings, ADeviceTwoOutputsShareTakesBoth) {
    Board board(smallBoard(), "JSON sink.json\n");
    const std::string device = ownNullDevice(board.file("dev"));
    ASSERT_EQ(::symlink(device.c_str(), board.file("BULLET01.BBS").c_str()), 0);
    ASSERT_EQ(::symlink(device.c_str(), board.file("sink.json").c_str()), 0);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(board.run({"--check"}).status, 0);
}

// ---- The directories synced ---------------------------------------------------

struct SyncCase : NamedCase {
    std::string control;
    std::vector<std::string> directories;  // made in the board, "" for the board itself
    std::function<void(const Board&)> prepare;
    std::vector<std::string> synced;  // each once, "" for the board itself
    std::string injected = {};        // strace's injection of a failure
    int status = 0;
};

class SyncedDirectories : public testing::TestWithParam<SyncCase> {};

// Each directory a new file was named in is synced once, after the last of
// them, and no other: the renames last, whatever the layout.
TEST_P(SyncedDirectories, AreEachOutputsDirectoryOnce) {
    const SyncCase& c = GetParam();
    SKIP_WITHOUT_STRACE("watch the syncs");
    Board board(smallBoard(), c.control);
    for (const std::string& directory : c.directories) ASSERT_EQ(::mkdir(board.file(directory).c_str(), 0755), 0);
    c.prepare(board);
    TempDir traces;
    std::vector<std::string> options = {"-y", "-o", traces.file("trace"), "-e", "trace=fsync,fdatasync"};
    if (!c.injected.empty()) options.insert(options.end(), {"-e", c.injected});
    ProgramResult run = runUnderStrace(board.dir.path, options);
    SKIP_IF_STRACE_REFUSED(run);
    EXPECT_EQ(run.status, c.status) << run.standardOutput;
    std::vector<std::string> synced;
    std::istringstream lines(readFile(traces.file("trace")));
    for (std::string line; std::getline(lines, line);) {
        std::size_t open = line.find('<'), close = line.find(">)");
        if (!line.starts_with("fsync(") || open == std::string::npos || close == std::string::npos) continue;
        std::string path = line.substr(open + 1, close - open - 1);
        synced.push_back(path == board.dir.path ? "" : path.substr(board.dir.path.size() + 1));
    }
    std::sort(synced.begin(), synced.end());
    EXPECT_EQ(synced, c.synced);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SyncedDirectories,
    testing::Values(
        SyncCase{"TheBoardAlone", "", {}, nothing, {""}},
        SyncCase{"TheJsonFileInADirectoryOfItsOwn", "JSON json/top.json\n", {"json"}, nothing, {"", "json"}},
        SyncCase{"TheHistorysBesideBulletinsElsewhere", "PATH bullets/top\nPERIOD MONTH\n", {"bullets"}, nothing,
                 {"", "bullets"}},
        SyncCase{"RenderingsInTwoDirectoriesOneByALink", "PATH bullets/top\n", {"bullets", "other"},
                 [](const Board& b) {
                     writeFile(b.file("other/real.ANS"), "old");
                     ASSERT_EQ(::symlink("../other/real.ANS", b.file("bullets/top.ANS").c_str()), 0);
                 },
                 {"bullets", "other"}},
        // The JSON file's new file fails its sync (the fourth, after the
        // renderings'): nothing was named in its directory.
        SyncCase{"NotTheDirectoryOfAFileThatFailed", "JSON json/top.json\n", {"json"}, nothing, {""},
                 "inject=fdatasync:error=EIO:when=4", 1}),
    caseName);

// ---- The directories confined ------------------------------------------------

struct LayerCase : NamedCase {
    std::string control;
    std::vector<std::string> directories;  // made in the board
    int runsBefore;                        // earlier runs of the same day
    // The directories each layer lets the run name and remove files in,
    // "" for the board itself.
    std::vector<std::string> first, second;
};

class ConfinedDirectories : public testing::TestWithParam<LayerCase> {};

// The directories of the board that each layer's rules take (a build's own
// rules lie outside it), from a trace of the run.
std::vector<std::vector<std::string>> layersOf(const std::string& trace, const std::string& board) {
    std::vector<std::vector<std::string>> layers;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("landlock_create_ruleset({") != std::string::npos) layers.emplace_back();
        std::size_t rule = line.find("parent_fd=");
        if (line.find("landlock_add_rule(") == std::string::npos || rule == std::string::npos || layers.empty())
            continue;
        std::size_t open = line.find('<', rule), close = line.find('>', open);
        std::string path = line.substr(open + 1, close - open - 1);
        if (path == board) layers.back().push_back("");
        else if (path.starts_with(board + "/")) layers.back().push_back(path.substr(board.size() + 1));
    }
    for (std::vector<std::string>& layer : layers) std::sort(layer.begin(), layer.end());
    return layers;
}

// The first layer takes the board and the outputs' directories, the second
// only the directories a new file is still to be named in: the board's only
// where something is published there, the history's only on a day it records.
TEST_P(ConfinedDirectories, AreTheBoardThenOnlyThoseStillToBeNamedIn) {
    const LayerCase& c = GetParam();
    SKIP_WITHOUT_STRACE("watch the layers' rules");
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    Board board(smallBoard(), c.control);
    for (const std::string& directory : c.directories) ASSERT_EQ(::mkdir(board.file(directory).c_str(), 0755), 0);
    EnvironmentVariable zone("TZ", "UTC");
    const std::string noon = "@2026-06-15 12:00:00";
    for (int before = 0; before < c.runsBefore; ++before) {
        ProgramResult earlier = runUnderStraceAt(board.dir.path, noon, {"-o", "/dev/null"});
        SKIP_IF_STRACE_REFUSED(earlier);
        ASSERT_EQ(earlier.status, 0) << earlier.standardOutput;
    }
    TempDir traces;
    ProgramResult run = runUnderStraceAt(board.dir.path, noon,
                                         {"-y", "-o", traces.file("trace"), "-e",
                                          "trace=landlock_create_ruleset,landlock_add_rule"});
    SKIP_IF_STRACE_REFUSED(run);
    EXPECT_EQ(run.status, 0) << run.standardOutput;
    std::vector<std::vector<std::string>> layers = layersOf(readFile(traces.file("trace")), board.dir.path);
    if (layers.empty()) GTEST_SKIP() << "no Landlock here";
    EXPECT_EQ(layers, (std::vector<std::vector<std::string>>{c.first, c.second}));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ConfinedDirectories,
    testing::Values(LayerCase{"TheBoardAlone", "", {}, 0, {""}, {""}},
                    LayerCase{"BulletinsElsewhere", "PATH bullets/top\n", {"bullets"}, 0, {"", "bullets"}, {"bullets"}},
                    LayerCase{"AHistoryThatRecordsToday", "PATH bullets/top\nPERIOD MONTH\n", {"bullets"}, 0,
                              {"", "bullets"}, {"", "bullets"}},
                    LayerCase{"AHistoryThatRecordedTodayAlready", "PATH bullets/top\nPERIOD MONTH\n", {"bullets"}, 1,
                              {"", "bullets"}, {"bullets"}}),
    caseName);

}  // namespace
}  // namespace brennik::test
