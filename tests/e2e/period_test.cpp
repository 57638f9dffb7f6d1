// SPDX-License-Identifier: MIT
// Runs with a period on boards of their own: the first run of all, two
// control files with different periods on one history day after day, nodes
// at once, a default run that never touches the history, a history that
// cannot be read, and the rankings as JSON checked against their schema.
// The date is set from outside with Debian's faketime; a sanitized build
// cannot have it preloaded, and skips what needs it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ostream>
#include <regex>
#include <sstream>
#include <thread>

#include "core/calendar.hpp"
#include "e2e/board.hpp"
#include "e2e/host.hpp"
#include "ranking/history_format.hpp"
#include "support/history_days.hpp"
#include "support/expected_bulletin.hpp"

namespace brennik::test {
namespace {

const std::string kHistory = "BRENNIK.HST";
const std::string kSchema = BRENNIK_DOCS_DIR "/rankings.schema.json";

// The JSON files against the schema, by Debian's python3-jsonschema.
void expectValidJson(const std::vector<std::string>& paths) {
    std::vector<std::string> arguments = {BRENNIK_SUPPORT_DIR "/validate_json.py", kSchema};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    ProgramResult checked = runProgram("/usr/bin/python3", arguments, "/");
    if (checked.status == 77 || checked.status == 127) GTEST_SKIP() << "no python3-jsonschema here: " << checked.standardOutput;
    EXPECT_EQ(checked.status, 0) << checked.standardOutput << checked.standardError;
}

// The days a history holds, oldest first, and its version.
std::vector<std::string> historyDays(const std::string& path, unsigned version = kHistoryVersion) {
    std::string bytes = readFile(path);
    File file = memoryFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    HistoryLayout layout;
    if (readHistoryLayout(file, layout) || layout.version != version) return {"not a history of version " + std::to_string(version)};
    std::vector<std::string> days;
    if (version == 1) {
        readFirstFormat(file, layout, [&](Day day, Snapshot&) {
            days.push_back(isoDate(day));
            return true;
        });
        return days;
    }
    for (const SectionPlace& section : layout.sections) days.insert(days.begin(), isoDate(section.day));
    return days;
}

void setUsers(const Board& board, const std::vector<tools::UserSpec>& users) {
    writeFile(board.file("USER.DAT"), tools::buildUserFile(users));
}

TEST(Periods, TheFirstRunOfAllListsNoOneAndSaysSo) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    Board board(smallBoard(), "PERIOD MONTH\nTITLE This Month\nJSON top.json\n");
    ProgramResult result = runOn(board, "2026-06-15");
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_NE(result.standardError.find("Reading Control File BRENNIK.CTL.\r\n\r\n"
                                        "Starting the history BRENNIK.HST: nothing to count yet, no one is listed.\r\n"
                                        "\r\nAllocating Space for 7 users without SysOp."),
              std::string::npos)
        << result.standardError;
    ExpectedInput nobody;
    nobody.title = "This Month";
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(nobody));
    EXPECT_EQ(historyDays(board.file(kHistory)), std::vector<std::string>{"2026-06-15"});
    struct stat info {};
    ASSERT_EQ(::stat(board.file(kHistory).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(board.file("top.json")),
              "{\n  \"title\": \"This Month\",\n  \"time\": \"2026-06-15T12:00:00+00:00\",\n"
              "  \"period\": \"MONTH\",\n  \"from\": \"2026-06-15\",\n  \"to\": null,\n"
              "  \"callers\": [],\n  \"downloaders\": [],\n  \"uploaders\": []\n}\n");
    expectValidJson({board.file("top.json")});
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BRENNIK.HST", "BULLET01.ANS", "BULLET01.ASC",
                                                       "BULLET01.BBS", "USER.DAT", "top.json"}));
}

// A board that runs a monthly and a weekly bulletin every day: both count
// from one history, which takes one snapshot a day, at the day's first run.
TEST(Periods, TwoControlFilesWithDifferentPeriodsShareOneHistory) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    Board board(smallBoard());
    writeFile(board.file("MONTH.CTL"), "PERIOD MONTH\nPATH MONTH\nJSON month.json\n");
    writeFile(board.file("WEEK.CTL"), "PERIOD WEEK\nPATH WEEK\nJSON week.json\n");
    tools::UserSpec sysop = smallBoard()[0];
    // Monday 2026-06-29; July begins on the Wednesday.
    std::vector<BoardDay> days = {
        {"2026-06-20", {sysop, someone("ALICE", 10, 0, 100), someone("BOB", 20, 5, 0)}},
        {"2026-06-29", {sysop, someone("ALICE", 14, 0, 100), someone("BOB", 21, 5, 0)}},
        {"2026-07-01", {sysop, someone("ALICE", 15, 0, 150), someone("BOB", 30, 5, 0), someone("CAROL", 2, 1, 0)}},
        {"2026-07-03", {sysop, someone("alice", 19, 0, 170), someone("BOB", 31, 9, 0), someone("CAROL", 6, 1, 0)}},
    };
    std::string before;
    for (const BoardDay& day : days) {
        setUsers(board, day.users);
        for (const char* control : {"MONTH.CTL", "WEEK.CTL"}) {
            ProgramResult result = runOn(board, day.date, {"-F", control});
            ASSERT_EQ(result.status, 0) << day.date << " " << control << ": " << result.standardOutput;
            if (std::string(control) == "WEEK.CTL") {
                // The second run of the day leaves the history as it was.
                EXPECT_EQ(readFile(board.file(kHistory)), before) << day.date;
            }
            before = readFile(board.file(kHistory));
        }
    }
    EXPECT_EQ(historyDays(board.file(kHistory)),
              (std::vector<std::string>{"2026-06-20", "2026-06-29", "2026-07-01", "2026-07-03"}));
    ExpectedInput month;
    month.columns[0] = {{4, "alice"}, {4, "CAROL"}, {1, "BOB"}};
    month.columns[1] = {{20, "alice"}};
    month.columns[2] = {{4, "BOB"}};
    EXPECT_EQ(readFile(board.file("MONTH.ASC")), expectedPlain(month));
    ExpectedInput week;
    week.columns[0] = {{10, "BOB"}, {6, "CAROL"}, {5, "alice"}};
    week.columns[1] = {{70, "alice"}};
    week.columns[2] = {{4, "BOB"}, {1, "CAROL"}};
    EXPECT_EQ(readFile(board.file("WEEK.ASC")), expectedPlain(week));
    std::string json = readFile(board.file("week.json"));
    EXPECT_NE(json.find("\"period\": \"WEEK\",\n  \"from\": \"2026-06-29\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"rank\": 1, \"name\": \"BOB\", \"calls\": 10}"), std::string::npos) << json;
    expectValidJson({board.file("month.json"), board.file("week.json")});
}

// Nodes of a board that run at once take turns under the board's lock: each
// publishes what a run alone publishes, and the history gets one snapshot a
// day, the same as one run a day leaves.
TEST(Periods, NodesAtOnceEachPublishWhatOneRunDoesAndTheHistoryHoldsOneSnapshotADay) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    const std::string control = "PERIOD DAYS 7\nJSON top.json\n";
    Board board(smallBoard(), control), alone(smallBoard(), control);
    std::vector<tools::UserSpec> users = smallBoard();
    for (const char* day : {"2026-06-01", "2026-06-02", "2026-06-04", "2026-06-09"}) {
        for (tools::UserSpec& user : users) {
            user.timesCalled = static_cast<std::uint16_t>(user.timesCalled + user.name.size());
            user.kDownloaded += 10;
        }
        setUsers(board, users);
        setUsers(alone, users);
        ASSERT_EQ(runOn(alone, day).status, 0) << day;
        std::vector<pid_t> nodes;
        EnvironmentVariable zone("TZ", "UTC");
        for (int node = 0; node < 8; ++node) {
            pid_t child = ::fork();
            if (child == 0) {
                int devNull = ::open("/dev/null", O_RDWR);
                for (int fd = 0; fd < 3; ++fd) ::dup2(devNull, fd);
                if (::chdir(board.dir.path.c_str()) != 0) ::_exit(126);
                std::string when = std::string("@") + day + " 12:00:00";
                ::execl("/usr/bin/faketime", "faketime", "-f", when.c_str(), BRENNIK_BINARY_FOR_TESTS,
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            nodes.push_back(child);
        }
        for (pid_t node : nodes) EXPECT_EQ(waitForExit(node), 0) << day;
        for (const std::string& name : kRenderings)
            EXPECT_TRUE(readFile(board.file(name)) == readFile(alone.file(name))) << name << ", " << day;
        EXPECT_EQ(readFile(board.file(kHistory)), readFile(alone.file(kHistory))) << day;
    }
    EXPECT_EQ(historyDays(board.file(kHistory)),
              (std::vector<std::string>{"2026-06-01", "2026-06-02", "2026-06-04", "2026-06-09"}));
    // The run of 06-09 counts from 06-04, the first day of the seven kept.
    EXPECT_NE(readFile(board.file("top.json")).find("\"from\": \"2026-06-04\""), std::string::npos);
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BRENNIK.HST", "BULLET01.ANS", "BULLET01.ASC",
                                                       "BULLET01.BBS", "USER.DAT", "top.json"}));
}

// ---- The standings of the month before, and the board's own history -------------------

// A board with a monthly bulletin and one of last month, run every few days
// across the end of June: on 07-01 last month's bulletin ends with the 1st's
// own snapshot, so that the calls after 06-30's run are June's (a user who
// joined then too); later in July it is the same. Over the month a user was renamed at her record and one
// joined: the history stays the board's, and she counts from her record.
TEST(Periods, LastMonthsStandingsEndWithTheFirstDaysSnapshotAndStayFinal) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    Board board(smallBoard());
    writeFile(board.file("MONTH.CTL"), "PERIOD MONTH\nPATH MONTH\n");
    writeFile(board.file("LAST.CTL"), "PERIOD LAST MONTH\nPATH LAST\nJSON last.json\nTITLE June\n");
    tools::UserSpec sysop = smallBoard()[0];
    std::vector<BoardDay> days = {
        {"2026-06-01", {sysop, someone("ALICE", 10, 0, 100), someone("GINA GRAY", 303, 0, 1600), someone("BOB", 20, 5, 0)}},
        {"2026-06-20",
         {sysop, someone("ALICE", 14, 0, 100), someone("GINA GRAY-HILL", 306, 0, 1650), someone("BOB", 21, 5, 0)}},
        {"2026-06-30",
         {sysop, someone("ALICE", 15, 0, 150), someone("GINA GRAY-HILL", 308, 0, 1650), someone("BOB", 30, 5, 0)}},
        // The last evening's calls, after 06-30's run, and a new user.
        {"2026-07-01",
         {sysop, someone("ALICE", 19, 0, 170), someone("GINA GRAY-HILL", 310, 0, 1700), someone("BOB", 31, 9, 0),
          someone("CAROL", 2, 1, 0)}},
        {"2026-07-10",
         {sysop, someone("ALICE", 40, 0, 900), someone("GINA GRAY-HILL", 330, 0, 1800), someone("BOB", 50, 20, 0),
          someone("CAROL", 9, 4, 0)}},
    };
    // CAROL, new on the last evening, is in June's too.
    ExpectedInput june;
    june.title = "June";
    june.columns[0] = {{11, "BOB"}, {9, "ALICE"}, {7, "GINA GRAY-HILL"}, {2, "CAROL"}};
    june.columns[1] = {{100, "GINA GRAY-HILL"}, {70, "ALICE"}};
    june.columns[2] = {{4, "BOB"}, {1, "CAROL"}};
    for (const BoardDay& day : days) {
        setUsers(board, day.users);
        for (const char* control : {"LAST.CTL", "MONTH.CTL"}) {
            ProgramResult result = runOn(board, day.date, {"-F", control});
            ASSERT_EQ(result.status, 0) << day.date << " " << control << ": " << result.standardOutput;
            if (std::string(control) == "LAST.CTL" && day.date >= "2026-07-01") {
                EXPECT_NE(result.standardError.find("Counting from 2026-06-01 to 2026-07-01.\r\n"), std::string::npos)
                    << result.standardError;
                EXPECT_EQ(readFile(board.file("LAST.ASC")), expectedPlain(june)) << day.date;
                std::string json = readFile(board.file("last.json"));
                EXPECT_NE(json.find("\"period\": \"LAST MONTH\",\n  \"from\": \"2026-06-01\",\n  \"to\": \"2026-07-01\","),
                          std::string::npos)
                    << json;
                expectValidJson({board.file("last.json")});
            }
        }
    }
    ExpectedInput july;
    july.columns[0] = {{21, "ALICE"}, {20, "GINA GRAY-HILL"}, {19, "BOB"}, {7, "CAROL"}};
    july.columns[1] = {{730, "ALICE"}, {100, "GINA GRAY-HILL"}};
    july.columns[2] = {{11, "BOB"}, {3, "CAROL"}};
    EXPECT_EQ(readFile(board.file("MONTH.ASC")), expectedPlain(july));
    EXPECT_EQ(historyDays(board.file(kHistory)),
              (std::vector<std::string>{"2026-06-01", "2026-06-20", "2026-06-30", "2026-07-01", "2026-07-10"}));
}

// LAST WEEK in the JSON file, by its schema: from the Monday before this
// one to this Monday's snapshot.
TEST(Periods, LastWeeksJsonTellsWhereItEnds) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    Board board(smallBoard(), "PERIOD LAST WEEK\nJSON top.json\n");
    for (const char* day : {"2026-06-22", "2026-06-29", "2026-07-01"}) {
        ProgramResult result = runOn(board, day);
        ASSERT_EQ(result.status, 0) << day << ": " << result.standardOutput;
    }
    std::string json = readFile(board.file("top.json"));
    EXPECT_NE(json.find("\"period\": \"LAST WEEK\",\n  \"from\": \"2026-06-22\",\n  \"to\": \"2026-06-29\","),
              std::string::npos)
        << json;
    expectValidJson({board.file("top.json")});
}

struct BehindCase : NamedCase {
    std::string today;
};

class ClocksBehind : public testing::TestWithParam<BehindCase> {};

// A clock behind the history's last day: the run counts from what the
// history holds up to today, says so, naming both days, and leaves the
// history as it was, every day of it; a check tells it.
TEST_P(ClocksBehind, CountFromTheHistoryUpToTodayAndRecordNothing) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    std::vector<tools::UserSpec> then = smallBoard(), later = smallBoard(), now = smallBoard();
    later[1].timesCalled = 45;  // ALICE
    now[1].timesCalled = 47;
    Board board(now, "PERIOD MONTH\n");
    writeFile(board.file(kHistory), historyOf({{"2026-06-01", then}, {"2026-06-12", later}}));
    const std::string before = readFile(board.file(kHistory));
    ProgramResult result = runOn(board, GetParam().today);
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    const std::string note = "BRENNIK.HST: the clock is behind the history's last day: today is " + GetParam().today +
                             ", its last day 2026-06-12; no snapshot is recorded";
    EXPECT_NE(result.standardError.find(note + ".\r\nCounting from 2026-06-01.\r\n"), std::string::npos)
        << result.standardError;
    ExpectedInput alice;
    alice.columns[0] = {{7, "ALICE"}};
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(alice));
    EXPECT_EQ(readFile(board.file(kHistory)), before);

    ProgramResult check = runOn(board, GetParam().today, {"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.standardOutput, note + "\n");
    EXPECT_EQ(readFile(board.file(kHistory)), before);
}

INSTANTIATE_TEST_SUITE_P(Runs, ClocksBehind,
                         testing::Values(BehindCase{"ByADay", "2026-06-11"}, BehindCase{"ByTenDays", "2026-06-02"}),
                         caseName);

// The users of a board as the first version of the history kept them: by
// name, in upper case.
std::vector<FirstVersionUser> keptByName(const std::vector<tools::UserSpec>& users) {
    std::vector<FirstVersionUser> kept;
    for (const tools::UserSpec& user : users) {
        std::string name = user.name;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        kept.push_back({name, user.timesCalled, user.kDownloaded, user.kUploaded});
    }
    return kept;
}

// A board's history as the version before this one wrote it is read after
// the upgrade and carried into this version, every day of it: the month
// counts from its first day, and a later run the same day counts the same.
TEST(Periods, AHistoryOfTheFirstVersionIsReadAndCarriedOver) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    std::vector<tools::UserSpec> then = smallBoard(), later = smallBoard();
    then[1].timesCalled = 30;  // ALICE
    later[1].timesCalled = 35;
    Board board(smallBoard(), "PERIOD MONTH\n");
    writeFile(board.file(kHistory),
              firstVersionHistory({{"2026-06-01", keptByName(then)}, {"2026-06-02", keptByName(later)}}));
    EXPECT_EQ(historyDays(board.file(kHistory), 1), (std::vector<std::string>{"2026-06-01", "2026-06-02"}));
    ProgramResult check = runOn(board, "2026-06-15", {"--check"});
    EXPECT_EQ(check.status, 0) << check.standardOutput;
    ExpectedInput alice;
    alice.columns[0] = {{10, "ALICE"}};
    for (int run = 0; run < 2; ++run) {
        ProgramResult result = runOn(board, "2026-06-15");
        EXPECT_EQ(result.status, 0) << result.standardOutput;
        EXPECT_NE(result.standardError.find("Counting from 2026-06-01.\r\n"), std::string::npos) << result.standardError;
        EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(alice)) << run;
        EXPECT_EQ(historyDays(board.file(kHistory)), (std::vector<std::string>{"2026-06-01", "2026-06-02", "2026-06-15"}));
    }
    check = runOn(board, "2026-06-15", {"--check"});
    EXPECT_EQ(check.status, 0) << check.standardOutput;
}

// The record builder's history is private, as a run makes it, and takes no
// user file of more records than a board holds.
TEST(RecordBuilderHistory, IsPrivateAndOfNoMoreUsersThanABoardHolds) {
    TempDir dir;
    writeFile(dir.file("A.DAT"), tools::buildUserFile(smallBoard()));
    ProgramResult made = runProgram(BRENNIK_MKUSERDAT_BINARY_FOR_TESTS, {"--history", kHistory, "2026-06-01", "A.DAT"},
                                    dir.path);
    EXPECT_EQ(made.status, 0) << made.standardError;
    struct stat info {};
    ASSERT_EQ(::stat(dir.file(kHistory).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(historyDays(dir.file(kHistory)), std::vector<std::string>{"2026-06-01"});

    writeFile(dir.file("FULL.DAT"), std::string(65535 * 1024, '\0'));
    ProgramResult full = runProgram(BRENNIK_MKUSERDAT_BINARY_FOR_TESTS, {"--history", "FULL.HST", "2026-06-01", "FULL.DAT"},
                                    dir.path);
    EXPECT_EQ(full.status, 0) << full.standardError;
    writeFile(dir.file("MORE.DAT"), std::string(65536 * 1024, '\0'));
    ProgramResult more = runProgram(BRENNIK_MKUSERDAT_BINARY_FOR_TESTS, {"--history", "MORE.HST", "2026-06-01", "MORE.DAT"},
                                    dir.path);
    EXPECT_EQ(more.status, 1);
    EXPECT_EQ(more.standardError, "brennik-mkuserdat: MORE.DAT: more than 65535 users\n");
    EXPECT_FALSE(fileExists(dir.file("MORE.HST")));
}

// ---- The run's day -----------------------------------------------------------------

struct ClockCase : NamedCase {
    std::string zone, when;
    std::string time;  // the JSON file's time, up to its end where that is given
    std::string timeEnd;
    std::string day;   // the day of the first snapshot, and the day counted from
};

class Clocks : public testing::TestWithParam<ClockCase> {};

// A day is the local calendar's, and its offset goes with the time; a clock
// outside the days the program takes counts as on the nearest of them, so
// that the history it starts is one a later run can read: by a run of a day
// after it, or, behind it, without a day lost.
TEST_P(Clocks, DateTheRunByTheLocalCalendarWithinTheDaysTaken) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    const ClockCase& c = GetParam();
    Board board(smallBoard(), "PERIOD MONTH\nJSON top.json\n");
    ProgramResult result = runAt(board, c.zone, c.when);
    ASSERT_EQ(result.status, 0) << result.standardOutput << result.standardError;
    std::string json = readFile(board.file("top.json"));
    EXPECT_NE(json.find("  \"time\": \"" + c.time), std::string::npos) << json;
    EXPECT_NE(json.find(c.timeEnd + "\",\n  \"period\": \"MONTH\",\n  \"from\": \"" + c.day + "\","), std::string::npos)
        << json;
    expectValidJson({board.file("top.json")});
    EXPECT_EQ(historyDays(board.file(kHistory)), std::vector<std::string>{c.day});

    // A run of a later day; or, where the first one's day is after it, one
    // behind it, which says so and leaves the history as it is.
    std::string before = readFile(board.file(kHistory));
    ProgramResult later = runOn(board, "2026-06-15");
    EXPECT_EQ(later.status, 0) << later.standardOutput << later.standardError;
    bool behind = c.day > "2026-06-15";
    EXPECT_EQ(historyDays(board.file(kHistory)), std::vector<std::string>{behind ? c.day : "2026-06-15"});
    EXPECT_EQ(later.standardError.find("BRENNIK.HST: the clock is behind the history's last day: today is 2026-06-15, "
                                       "its last day " + c.day + "; no snapshot is recorded.\r\n") != std::string::npos,
              behind)
        << later.standardError;
    if (behind) {
        EXPECT_EQ(readFile(board.file(kHistory)), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Clocks,
    testing::Values(
        // Already July in UTC, still June here.
        ClockCase{"WestOfUtc", "<-0530>5:30", "@2026-06-30 23:30:00", "2026-06-30T23:30:00-05:30", "", "2026-06-30"},
        // Still June in UTC, July here.
        ClockCase{"EastOfUtc", "<+14>-14", "@2026-07-01 00:30:00", "2026-07-01T00:30:00+14:00", "", "2026-07-01"},
        // A board whose clock was never set starts at the epoch: west of
        // UTC, the evening before.
        ClockCase{"NeverSetWestOfUtc", "EST5", "@1969-12-31 20:00:00", "1970-01-01T20:00:00-05:00", "", "1970-01-01"},
        ClockCase{"PastTheLastDay", "UTC", "+300000000000", "9999-12-31T", "+00:00", "9999-12-31"},
        // Past any year the C library counts.
        ClockCase{"PastTheYearsOfTheCLibrary", "UTC", "+67768036191676800", "1970-01-01T00:00:00+00:00", "",
                  "1970-01-01"}),
    caseName);

// ---- Lifetime totals: the default -------------------------------------------------

struct DefaultCase : NamedCase {
    std::string control;
};

class DefaultRuns : public testing::TestWithParam<DefaultCase> {};

// Whatever stands under the history's name, even something that is no
// history, a run of lifetime totals neither reads it nor writes it, and
// publishes what it always did.
TEST_P(DefaultRuns, PublishWhatTheyAlwaysDidAndNeverTouchTheHistory) {
    Bulletins reference = Bulletins::ofARun(smallBoard());
    Board board(smallBoard(), GetParam().control);
    writeFile(board.file(kHistory), "not a history at all");
    ASSERT_EQ(::chmod(board.file(kHistory).c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(board.file(kHistory).c_str(), &before), 0);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError.find("Counting"), std::string::npos);
    for (const std::string& name : kRenderings) EXPECT_TRUE(readFile(board.file(name)) == reference[name]) << name;
    EXPECT_EQ(readFile(board.file(kHistory)), "not a history at all");
    struct stat after {};
    ASSERT_EQ(::stat(board.file(kHistory).c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BRENNIK.HST", "BULLET01.ANS", "BULLET01.ASC",
                                                       "BULLET01.BBS", "USER.DAT"}));
    // Nor does a check tell of it.
    ProgramResult check = board.run({"--check"});
    EXPECT_EQ(check.standardOutput.find("BRENNIK.HST"), std::string::npos) << check.standardOutput;
    SKIP_WITHOUT_STRACE("see that no call names the history");
    ProgramResult traced = runUnderStrace(board.dir.path, {"-f", "-e", "trace=%file,%desc", "-o", "/dev/stderr"});
    SKIP_IF_STRACE_REFUSED(traced);
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(traced.standardError.find(".HST"), std::string::npos);
    EXPECT_EQ(traced.standardError.find("localtime"), std::string::npos) << "a run of lifetime totals read the clock's zone";
}

INSTANTIATE_TEST_SUITE_P(Runs, DefaultRuns,
                         testing::Values(DefaultCase{"WithoutAPeriodLine", ""},
                                         DefaultCase{"WithPeriodAll", "PERIOD ALL\n"},
                                         DefaultCase{"WithABarePeriod", "PERIOD MONTH\nPERIOD\n"}),
                         caseName);

// ---- A history that cannot be read ------------------------------------------------

// A history of two days of a board of ALICE made by the program's own
// day step: her calls changed on the second.
std::vector<std::uint8_t> aHistory() {
    return historyOf({{"2026-06-01", {someone("ALICE", 40, 10, 300)}}, {"2026-06-02", {someone("ALICE", 41, 10, 300)}}});
}

struct DamageCase : NamedCase {
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string cause;
};

class UnreadableHistories : public testing::TestWithParam<DamageCase> {};

void flip(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint8_t bits = 0x04) { bytes[at] ^= bits; }

// A check, which reads every day of a history, tells why; a run whose
// period reaches the damage ends before it writes anything, with its
// message and the cause. The history stays as it was.
TEST_P(UnreadableHistories, EndTheRunAndAreLeftAsTheyWere) {
    std::vector<std::uint8_t> bytes = aHistory();
    GetParam().damage(bytes);
    Board board(smallBoard(), "PERIOD MONTH\n");
    writeFile(board.file(kHistory), bytes);
    ProgramResult check = board.run({"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.standardOutput, "BRENNIK.HST: " + GetParam().cause + "\n");
    EXPECT_EQ(readFile(board.file(kHistory)), bytesOf(bytes));

    // In June, the month reaches back to the history's first day.
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    ProgramResult result = runOn(board, "2026-06-15");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Read Error on BRENNIK.HST.\n");
    EXPECT_NE(result.standardError.find("\r\nbrennik: BRENNIK.HST: " + GetParam().cause + "\r\n"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(readFile(board.file(kHistory)), bytesOf(bytes));
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BRENNIK.HST", "USER.DAT"}));
}

// Offsets: the header's 48 bytes (the table at 20, its checksum at 44); the
// last day, 06-02, whole at 48 (its records at 56; ALICE's totals at 68:
// calls at 71, K down at 73, K up at 77; her name at 84; the checksum at
// 89); the day before, the first of its month, whole at 93 (her calls at
// 116); 138 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableHistories,
    testing::Values(
        DamageCase{"Empty", [](auto& b) { b.clear(); }, "damaged at byte 0"},
        DamageCase{"CutInTheHeader", [](auto& b) { b.resize(20); }, "damaged at byte 20"},
        DamageCase{"CutInTheLastDay", [](auto& b) { b.resize(70); }, "damaged at byte 70"},
        DamageCase{"CutAfterTheLastDay", [](auto& b) { b.resize(93); }, "damaged at byte 93"},
        DamageCase{"CutInTheFirstDaysChecksum", [](auto& b) { b.pop_back(); }, "damaged at byte 137"},
        DamageCase{"Foreign", [](auto& b) { b.assign({'G', 'I', 'F', '8', '9', 'a'}); }, "not a history of this program"},
        DamageCase{"NewerVersion", [](auto& b) { b[16] = 3; }, "a newer version (3)"},
        DamageCase{"FlippedInTheMagic", [](auto& b) { flip(b, 3); }, "not a history of this program"},
        DamageCase{"FlippedInTheVersion", [](auto& b) { flip(b, 16, 0x02); }, "damaged at byte 16"},
        DamageCase{"FlippedInTheDays", [](auto& b) { flip(b, 18); }, "damaged at byte 0"},
        DamageCase{"FlippedInTheTable", [](auto& b) { flip(b, 21); }, "damaged at byte 0"},
        DamageCase{"FlippedInTheHeadersChecksum", [](auto& b) { flip(b, 45); }, "damaged at byte 0"},
        DamageCase{"FlippedInADay", [](auto& b) { flip(b, 49); }, "damaged at byte 48"},
        DamageCase{"FlippedInTheRecords", [](auto& b) { flip(b, 56, 0x02); }, "damaged at byte 48"},
        DamageCase{"FlippedInAName", [](auto& b) { flip(b, 85); }, "damaged at byte 48"},
        DamageCase{"FlippedInTheCalls", [](auto& b) { flip(b, 71); }, "damaged at byte 48"},
        DamageCase{"FlippedInTheKDownloaded", [](auto& b) { flip(b, 74); }, "damaged at byte 48"},
        DamageCase{"FlippedInTheKUploaded", [](auto& b) { flip(b, 77); }, "damaged at byte 48"},
        DamageCase{"FlippedInTheChecksum", [](auto& b) { flip(b, 91); }, "damaged at byte 48"},
        DamageCase{"FlippedInTheDayBefore", [](auto& b) { flip(b, 116); }, "damaged at byte 93"},
        // Well sealed, of users this board does not have.
        DamageCase{"AnotherBoards",
                   [](auto& b) { b = historyOf({{"2026-06-01", {someone("GINA GRAY", 303, 0, 1600)}}}); },
                   "not this board's history"}),
    caseName);

TEST(UnreadableHistory, ALinkOfAnotherAccountIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another account here";
    Board board(smallBoard(), "PERIOD MONTH\n");
    TempDir elsewhere;
    writeFile(elsewhere.file("secret"), bytesOf(aHistory()));
    ASSERT_EQ(::symlink(elsewhere.file("secret").c_str(), board.file(kHistory).c_str()), 0);
    ASSERT_EQ(::lchown(board.file(kHistory).c_str(), 65534, 65534), 0);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open failure on BRENNIK.HST.\n");
    EXPECT_NE(result.standardError.find("brennik: BRENNIK.HST: a symbolic link of another account\r\n"),
              std::string::npos);
    ProgramResult check = board.run({"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.standardOutput, "BRENNIK.HST: a symbolic link of another account\n");
    EXPECT_EQ(readFile(elsewhere.file("secret")), bytesOf(aHistory()));
}

struct UnopenableCase : NamedCase {
    std::function<void(const Board&)> make;  // what stands under the history's name
    std::string cause;
};

class UnopenableHistories : public testing::TestWithParam<UnopenableCase> {};

// What is no history file to read ends the run before anything is written,
// and a check says the same; it stays as it was.
TEST_P(UnopenableHistories, EndTheRunAndAreToldByACheck) {
    const UnopenableCase& c = GetParam();
    Board board(smallBoard(), "PERIOD DAYS 7\n");
    c.make(board);
    struct stat before {};
    ASSERT_EQ(::lstat(board.file(kHistory).c_str(), &before), 0);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open failure on BRENNIK.HST.\n");
    EXPECT_NE(result.standardError.find("\r\nbrennik: BRENNIK.HST: " + c.cause + "\r\n"), std::string::npos)
        << result.standardError;
    ProgramResult check = board.run({"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.standardOutput, "BRENNIK.HST: " + c.cause + "\n");
    struct stat after {};
    ASSERT_EQ(::lstat(board.file(kHistory).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    std::vector<std::string> files = {"BRENNIK.CTL", "BRENNIK.HST", "USER.DAT"};
    if (fileExists(board.file("days"))) files.push_back("days");
    EXPECT_EQ(board.files(), files);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, UnopenableHistories,
    testing::Values(UnopenableCase{"ADirectory",
                                   [](const Board& b) { ASSERT_EQ(::mkdir(b.file(kHistory).c_str(), 0755), 0); },
                                   "Is a directory"},
                    UnopenableCase{"AFifo", [](const Board& b) { ASSERT_EQ(::mkfifo(b.file(kHistory).c_str(), 0600), 0); },
                                   "not a regular file"},
                    UnopenableCase{"ALinkToADirectory",
                                   [](const Board& b) {
                                       ASSERT_EQ(::mkdir(b.file("days").c_str(), 0755), 0);
                                       ASSERT_EQ(::symlink("days", b.file(kHistory).c_str()), 0);
                                   },
                                   "Is a directory"}),
    caseName);

// A history the running account may not read is not read: the run ends
// there, and a check of that account says why.
TEST(UnreadableHistory, OfAnotherAccountEndsTheRunOfAnOrdinaryAccount) {
    Unprivileged user;
    if (!user.possible) GTEST_SKIP() << user.why;
    if (::geteuid() != 0) GTEST_SKIP() << "only root can leave a file the running account may not read";
    Board board(smallBoard(), "PERIOD MONTH\n");
    writeFile(board.file(kHistory), bytesOf(aHistory()));
    openToEveryone(board);
    ASSERT_EQ(::chmod(board.file(kHistory).c_str(), 0600), 0);
    ProgramResult result = user.run(board, {});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Open failure on BRENNIK.HST.\n");
    EXPECT_NE(result.standardError.find("brennik: BRENNIK.HST: Permission denied\r\n"), std::string::npos)
        << result.standardError;
    ProgramResult check = user.run(board, {"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.standardOutput, "BRENNIK.HST: Permission denied\n");
    EXPECT_EQ(readFile(board.file(kHistory)), bytesOf(aHistory()));
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BRENNIK.HST", "USER.DAT"}));
}

// The disk fails as the history is read: its size, or its bytes. The run
// ends with a Read Error before it writes anything; a check says the same.
TEST(UnreadableHistory, ThatTheDiskCannotReadEndsTheRunAndIsToldByACheck) {
    SKIP_WITHOUT_STRACE("make a read fail");
    // Of the calls on the history: the resolver's look, the run's list's look
    // at the entry, the open's own look at what it opened, the trust's look,
    // its new file's look at the old one, then its size, then its read.
    for (const char* injection : {"inject=newfstatat:error=EIO:when=6", "inject=pread64:error=EIO:when=1"}) {
        Board board(smallBoard(), "PERIOD MONTH\n");
        writeFile(board.file(kHistory), bytesOf(aHistory()));
        ProgramResult result = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-P", kHistory, "-e", injection});
        SKIP_IF_STRACE_REFUSED(result);
        EXPECT_EQ(result.status, 1) << injection;
        EXPECT_EQ(result.standardOutput, "Read Error on BRENNIK.HST.\n") << injection;
        EXPECT_NE(result.standardError.find("brennik: BRENNIK.HST: Input/output error\r\n"), std::string::npos)
            << injection << ": " << result.standardError;
        EXPECT_EQ(readFile(board.file(kHistory)), bytesOf(aHistory())) << injection;
        EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BRENNIK.HST", "USER.DAT"})) << injection;
    }
    // A check looks at it as a run does, but makes no new file: its size is
    // the fifth look, its read the first.
    for (const char* injection : {"inject=newfstatat:error=EIO:when=5", "inject=pread64:error=EIO:when=1"}) {
        Board board(smallBoard(), "PERIOD MONTH\n");
        writeFile(board.file(kHistory), bytesOf(aHistory()));
        ProgramResult check =
            runUnderStrace(board.dir.path, {"-o", "/dev/null", "-P", kHistory, "-e", injection}, {"--check"});
        EXPECT_EQ(check.status, 1) << injection;
        EXPECT_EQ(check.standardOutput, "BRENNIK.HST: Input/output error\n") << injection;
    }
}

// ---- A history whose reads fail ------------------------------------------------------

// A board of so many users, each with totals of its own, on a day n of its
// history: later days change some totals and rename a few.
std::vector<tools::UserSpec> usersOnDay(int users, int day) {
    std::vector<tools::UserSpec> board = {{"THE SYSOP", 500, 0xD0}};
    for (int i = 1; i <= users; ++i) {
        std::string name = "USER " + std::to_string(i) + (day > 1 && i % 97 == 0 ? " RENAMED" : "");
        board.push_back(someone(name, static_cast<std::uint16_t>(i % 50 + (i % 3 == 0 ? day : 0)), i % 7 * day, i % 11));
    }
    return board;
}

struct HistoryReadCase : NamedCase {
    std::function<std::vector<std::uint8_t>()> history;
    std::vector<tools::UserSpec> users;  // the user file beside it
};

class FailingHistoryReads : public testing::TestWithParam<HistoryReadCase> {};

// A check reads every day of the history: whichever of its reads fails,
// the check tells the history's cause, and nothing read before it is taken
// for the history.
TEST_P(FailingHistoryReads, EachEndTheCheckWithTheHistorysCause) {
    SKIP_WITHOUT_STRACE("make a read fail");
    const std::vector<std::uint8_t> history = GetParam().history();
    ASSERT_FALSE(history.empty());
    Board board(GetParam().users, "PERIOD MONTH\n");
    writeFile(board.file(kHistory), history);
    TempDir traces;
    ProgramResult traced = runUnderStrace(
        board.dir.path, {"-o", traces.file("trace"), "-P", kHistory, "-e", "trace=pread64"}, {"--check"});
    SKIP_IF_STRACE_REFUSED(traced);
    ASSERT_EQ(traced.status, 0) << traced.standardOutput;
    int reads = 0;
    std::istringstream trace(readFile(traces.file("trace")));
    for (std::string line; std::getline(trace, line);) reads += line.rfind("pread64(", 0) == 0 ? 1 : 0;
    ASSERT_GE(reads, 3);
    for (int nth = 1; nth <= reads; ++nth) {
        ProgramResult check = runUnderStrace(
            board.dir.path,
            {"-o", "/dev/null", "-P", kHistory, "-e", "inject=pread64:error=EIO:when=" + std::to_string(nth)},
            {"--check"});
        EXPECT_EQ(check.status, 1) << nth;
        EXPECT_EQ(check.standardOutput, "BRENNIK.HST: Input/output error\n") << nth;
    }
    EXPECT_EQ(readFile(board.file(kHistory)), bytesOf(history));
}

INSTANTIATE_TEST_SUITE_P(
    Histories, FailingHistoryReads,
    testing::Values(
        HistoryReadCase{"AFewDays",
                        [] { return historyOf({{"2026-06-01", usersOnDay(5, 1)}, {"2026-06-02", usersOnDay(5, 2)},
                                               {"2026-06-03", usersOnDay(5, 3)}}); },
                        usersOnDay(5, 3)},
        // Sections larger than one read takes: read in piece by piece.
        HistoryReadCase{"DaysOfALargeBoard",
                        [] { return historyOf({{"2026-06-01", usersOnDay(6000, 1)}, {"2026-06-02", usersOnDay(6000, 2)},
                                               {"2026-06-03", usersOnDay(6000, 3)}}); },
                        usersOnDay(6000, 3)},
        HistoryReadCase{"TheFirstVersion",
                        [] {
                            return firstVersionHistory({{"2026-06-01", keptByName(usersOnDay(300, 1))},
                                                        {"2026-06-02", keptByName(usersOnDay(300, 2))},
                                                        {"2026-06-03", keptByName(usersOnDay(200, 3))}});
                        },
                        usersOnDay(200, 3)}),
    caseName);

// ---- A history that cannot be written ----------------------------------------------

// brennik under strace at noon UTC of a day.
ProgramResult runTracedOn(const Board& board, const std::string& day, std::vector<std::string> options) {
    EnvironmentVariable zone("TZ", "UTC");
    return runUnderStraceAt(board.dir.path, "@" + day + " 12:00:00", std::move(options));
}

// brennik's own trace among those of strace -ff: the one with its first own call.
std::string traceOfBrennik(const TempDir& traces) {
    for (const std::string& name : listDirectory(traces.path)) {
        std::string trace = readFile(traces.file(name));
        if (trace.find("fcntl(0, F_GETFD") != std::string::npos) return trace;
    }
    return "";
}

// The run's new files are made without a name, the history's first of them
// (its row comes before the outputs'): its open as strace counts the opens,
// and its first write; and the last read of the old history, the copy of a
// day it keeps.
struct NewFile {
    int nthOpen = 0;
    int nthWrite = 0;
    int nthLastHistoryRead = 0;
};

NewFile firstNewFileOf(const std::vector<SystemCall>& calls) {
    NewFile file;
    UnnamedFile made = firstUnnamedFile(calls);
    if (made.nthOpen == 0) return file;
    file.nthOpen = made.nthOpen;
    file.nthWrite = made.nthWrite;
    auto opened = std::find_if(calls.begin(), calls.end(), [](const SystemCall& c) {
        return c.name == "openat" && c.line.find("\"BRENNIK.HST\", O_RDONLY|O_NOCTTY") != std::string::npos;
    });
    if (opened == calls.end()) return file;
    std::string input = opened->line.substr(opened->line.rfind("= ") + 2);
    for (const SystemCall& c : calls)
        if (c.line.rfind("pread64(" + input + ",", 0) == 0) file.nthLastHistoryRead = c.nth;
    return file;
}

struct HistoryWriteCase : NamedCase {
    std::string control;
    std::function<void(const Board&)> prepare;
    // strace's options that make the failure, from the history's new file in
    // a trace of the same run
    std::function<std::vector<std::string>(const NewFile&)> injection;
    std::string standardOutput;
    std::string cause;  // the history's cause on the console, "" for none
    bool kept;          // the history as it was
};

class UnwritableHistories : public testing::TestWithParam<HistoryWriteCase> {};

// The bulletins are published whatever became of the history, and each file
// that could not be made is told at its turn: status 1. A history not
// written stays as it was, and nothing temporary is left.
TEST_P(UnwritableHistories, AreToldAfterTheBulletinsWhichArePublished) {
    const HistoryWriteCase& c = GetParam();
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    SKIP_WITHOUT_STRACE("make a call fail");
    // Two boards alike: one run undisturbed, its trace, then the other.
    Board twin(smallBoard(), c.control), board(smallBoard(), c.control);
    for (const Board* b : {&twin, &board}) {
        writeFile(b->file(kHistory), bytesOf(aHistory()));
        c.prepare(*b);
    }
    TempDir traces;
    ProgramResult undisturbed = runTracedOn(twin, "2026-06-15", {"-ff", "-o", traces.file("trace")});
    SKIP_IF_STRACE_REFUSED(undisturbed);
    NewFile history = firstNewFileOf(systemCallsOf(traceOfBrennik(traces)));
    ASSERT_GT(history.nthOpen, 0);
    ASSERT_GT(history.nthWrite, 0);

    std::vector<std::string> options = {"-o", "/dev/null"};
    for (const std::string& option : c.injection(history)) options.push_back(option);
    ProgramResult result = runTracedOn(board, "2026-06-15", options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, c.standardOutput);
    if (!c.cause.empty()) {
        EXPECT_NE(result.standardError.find("\r\nbrennik: BRENNIK.HST: " + c.cause + "\r\nDone.\r\n"),
                  std::string::npos)
            << result.standardError;
    }
    for (const std::string& name : kRenderings) EXPECT_TRUE(readFile(board.file(name)) == readFile(twin.file(name))) << name;
    if (c.kept) {
        EXPECT_EQ(readFile(board.file(kHistory)), bytesOf(aHistory()));
    } else {
        EXPECT_EQ(historyDays(board.file(kHistory)), (std::vector<std::string>{"2026-06-01", "2026-06-02", "2026-06-15"}));
    }
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BRENNIK.HST", "BULLET01.ANS", "BULLET01.ASC",
                                                       "BULLET01.BBS", "USER.DAT"}));
}

const std::string kMonthOnly = "PERIOD MONTH\n";
const std::string kMonthAndJsonNowhere = "PERIOD MONTH\nJSON nodir/top.json\n";
void nothingMore(const Board&) {}
std::vector<std::string> noFault(const NewFile&) { return {}; }
std::vector<std::string> renameFails(const NewFile&) {
    return {"-P", "BRENNIK.HST", "-e", "trace=renameat", "-e", "inject=renameat:error=EIO:when=1"};
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UnwritableHistories,
    testing::Values(
        // As DOS has a read-only file: the run reads it and never replaces it.
        HistoryWriteCase{"ReadOnly", kMonthOnly,
                         [](const Board& b) { ASSERT_EQ(::chmod(b.file(kHistory).c_str(), 0400), 0); }, noFault,
                         "Open failure on BRENNIK.HST.\n", "Permission denied", true},
        // Its unnamed file, and then one under a temporary name.
        HistoryWriteCase{"ItsNewFileCannotBeMade", kMonthOnly, nothingMore,
                         [](const NewFile& f) {
                             return std::vector<std::string>{"-e", "inject=openat:error=ENOSPC:when=" +
                                                                       std::to_string(f.nthOpen) + ".." +
                                                                       std::to_string(f.nthOpen + 1)};
                         },
                         "Open failure on BRENNIK.HST.\n", "No space left on device", true},
        HistoryWriteCase{"TheDiskFillsUp", kMonthOnly, nothingMore,
                         [](const NewFile& f) {
                             return std::vector<std::string>{"-e",
                                                             "inject=write:error=ENOSPC:when=" + std::to_string(f.nthWrite)};
                         },
                         "Write Error on BRENNIK.HST.\n", "No space left on device", true},
        HistoryWriteCase{"ItsRenameFails", kMonthOnly, nothingMore, renameFails, "Write Error on BRENNIK.HST.\n",
                         "Input/output error", true},
        // The day it keeps as it stands cannot be read again for the copy.
        HistoryWriteCase{"AKeptDayCannotBeReadAgain", kMonthOnly, nothingMore,
                         [](const NewFile& f) {
                             return std::vector<std::string>{
                                 "-e", "inject=pread64:error=EIO:when=" + std::to_string(f.nthLastHistoryRead)};
                         },
                         "Read Error on BRENNIK.HST.\n", "Input/output error", true},
        HistoryWriteCase{"NeitherTheJsonFileNorTheHistory", kMonthAndJsonNowhere, nothingMore, renameFails,
                         "Open error on nodir/top.json.\nWrite Error on BRENNIK.HST.\n", "Input/output error", true},
        // Each file is on its own: the history is recorded all the same.
        HistoryWriteCase{"TheJsonFileButNotTheHistory", kMonthAndJsonNowhere, nothingMore, noFault,
                         "Open error on nodir/top.json.\n", "", false}),
    caseName);

// ---- A user file that changes under the run ----------------------------------------

// A run with a period reads USER.DAT once, a block of 64 records at a time
// (a board of 100 users: two blocks): today's snapshot holds all its three
// passes rank, names and all. So on the day's first run, which starts the
// history, and on a later one, which counts from it.
TEST(Periods, ReadTheUserFileOnceForTheSnapshotAndTheirPasses) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    SKIP_WITHOUT_STRACE("watch the reads");
    std::vector<tools::UserSpec> users;
    for (int i = 0; i < 100; ++i)
        users.push_back({"User " + std::to_string(i), static_cast<std::uint16_t>(i + 1), 0x50, 0, 0, i, 2 * i});
    Board board(users, "PERIOD MONTH\n");
    for (const char* run : {"the day's first", "a later"}) {
        TempDir traces;
        ProgramResult traced =
            runTracedOn(board, "2026-06-15", {"-y", "-o", traces.file("trace"), "-e", "trace=read,pread64,readv,preadv"});
        SKIP_IF_STRACE_REFUSED(traced);
        ASSERT_EQ(traced.status, 0) << run << ": " << traced.standardOutput;
        std::vector<std::string> reads;
        std::istringstream lines(readFile(traces.file("trace")));
        static const std::regex read(R"((\w+)\(\d+</[^>]*/USER\.DAT>, .*, (\d+), (\d+)\) += -?\d+)");
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (line.find("USER.DAT>") == std::string::npos) continue;
            reads.push_back(std::regex_search(line, match, read)
                                ? match[1].str() + " " + match[2].str() + " @" + match[3].str()
                                : line);
        }
        EXPECT_EQ(reads, (std::vector<std::string>{"pread64 65536 @0", "pread64 36864 @65536"})) << run;
    }
    EXPECT_EQ(historyDays(board.file(kHistory)), std::vector<std::string>{"2026-06-15"});
}

// A user who calls and downloads while the run is between its snapshot and
// its passes: the run ranks the user file as its snapshot found it, every
// column, and records that very snapshot, so that the next run of the month
// counts the rest, and nothing is counted twice or lost.
TEST(Periods, AUserFileThatChangesAfterTheSnapshotIsRankedAsTheSnapshotFoundIt) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    SKIP_WITHOUT_STRACE("hold the run");
    std::vector<tools::UserSpec> first = smallBoard(), snapshot = smallBoard(), now = smallBoard();
    snapshot[1].timesCalled = static_cast<std::uint16_t>(snapshot[1].timesCalled + 2);  // ALICE
    now[1].timesCalled = static_cast<std::uint16_t>(snapshot[1].timesCalled + 3);
    now[1].kDownloaded += 25;
    // The run's write of "Allocating Space", after the snapshot and before
    // the passes, as strace counts the writes of a run of a board alike.
    Board twin(first, "PERIOD MONTH\n");
    ASSERT_EQ(runOn(twin, "2026-06-01").status, 0);
    writeFile(twin.file("USER.DAT"), tools::buildUserFile(snapshot));
    TempDir traces;
    ProgramResult traced = runTracedOn(twin, "2026-06-02", {"-ff", "-o", traces.file("trace")});
    SKIP_IF_STRACE_REFUSED(traced);
    int nth = 0;
    for (const SystemCall& call : systemCallsOf(traceOfBrennik(traces)))
        if (nth == 0 && call.name == "write" && call.line.find("Allocating Space") != std::string::npos) nth = call.nth;
    ASSERT_GT(nth, 0);
    ExpectedInput atTheSnapshot, theRest;
    atTheSnapshot.columns[0] = {{2, "ALICE"}};
    theRest.columns[0] = {{3, "ALICE"}};
    theRest.columns[1] = {{25, "ALICE"}};
    // A change that comes after the write has gone on proves nothing: tried
    // again with the write held longer.
    for (long heldFor : {1000000l, 4000000l, 16000000l}) {
        Board board(first, "PERIOD MONTH\n");
        writeFile(board.file("DAYS.CTL"), "PERIOD DAYS 2\n");
        ASSERT_EQ(runOn(board, "2026-06-01").status, 0);
        writeFile(board.file("USER.DAT"), tools::buildUserFile(snapshot));
        HeldCall write{"write", nth, heldFor, "Allocating Space",
                       {"/usr/bin/env", "TZ=UTC", "/usr/bin/faketime", "-f", "@2026-06-02 12:00:00"}};
        HeldRun held = runHeldAt(board, write, [&] {
            // As the BBS writes a record: in place, the file's size kept.
            File users(::open(board.file("USER.DAT").c_str(), O_WRONLY));
            std::vector<std::uint8_t> bytes = tools::buildUserFile(now);
            ASSERT_EQ(::pwrite(users.fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        });
        const ProgramResult& result = held.result;
        SKIP_IF_STRACE_REFUSED(result);
        if (!held.inTime) continue;
        EXPECT_EQ(result.status, 0) << result.standardOutput;
        EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(atTheSnapshot));
        // The next day counts from this day's snapshot: the calls and the
        // download made during the run, and the month's first two calls
        // from the first day's.
        ProgramResult nextDay = runOn(board, "2026-06-03", {"-F", "DAYS.CTL"});
        EXPECT_EQ(nextDay.status, 0) << nextDay.standardOutput;
        EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(theRest));
        ProgramResult month = runOn(board, "2026-06-03");
        EXPECT_EQ(month.status, 0) << month.standardOutput;
        ExpectedInput wholeMonth;
        wholeMonth.columns[0] = {{5, "ALICE"}};
        wholeMonth.columns[1] = {{25, "ALICE"}};
        EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(wholeMonth));
        EXPECT_EQ(historyDays(board.file(kHistory)),
                  (std::vector<std::string>{"2026-06-01", "2026-06-02", "2026-06-03"}));
        return;
    }
    FAIL() << "the run never waited long enough at the write for the change";
}

// ---- User files a run cannot take ------------------------------------------------

struct UntakenCase : NamedCase {
    off_t bytes;  // USER.DAT's size
    bool withHistory;
};

class UntakenUserFiles : public testing::TestWithParam<UntakenCase> {};

// A user file the candidate table cannot take ends a run with a period as it
// ends one without: no snapshot is taken of it, and no history begun or
// changed.
TEST_P(UntakenUserFiles, EndARunWithAPeriodAsOneWithoutAndLeaveTheHistory) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    const UntakenCase& c = GetParam();
    Board without(smallBoard(), ""), board(smallBoard(), "PERIOD MONTH\n");
    for (const Board* b : {&without, &board}) ASSERT_EQ(::truncate(b->file("USER.DAT").c_str(), c.bytes), 0);
    if (c.withHistory) writeFile(board.file(kHistory), bytesOf(aHistory()));
    ProgramResult lifetime = runOn(without, "2026-06-15");
    ProgramResult result = runOn(board, "2026-06-15");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, lifetime.standardOutput);
    EXPECT_NE(result.standardOutput, "");
    EXPECT_EQ(result.standardError.find("history"), std::string::npos) << result.standardError;
    if (c.withHistory) {
        EXPECT_EQ(readFile(board.file(kHistory)), bytesOf(aHistory()));
    } else {
        EXPECT_FALSE(fileExists(board.file(kHistory)));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, UntakenUserFiles,
                         testing::Values(UntakenCase{"EmptyOnTheFirstRun", 0, false},
                                         UntakenCase{"EmptyWithAHistory", 0, true},
                                         UntakenCase{"OneRecordTooManyOnTheFirstRun", 65536 * 1024, false},
                                         UntakenCase{"OneRecordTooManyWithAHistory", 65536 * 1024, true}),
                         caseName);

// ---- The rankings as JSON ----------------------------------------------------------

// Names are outside input: whatever they hold, the file stays JSON, and
// code page 437 reaches it as UTF-8.
TEST(RankingsJson, KeepsEveryNameValidJsonInUtf8) {
    std::vector<tools::UserSpec> users = {
        smallBoard()[0],
        someone("Q\"uote\\back\x01X\x1b[2J", 9, 0, 0),
        someone("J\x81rgen \x99hler", 8, 0, 0),
        someone("BELL\a TAB\t DEL\x7f", 7, 0, 0),
        someone("SAME", 7, 0, 0),
        someone("</script>&amp;", 1, 0, 0),
        someone("", 1, 0, 0),
    };
    Board board(users, "JSON www/top.json\nTITLE Caf\x82 \"Quotes\" \\\x1b\n");
    ASSERT_EQ(::mkdir(board.file("www").c_str(), 0755), 0);
    ProgramResult result = board.run({"-U", "10"});
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    std::string json = readFile(board.file("www/top.json"));
    EXPECT_NE(json.find("\"title\": \"Caf\xC3\xA9 \\\"Quotes\\\" \\\\?\","), std::string::npos) << json;
    EXPECT_NE(json.find("\"time\": \""), std::string::npos);
    EXPECT_NE(json.find("\"period\": \"ALL\",\n  \"from\": null,"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"rank\": 1, \"name\": \"Q\\\"uote\\\\back?X?[2J\", \"calls\": 9}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"rank\": 2, \"name\": \"J\xC3\xBCrgen \xC3\x96hler\", \"calls\": 8}"), std::string::npos)
        << json;
    // Equal counts share their rank.
    EXPECT_NE(json.find("{\"rank\": 3, \"name\": \"BELL? TAB? DEL?\", \"calls\": 7},\n"
                        "    {\"rank\": 3, \"name\": \"SAME\", \"calls\": 7},\n"
                        "    {\"rank\": 5, \"name\": \"</script>&amp;\", \"calls\": 1},\n"
                        "    {\"rank\": 5, \"name\": \"\", \"calls\": 1}\n  ]"),
              std::string::npos)
        << json;
    for (char c : json) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << static_cast<int>(c);
    expectValidJson({board.file("www/top.json")});
}

// As many as the bulletin lists, and no more.
TEST(RankingsJson, ListsAsManyAsTheBulletin) {
    std::vector<tools::UserSpec> users = {smallBoard()[0]};
    for (int i = 0; i < 30; ++i) users.push_back(someone("USER " + std::to_string(i), static_cast<std::uint16_t>(100 - i), i + 1, 0));
    Board board(users, "JSON top.json\n");
    ASSERT_EQ(board.run({"-U", "12"}).status, 0);
    std::string json = readFile(board.file("top.json"));
    EXPECT_NE(json.find("{\"rank\": 12, \"name\": \"USER 11\", \"calls\": 89}\n  ]"), std::string::npos) << json;
    EXPECT_EQ(json.find("USER 12\""), std::string::npos);
    EXPECT_NE(json.find("\"downloaders\": [],"), std::string::npos);
    EXPECT_NE(json.find("{\"rank\": 12, \"name\": \"USER 18\", \"kilobytes\": 19}\n  ]"), std::string::npos) << json;
    expectValidJson({board.file("top.json")});
}

// The demo board as examples/demo.sh makes it, on a day of June: its all-time
// bulletin, its monthly one from the history of the first of the month, and
// May's final standings, from the first of May to the first of June.
TEST(RankingsJson, OfTheDemoBoardValidateAndNameItsUsersInUtf8) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    const std::string demo = BRENNIK_EXAMPLES_DIR "/demo";
    const std::vector<std::string> controls = {"BRENNIK.CTL", "MONTH.CTL", "LASTMONTH.CTL"};
    Board board;
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0755), 0);
    writeFile(board.file("USER.DAT"), tools::buildUserFile(tools::parseUserDescription(readFile(demo + "/users.txt"))));
    writeFile(board.file("THEN.DAT"),
              tools::buildUserFile(tools::parseUserDescription(readFile(demo + "/users-then.txt"))));
    writeFile(board.file("BEFORE.DAT"),
              tools::buildUserFile(tools::parseUserDescription(readFile(demo + "/users-lastmonth.txt"))));
    for (const std::string& control : controls) writeFile(board.file(control), readFile(demo + "/" + control));
    ProgramResult made = runProgram(BRENNIK_MKUSERDAT_BINARY_FOR_TESTS,
                                    {"--history", kHistory, "2026-05-01", "BEFORE.DAT", "2026-06-01", "THEN.DAT"},
                                    board.dir.path);
    ASSERT_EQ(made.status, 0) << made.standardError;
    for (const std::string& control : controls) {
        ProgramResult result = runOn(board, "2026-06-20", {"-F", control});
        ASSERT_EQ(result.status, 0) << control << ": " << result.standardOutput;
    }
    std::string month = readFile(board.file("bullets/month.json"));
    EXPECT_NE(month.find("\"title\": \"The Lighthouse BBS  -  Top Users of the Month\""), std::string::npos);
    EXPECT_NE(month.find("\"period\": \"MONTH\",\n  \"from\": \"2026-06-01\",\n  \"to\": null"), std::string::npos)
        << month;
    EXPECT_NE(month.find("{\"rank\": 1, \"name\": \"J\xC3\xBCrgen \xC3\x96hler\", \"calls\": 52}"), std::string::npos)
        << month;
    // Fiona MacLeod was Fiona Stewart in May, at the same record.
    std::string lastMonth = readFile(board.file("bullets/lastmonth.json"));
    EXPECT_NE(lastMonth.find("\"period\": \"LAST MONTH\",\n  \"from\": \"2026-05-01\",\n  \"to\": \"2026-06-01\""),
              std::string::npos)
        << lastMonth;
    EXPECT_NE(lastMonth.find("{\"rank\": 1, \"name\": \"Oscar Delacroix\", \"calls\": 101},\n"
                             "    {\"rank\": 2, \"name\": \"Fiona MacLeod\", \"calls\": 100}"),
              std::string::npos)
        << lastMonth;
    std::string allTime = readFile(board.file("bullets/topusers.json"));
    EXPECT_NE(allTime.find("Top Users of All Time"), std::string::npos);
    EXPECT_NE(allTime.find("\"period\": \"ALL\",\n  \"from\": null,\n  \"to\": null"), std::string::npos) << allTime;
    expectValidJson({board.file("bullets/month.json"), board.file("bullets/lastmonth.json"),
                     board.file("bullets/topusers.json")});
    EXPECT_EQ(historyDays(board.file(kHistory)), (std::vector<std::string>{"2026-05-01", "2026-06-01", "2026-06-20"}));
}

struct JsonPlaceCase : NamedCase {
    std::string control;
    std::string message;
    std::string cause;
};

class JsonPlaces : public testing::TestWithParam<JsonPlaceCase> {};

// A JSON file that cannot be made is told as a bulletin's is, after the
// bulletins, which are published all the same; status 1.
TEST_P(JsonPlaces, ThatCannotBeMadeAreToldAndTheBulletinsStillPublished) {
    Board board(smallBoard(), GetParam().control);
    ASSERT_EQ(::mkdir(board.file("adir").c_str(), 0755), 0);
    ProgramResult result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, GetParam().message);
    EXPECT_NE(result.standardError.find("brennik: " + GetParam().cause + "\r\n"), std::string::npos) << result.standardError;
    EXPECT_NE(result.standardError.find("Done.\r\n"), std::string::npos);
    for (const std::string& name : kRenderings) EXPECT_TRUE(fileExists(board.file(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, JsonPlaces,
    testing::Values(JsonPlaceCase{"NoDirectory", "JSON nodir/top.json\n", "Open error on nodir/top.json.\n",
                                  "nodir/top.json: No such file or directory"},
                    JsonPlaceCase{"ADirectory", "JSON adir\n", "Open error on adir.\n", "adir: Is a directory"},
                    JsonPlaceCase{"APageInADirectoryBesideAJsonFileThatIs", "JSON top.json\nPAGE adir\n",
                                  "Open error on adir.\n", "adir: Is a directory"}),
    caseName);

// ---- At the edges ------------------------------------------------------------

// The largest board a run takes: the first run of a month starts the history
// there, and a later day counts from it.
TEST(Periods, TheLargestBoardStartsItsHistoryAndCountsFromIt) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    std::vector<tools::UserSpec> users;
    users.reserve(65535);
    for (int i = 0; i < 65535; ++i)
        users.push_back(someone("USER " + std::to_string(i), static_cast<std::uint16_t>(1 + i % 300), i % 7, i % 11));
    Board board(users, "PERIOD MONTH\nJSON top.json\n");
    ProgramResult first = runOn(board, "2026-06-01");
    ASSERT_EQ(first.status, 0) << first.standardOutput;
    EXPECT_NE(first.standardError.find("Starting the history BRENNIK.HST"), std::string::npos);
    EXPECT_EQ(historyDays(board.file(kHistory)), std::vector<std::string>{"2026-06-01"});
    // Each of the last hundred users called five times more since.
    for (int i = 65435; i < 65535; ++i) users[static_cast<std::size_t>(i)].timesCalled += 5;
    setUsers(board, users);
    ProgramResult later = runOn(board, "2026-06-09");
    ASSERT_EQ(later.status, 0) << later.standardOutput;
    EXPECT_NE(later.standardError.find("Counting from 2026-06-01."), std::string::npos) << later.standardError;
    EXPECT_EQ(historyDays(board.file(kHistory)), (std::vector<std::string>{"2026-06-01", "2026-06-09"}));
    std::string json = readFile(board.file("top.json"));
    EXPECT_NE(json.find("\"rank\": 1, \"name\": \"USER 65435\", \"calls\": 5}"), std::string::npos) << json.substr(0, 400);
    EXPECT_EQ(json.find("\"calls\": 6"), std::string::npos);
}

// Many records of one name, over two days in a row: each counts from its
// own record of the day before, whatever order a sort of the names leaves
// them in (more of them than a sort does by insertion).
TEST(Periods, ManyRecordsOfOneNameEachCountFromTheirOwn) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    std::vector<tools::UserSpec> users = {someone("THE SYSOP", 1, 0, 0)};
    for (int i = 0; i < 20; ++i) users.push_back(someone("TWIN", static_cast<std::uint16_t>(100 * (i + 1)), 0, 0));
    Board board(users, "PERIOD DAYS 2\nJSON top.json\n");
    ASSERT_EQ(runOn(board, "2026-06-01").status, 0);
    // The i-th of them called i times more.
    for (int i = 0; i < 20; ++i) users[static_cast<std::size_t>(i) + 1].timesCalled += static_cast<std::uint16_t>(i);
    setUsers(board, users);
    ProgramResult later = runOn(board, "2026-06-02", {"-U", "30"});
    ASSERT_EQ(later.status, 0) << later.standardOutput;
    std::string json = readFile(board.file("top.json"));
    std::string callers = json.substr(json.find("\"callers\""), json.find("\"downloaders\"") - json.find("\"callers\""));
    std::string expected;
    for (int calls = 19; calls >= 1; --calls)
        expected += "\"name\": \"TWIN\", \"calls\": " + std::to_string(calls) + "}";
    std::string found;
    for (std::size_t at = 0; (at = callers.find("\"name\"", at)) != std::string::npos; ++at)
        found += callers.substr(at, callers.find('}', at) - at + 1);
    EXPECT_EQ(found, expected) << callers;
}

// A period of days is told in the JSON file by its number, as the schema
// has it.
TEST(Periods, AJsonFileOfDaysNamesTheirNumber) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    for (const char* days : {"1", "7", "31"}) {
        Board board(smallBoard(), std::string("PERIOD DAYS ") + days + "\nJSON top.json\n");
        ASSERT_EQ(runOn(board, "2026-06-01").status, 0) << days;
        std::string json = readFile(board.file("top.json"));
        EXPECT_NE(json.find(std::string("\"period\": \"DAYS ") + days + "\""), std::string::npos) << json.substr(0, 200);
        expectValidJson({board.file("top.json")});
    }
}

}  // namespace
}  // namespace brennik::test
