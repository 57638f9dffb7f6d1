// SPDX-License-Identifier: MIT
// The period rules, run by run with the day passed in as the run's clock
// would give it, each run's step taken on the history the runs before left:
// which snapshots a period counts between, what the history keeps of each
// day, what each user's count becomes (a renamed user at its record, one
// new in another's), the standings of last month and last week, a clock
// behind the history, and a history that is not this board's.

#include "ranking/period_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "core/calendar.hpp"
#include "ranking/eligibility.hpp"
#include "support/history_days.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik {
namespace {

using test::contentOf;
using test::dayOf;
using test::memoryFile;
using tools::UserSpec;

UserSpec user(std::string name, std::uint16_t calls, std::int32_t down = 0) {
    return UserSpec{std::move(name), calls, 0x50, 0, 0, 0, down};
}

// One run of a board: its day, its period and its user file as it stands then.
struct Step {
    std::string day;
    Period period;
    std::vector<UserSpec> users;
};

// The history a board's runs leave, and what the last of them counted or
// why it was refused.
struct Runs {
    std::vector<std::uint8_t> history;
    DayStep last;
    std::string fault;
    std::string callers, downloaders;  // "NAME count" for each user ranked, in file order
};

std::string counted(const std::vector<UserSpec>& users, const PeriodBase& base, Category category) {
    RunSettings settings;
    settings.includeSysop = true;
    std::string told;
    for (std::uint32_t at = 0; at < users.size(); ++at) {
        tools::UserRecordBytes bytes = tools::encodeUserRecord(users[at]);
        if (!isListable(UserRecord{UserRecordSpan(bytes)}, at + 1, settings)) continue;
        if (auto count = periodCount(base, at, category))
            told += (told.empty() ? "" : ", ") + users[at].name + " " + std::to_string(*count);
    }
    return told;
}

Runs runAll(const std::vector<Step>& steps, std::vector<std::uint8_t> history = {}) {
    Runs runs;
    runs.history = std::move(history);
    for (const Step& step : steps) {
        File before = memoryFile(runs.history);
        DayStep taken;
        auto fault = stepTheDay(runs.history.empty() ? nullptr : &before, test::snapshotOf(step.users), step.period,
                                dayOf(step.day), taken);
        if (fault) {
            runs.fault = faultText(*fault);
            return runs;
        }
        if (taken.next.wanted) {
            File next = memoryFile({});
            BufferedWriter out = makeBufferedWriter(next);
            EXPECT_EQ(writeNextHistory(taken, &before, out), std::nullopt);
            EXPECT_TRUE(flush(out));
            runs.history = contentOf(next);
        }
        runs.callers = counted(step.users, taken.base, Category::Callers);
        runs.downloaders = counted(step.users, taken.base, Category::Downloaders);
        runs.last = std::move(taken);
    }
    return runs;
}

// The days a history holds, oldest first.
std::vector<std::string> daysOf(const std::vector<std::uint8_t>& bytes) {
    File file = memoryFile(bytes);
    HistoryLayout layout;
    if (bytes.empty() || readHistoryLayout(file, layout)) return {};
    std::vector<std::string> days;
    for (const SectionPlace& section : layout.sections) days.insert(days.begin(), isoDate(section.day));
    return days;
}

const Period kMonth{PeriodKind::Month, 0};
const Period kWeek{PeriodKind::Week, 0};
const Period kLastMonth{PeriodKind::LastMonth, 0};
const Period kLastWeek{PeriodKind::LastWeek, 0};
Period days(unsigned n) { return Period{PeriodKind::Days, n}; }

struct PeriodCase : test::NamedCase {
    std::vector<Step> steps;
    std::string from;                // the day the last run counted from
    std::string callers;             // what it counted
    std::vector<std::string> kept;   // the days the history then holds
    std::string downloaders = "";
    std::string to = "";             // the day a LAST period's counts end at
    std::string ahead = "";          // the history's last day, where the clock was behind it
};

class PeriodRules : public testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodRules, CountBetweenTheSnapshotsOfThePeriodAndKeepOneADay) {
    const PeriodCase& c = GetParam();
    Runs runs = runAll(c.steps);
    ASSERT_EQ(runs.fault, "");
    EXPECT_EQ(isoDate(runs.last.from), c.from);
    EXPECT_EQ(runs.last.to ? isoDate(*runs.last.to) : "", c.to);
    EXPECT_EQ(runs.callers, c.callers);
    EXPECT_EQ(runs.downloaders, c.downloaders);
    EXPECT_EQ(daysOf(runs.history), c.kept);
    EXPECT_EQ(runs.last.ahead ? isoDate(*runs.last.ahead) : "", c.ahead);
}

INSTANTIATE_TEST_SUITE_P(
    Days, PeriodRules,
    testing::Values(
        // The history starts with the first run: it has nothing to count yet.
        PeriodCase{"TheFirstRunOfAll", {{"2026-06-15", kMonth, {user("A", 5, 10), user("B", 3)}}}, "2026-06-15", "",
                   {"2026-06-15"}},
        // Nothing on or after the first of June yet but today's first run.
        PeriodCase{"AMonthsFirstDay",
                   {{"2026-05-20", kMonth, {user("A", 5)}}, {"2026-05-31", kMonth, {user("A", 9)}},
                    {"2026-06-01", kMonth, {user("A", 12)}}},
                   "2026-06-01", "", {"2026-05-20", "2026-05-31", "2026-06-01"}},
        // The day's first run took the snapshot; a later one counts from it
        // and takes none of its own.
        PeriodCase{"ALaterRunTheSameDay",
                   {{"2026-05-31", kMonth, {user("A", 9)}}, {"2026-06-01", kMonth, {user("A", 12)}},
                    {"2026-06-01", kMonth, {user("A", 20)}}},
                   "2026-06-01", "A 8", {"2026-05-31", "2026-06-01"}},
        // Monday 2026-06-29 to Sunday 2026-07-05.
        PeriodCase{"AWeekAcrossAMonthsEnd",
                   {{"2026-06-28", kWeek, {user("A", 1)}}, {"2026-06-29", kWeek, {user("A", 5)}},
                    {"2026-07-01", kWeek, {user("A", 8)}}, {"2026-07-02", kWeek, {user("A", 12)}}},
                   "2026-06-29", "A 7", {"2026-06-28", "2026-06-29", "2026-07-01", "2026-07-02"}},
        PeriodCase{"TheMonthOfTheSameRuns",
                   {{"2026-06-28", kWeek, {user("A", 1)}}, {"2026-06-29", kWeek, {user("A", 5)}},
                    {"2026-07-01", kWeek, {user("A", 8)}}, {"2026-07-02", kMonth, {user("A", 12)}}},
                   "2026-07-01", "A 4", {"2026-06-28", "2026-06-29", "2026-07-01", "2026-07-02"}},
        PeriodCase{"OneDay",
                   {{"2026-06-09", days(1), {user("A", 5)}}, {"2026-06-10", days(1), {user("A", 7)}},
                    {"2026-06-10", days(1), {user("A", 9)}}},
                   "2026-06-10", "A 2", {"2026-06-09", "2026-06-10"}},
        // Today and the 30 days before it: 2026-05-11 on.
        PeriodCase{"ThirtyOneDays",
                   {{"2026-05-10", days(31), {user("A", 1)}}, {"2026-05-11", days(31), {user("A", 3)}},
                    {"2026-06-10", days(31), {user("A", 10)}}},
                   "2026-05-11", "A 7", {"2026-05-10", "2026-05-11", "2026-06-10"}},
        // The days a period can still reach are kept: on 06-10, from the
        // first of May (LAST MONTH's) on.
        PeriodCase{"TheDaysAPeriodCanReachKept",
                   {{"2026-04-30", kMonth, {user("A", 1)}}, {"2026-05-01", kMonth, {user("A", 3)}},
                    {"2026-06-10", kMonth, {user("A", 10)}}},
                   "2026-06-10", "", {"2026-05-01", "2026-06-10"}},
        // On 03-01, from the first of the 31 days of DAYS 31 (01-30) on.
        PeriodCase{"TheDaysOfThirtyOneDaysKept",
                   {{"2026-01-29", kMonth, {user("A", 1)}}, {"2026-01-30", kMonth, {user("A", 3)}},
                    {"2026-03-01", days(31), {user("A", 10)}}},
                   "2026-01-30", "A 7", {"2026-01-30", "2026-03-01"}},
        // The history is younger than the period: its earliest snapshot.
        PeriodCase{"AHistoryYoungerThanThePeriod",
                   {{"2026-06-10", kMonth, {user("A", 4)}}, {"2026-06-20", kMonth, {user("A", 10)}}}, "2026-06-10",
                   "A 6", {"2026-06-10", "2026-06-20"}},
        // Four months without a run: nothing kept reaches the period.
        PeriodCase{"ALongPause",
                   {{"2026-03-01", kMonth, {user("A", 4)}}, {"2026-06-20", kMonth, {user("A", 10)}}}, "2026-06-20",
                   "", {"2026-06-20"}},
        PeriodCase{"ANewUserCountsInFull",
                   {{"2026-06-01", kMonth, {user("A", 5, 100)}},
                    {"2026-06-03", kMonth, {user("A", 6, 100), user("N", 4, 50)}}},
                   "2026-06-01", "A 1, N 4", {"2026-06-01", "2026-06-03"}, "N 50"},
        PeriodCase{"AResetTotalCountsFromZero",
                   {{"2026-06-01", kMonth, {user("A", 50, 900)}}, {"2026-06-03", kMonth, {user("A", 3, 20)}}},
                   "2026-06-01", "A 3", {"2026-06-01", "2026-06-03"}, "A 20"},
        // A K total below zero then counts from zero, as one at zero would.
        PeriodCase{"ANegativeTotalThen",
                   {{"2026-06-01", kMonth, {user("A", 1, -5)}}, {"2026-06-03", kMonth, {user("A", 1, 20)}}},
                   "2026-06-01", "", {"2026-06-01", "2026-06-03"}, "A 20"},
        PeriodCase{"NamesWithoutRegardToCase",
                   {{"2026-06-01", kMonth, {user("alice", 5)}}, {"2026-06-03", kMonth, {user("ALICE", 8)}}},
                   "2026-06-01", "ALICE 3", {"2026-06-01", "2026-06-03"}},
        // Gone on 06-03, so back on 06-04 with nothing of 06-03 to count from.
        PeriodCase{"AUserGoneFromTheUserFile",
                   {{"2026-06-01", kMonth, {user("A", 5), user("B", 5)}}, {"2026-06-03", kMonth, {user("A", 7)}},
                    {"2026-06-04", days(2), {user("A", 8), user("B", 9)}}},
                   "2026-06-03", "A 1, B 9", {"2026-06-01", "2026-06-03", "2026-06-04"}},
        // Two records of one name, each where it was, count from their own
        // records.
        PeriodCase{"TwoRecordsOfOneName",
                   {{"2026-06-01", kMonth, {user("A", 5), user("TWIN", 10), user("TWIN", 30)}},
                    {"2026-06-02", kMonth, {user("A", 6), user("TWIN", 12), user("TWIN", 31)}}},
                   "2026-06-01", "A 1, TWIN 2, TWIN 1", {"2026-06-01", "2026-06-02"}},

        // ---- A renamed user, found at its record ----
        // Same record, the old name gone, no total below the snapshot's.
        PeriodCase{"ARenamedUserAtItsRecord",
                   {{"2026-06-01", kMonth, {user("A", 10), user("GINA GRAY", 303, 1600), user("C", 5)}},
                    {"2026-06-20", kMonth, {user("A", 12), user("GINA GRAY-HILL", 310, 1650), user("C", 5)}}},
                   "2026-06-01", "A 2, GINA GRAY-HILL 7", {"2026-06-01", "2026-06-20"}, "GINA GRAY-HILL 50"},
        PeriodCase{"ARenamedUserWithoutAnyCall",
                   {{"2026-06-01", kMonth, {user("A", 5), user("OLD NAME", 50)}},
                    {"2026-06-03", kMonth, {user("A", 5), user("NEW NAME", 50)}}},
                   "2026-06-01", "", {"2026-06-01", "2026-06-03"}},
        // The old name is at another record now: a new user took this one.
        PeriodCase{"ANewUserAtTheRecordOfOneWhoMoved",
                   {{"2026-06-01", kMonth, {user("A", 10), user("B", 20)}},
                    {"2026-06-20", kMonth, {user("N", 25), user("B", 21), user("A", 12)}}},
                   "2026-06-01", "N 25, B 1, A 2", {"2026-06-01", "2026-06-20"}},
        // Fewer K than the record's user had: a new user in a record freed,
        // counted in full.
        PeriodCase{"ANewUserAtTheRecordOfOneGone",
                   {{"2026-06-01", kMonth, {user("A", 10), user("B", 20, 100)}},
                    {"2026-06-20", kMonth, {user("A", 11), user("N", 25)}}},
                   "2026-06-01", "A 1, N 25", {"2026-06-01", "2026-06-20"}},
        // A new name at a record the snapshot did not have.
        PeriodCase{"ANewUserPastTheRecordsOfTheSnapshot",
                   {{"2026-06-01", kMonth, {user("A", 10)}},
                    {"2026-06-20", kMonth, {user("A", 11), user("N", 5)}}},
                   "2026-06-01", "A 1, N 5", {"2026-06-01", "2026-06-20"}},

        // ---- The standings of last month and last week ----
        // On the 1st, today's snapshot ends May: the calls of the last
        // evening, after 05-31's run, are in it.
        PeriodCase{"LastMonthOnTheFirstDay",
                   {{"2026-05-01", kLastMonth, {user("A", 10, 100)}}, {"2026-05-31", kLastMonth, {user("A", 30, 150)}},
                    {"2026-06-01", kLastMonth, {user("A", 35, 170)}}},
                   "2026-05-01", "A 25", {"2026-05-01", "2026-05-31", "2026-06-01"}, "A 70", "2026-06-01"},
        // Later in June, what June's first snapshot ended May with.
        PeriodCase{"LastMonthLaterInTheMonth",
                   {{"2026-05-01", kMonth, {user("A", 10)}}, {"2026-05-31", kMonth, {user("A", 30)}},
                    {"2026-06-01", kMonth, {user("A", 35)}}, {"2026-06-15", kLastMonth, {user("A", 50)}}},
                   "2026-05-01", "A 25", {"2026-05-01", "2026-05-31", "2026-06-01", "2026-06-15"}, "", "2026-06-01"},
        PeriodCase{"LastMonthAcrossAYearsEnd",
                   {{"2026-12-01", kMonth, {user("A", 1)}}, {"2026-12-31", kMonth, {user("A", 8)}},
                    {"2027-01-01", kMonth, {user("A", 9)}}, {"2027-01-20", kLastMonth, {user("A", 40)}}},
                   "2026-12-01", "A 8", {"2026-12-01", "2026-12-31", "2027-01-01", "2027-01-20"}, "", "2027-01-01"},
        // On 08-31, July's first snapshot is 61 days back.
        PeriodCase{"LastMonthOnTheThirtyFirst",
                   {{"2026-07-01", kMonth, {user("A", 1)}}, {"2026-07-15", kMonth, {user("A", 5)}},
                    {"2026-08-01", kMonth, {user("A", 9)}}, {"2026-08-31", kLastMonth, {user("A", 20)}}},
                   "2026-07-01", "A 8", {"2026-07-01", "2026-07-15", "2026-08-01", "2026-08-31"}, "", "2026-08-01"},
        // A history begun in the middle of last month: from its first day.
        PeriodCase{"LastMonthOfAHistoryBegunWithinIt",
                   {{"2026-05-20", kMonth, {user("A", 5)}}, {"2026-06-01", kMonth, {user("A", 9)}},
                    {"2026-06-10", kLastMonth, {user("A", 12)}}},
                   "2026-05-20", "A 4", {"2026-05-20", "2026-06-01", "2026-06-10"}, "", "2026-06-01"},
        // A history begun this month has no last month to count.
        PeriodCase{"LastMonthOfAHistoryBegunThisMonth",
                   {{"2026-06-03", kMonth, {user("A", 5)}}, {"2026-06-20", kLastMonth, {user("A", 9)}}},
                   "2026-06-03", "", {"2026-06-03", "2026-06-20"}, "", "2026-06-03"},
        // A user who joined this month was not there when May ended.
        PeriodCase{"LastMonthWithoutAUserWhoJoinedSince",
                   {{"2026-05-01", kMonth, {user("A", 1)}}, {"2026-06-01", kMonth, {user("A", 5)}},
                    {"2026-06-10", kLastMonth, {user("A", 6), user("N", 9)}}},
                   "2026-05-01", "A 4", {"2026-05-01", "2026-06-01", "2026-06-10"}, "", "2026-06-01"},
        // Renamed since May ended: found at its record in both.
        PeriodCase{"LastMonthOfAUserRenamedSince",
                   {{"2026-05-01", kMonth, {user("A", 1), user("OLD", 2)}},
                    {"2026-06-01", kMonth, {user("A", 5), user("OLD", 9)}},
                    {"2026-06-10", kLastMonth, {user("A", 6), user("NEW", 12)}}},
                   "2026-05-01", "A 4, NEW 7", {"2026-05-01", "2026-06-01", "2026-06-10"}, "", "2026-06-01"},
        // Monday 2026-06-22 to Sunday 06-28, closed by Monday 06-29's snapshot.
        PeriodCase{"LastWeek",
                   {{"2026-06-22", kWeek, {user("A", 1)}}, {"2026-06-28", kWeek, {user("A", 5)}},
                    {"2026-06-29", kWeek, {user("A", 7)}}, {"2026-07-01", kLastWeek, {user("A", 20)}}},
                   "2026-06-22", "A 6", {"2026-06-22", "2026-06-28", "2026-06-29", "2026-07-01"}, "", "2026-06-29"},
        PeriodCase{"LastWeekAcrossAYearsEnd",
                   {{"2026-12-28", kWeek, {user("A", 1)}}, {"2027-01-04", kWeek, {user("A", 5)}},
                    {"2027-01-06", kLastWeek, {user("A", 9)}}},
                   "2026-12-28", "A 4", {"2026-12-28", "2027-01-04", "2027-01-06"}, "", "2027-01-04"},

        // ---- A clock behind the history's last day ----
        // It counts from what the history holds up to today, and records
        // nothing: no day is lost.
        PeriodCase{"AClockBehindByADay",
                   {{"2026-06-01", kMonth, {user("A", 5)}}, {"2026-06-11", kMonth, {user("A", 9)}},
                    {"2026-06-10", kMonth, {user("A", 10)}}},
                   "2026-06-01", "A 5", {"2026-06-01", "2026-06-11"}, "", "", "2026-06-11"},
        PeriodCase{"AClockBehindByTenDays",
                   {{"2026-06-01", kMonth, {user("A", 5)}}, {"2026-06-15", kMonth, {user("A", 9)}},
                    {"2026-06-20", kMonth, {user("A", 12)}}, {"2026-06-10", kMonth, {user("A", 13)}}},
                   "2026-06-01", "A 8", {"2026-06-01", "2026-06-15", "2026-06-20"}, "", "", "2026-06-20"},
        // A day after today is never counted from: with nothing else, today.
        PeriodCase{"AClockBehindEveryDayOfTheHistory",
                   {{"2026-06-12", kMonth, {user("A", 5)}}, {"2026-06-10", kMonth, {user("A", 9)}}},
                   "2026-06-10", "", {"2026-06-12"}, "", "", "2026-06-12"},
        // Nor ended at: last month ends with the run's own snapshot then.
        PeriodCase{"LastMonthBehindTheClock",
                   {{"2026-05-01", kMonth, {user("A", 1)}}, {"2026-06-02", kMonth, {user("A", 9)}},
                    {"2026-06-01", kLastMonth, {user("A", 7)}}},
                   "2026-05-01", "A 6", {"2026-05-01", "2026-06-02"}, "", "2026-06-01", "2026-06-02"},
        // Two nodes in zones a day apart: the eastern one's day first, the
        // western one's a day before it, and its next run on the same day
        // as the eastern one's, which finds its snapshot.
        PeriodCase{"TwoZonesADayApart",
                   {{"2026-06-10", kMonth, {user("A", 5)}}, {"2026-06-11", kMonth, {user("A", 7)}},
                    {"2026-06-10", kMonth, {user("A", 8)}}, {"2026-06-11", kMonth, {user("A", 9)}}},
                   "2026-06-10", "A 4", {"2026-06-10", "2026-06-11"}}),
    test::caseName);

// ---- A history that is this board's, or not -----------------------------------------

// A board of n users, "USER 0" on, in the order of their records.
std::vector<UserSpec> board(unsigned n, const std::string& prefix = "USER ") {
    std::vector<UserSpec> users;
    for (unsigned i = 0; i < n; ++i) users.push_back(user(prefix + std::to_string(i), static_cast<std::uint16_t>(i + 1)));
    return users;
}

// The board of 50 a month later: the users of every fifth record gone from
// the file (those after them one record up), as many renamed, and as many new
// at the end.
std::vector<UserSpec> aMonthLater() {
    std::vector<UserSpec> users;
    for (unsigned i = 0; i < 50; ++i) {
        if (i % 10 == 3) continue;
        UserSpec u = user("USER " + std::to_string(i), static_cast<std::uint16_t>(i + 2));
        if (i % 10 == 7) u.name = "RENAMED " + std::to_string(i);
        users.push_back(u);
    }
    for (unsigned i = 0; i < 5; ++i) users.push_back(user("NEW " + std::to_string(i), 1));
    return users;
}

// Packed: the first records removed, every other user as many records up.
std::vector<UserSpec> packed(std::vector<UserSpec> users, std::ptrdiff_t removed = 10) {
    users.erase(users.begin(), users.begin() + removed);
    return users;
}

std::vector<UserSpec> reversed(std::vector<UserSpec> users) {
    std::reverse(users.begin(), users.end());
    return users;
}

std::vector<UserSpec> withPrefix(std::vector<UserSpec> users, unsigned count, const std::string& prefix) {
    for (unsigned i = 0; i < count; ++i) users[i].name = prefix + users[i].name;
    return users;
}

struct BoardCase : test::NamedCase {
    std::vector<UserSpec> then;  // the history's last day
    std::vector<UserSpec> now;   // the user file of the run
    std::string fault;           // "" where the history is taken
};

class Boards : public testing::TestWithParam<BoardCase> {};

// A history whose users are not the user file's is refused, on the day after
// its last and on its last day alike, and nothing is recorded; one whose
// board only lived its month is taken.
TEST_P(Boards, TakeTheHistoryOfTheirOwnUsersOnly) {
    const BoardCase& c = GetParam();
    for (const char* day : {"2026-06-20", "2026-06-01"}) {
        Runs runs = runAll({{"2026-06-01", kMonth, c.then}, {day, kMonth, c.now}});
        EXPECT_EQ(runs.fault, c.fault) << day;
        EXPECT_EQ(daysOf(runs.history),
                  (std::vector<std::string>(c.fault.empty() && std::string(day) != "2026-06-01"
                                                ? std::vector<std::string>{"2026-06-01", day}
                                                : std::vector<std::string>{"2026-06-01"})))
            << day;
    }
}

const std::string kOtherBoard = "not this board's history";

INSTANTIATE_TEST_SUITE_P(
    Histories, Boards,
    testing::Values(BoardCase{"ItsOwn", board(50), board(50), ""},
                    BoardCase{"AMonthsComingGoingAndRenaming", board(50), aMonthLater(), ""},
                    BoardCase{"APackedUserFile", board(50), packed(board(50)), ""},
                    BoardCase{"AnotherBoards", board(50, "OTHER "), board(50), kOtherBoard},
                    BoardCase{"HalfItsNamesAtTheirRecords", board(50), withPrefix(board(50), 25, "NOT "), ""},
                    // Found by name alone: the file packed as well.
                    BoardCase{"HalfItsNamesFound", board(50), packed(withPrefix(board(50), 25, "NOT "), 10), ""},
                    BoardCase{"FewerThanHalfItsNamesFound", board(50), packed(withPrefix(board(50), 26, "NOT "), 10),
                              kOtherBoard},
                    // Another board of the same callers, in another order.
                    BoardCase{"TheSameNamesInAnotherOrder", board(50), reversed(board(50)), kOtherBoard},
                    BoardCase{"AnEmptyDay", {}, board(5), ""},
                    BoardCase{"ADayOfUnnamedRecords", {user("", 0), user("", 0)}, board(5), ""}),
    test::caseName);

// ---- The largest board --------------------------------------------------------------

// Every user but one called once since the day before.
TEST(PeriodRules, CountEveryUserOfTheLargestBoard) {
    std::vector<UserSpec> before, after;
    for (unsigned i = 0; i < 65535; ++i) {
        std::string name = "USER " + std::to_string(i);
        before.push_back(user(name, static_cast<std::uint16_t>(i % 1000), static_cast<std::int32_t>(i)));
        after.push_back(user(name, static_cast<std::uint16_t>(i % 1000 + (i == 7 ? 0 : 1)), static_cast<std::int32_t>(i)));
    }
    Runs runs = runAll({{"2026-06-01", kMonth, before}, {"2026-06-02", kMonth, after}});
    EXPECT_EQ(std::count(runs.callers.begin(), runs.callers.end(), ','), 65533);
    EXPECT_EQ(runs.callers.find("USER 7 "), std::string::npos);
    EXPECT_EQ(runs.downloaders, "");
    // Both days whole (the first the first of its month): each record a
    // totals entry of the totals it has, and a name entry.
    auto wholeDay = [](const std::vector<UserSpec>& users) {
        std::size_t bytes = 20 + 4;
        for (const UserSpec& u : users) {
            std::size_t fields = (u.timesCalled ? 2u : 0u) + (u.kDownloaded ? 4u : 0u) + (u.kUploaded ? 4u : 0u);
            bytes += (fields ? 3 + fields : 0) + 3 + u.name.size();
        }
        return bytes;
    };
    EXPECT_EQ(runs.history.size(), 24u + 2 * 12 + wholeDay(after) + wholeDay(before));
    EXPECT_EQ(daysOf(runs.history), (std::vector<std::string>{"2026-06-01", "2026-06-02"}));
    // In the same month, the day before is what changed: the 65,534 users
    // whose calls did.
    runs = runAll({{"2026-06-01", kMonth, before}, {"2026-06-02", kMonth, before}, {"2026-06-03", kMonth, after}});
    EXPECT_EQ(runs.history.size(), 24u + 3 * 12 + wholeDay(after) + (20 + 65534 * 5 + 4) + wholeDay(before));
}

// A history whose last day stands by name alone, as a day of the first
// version carried over does: a run counts from it by name, and records
// today's snapshot before it, kept as it is.
TEST(PeriodRules, KeepALastDayByNameAloneAsItIs) {
    UserTotals a, b;
    a.name = test::snapshotOf({user("A", 5)}).users[0].name;
    a.calls = 5;
    b.name = test::snapshotOf({user("B", 3)}).users[0].name;
    b.calls = 3;
    Snapshot named{false, {a, b}};
    File old = memoryFile({});
    BufferedWriter out = makeBufferedWriter(old);
    std::vector<SectionPlace> places = {{dayOf("2026-06-01"), SectionKind::Named, 0, namedSize(named)}};
    append(out, historyHeader(places));
    writeNamed(out, dayOf("2026-06-01"), named);
    ASSERT_TRUE(flush(out));
    Runs runs = runAll({{"2026-06-10", kMonth, {user("B", 4), user("A", 8)}}}, contentOf(old));
    ASSERT_EQ(runs.fault, "");
    EXPECT_EQ(runs.callers, "B 1, A 3");
    File next = memoryFile(runs.history);
    HistoryLayout layout;
    ASSERT_EQ(readHistoryLayout(next, layout), std::nullopt);
    ASSERT_EQ(layout.sections.size(), 2u);
    EXPECT_EQ(layout.sections[0].kind, SectionKind::Whole);
    EXPECT_EQ(layout.sections[1].kind, SectionKind::Named);
    EXPECT_EQ(checkEveryDay(next), std::nullopt);
}

// A history of the version before this one: read by name, refused when it
// is another board's, and carried into this version but for the days no
// period reaches any more.
TEST(PeriodRules, TakeAHistoryOfTheVersionBefore) {
    std::vector<std::uint8_t> old = test::firstVersionHistory(
        {{"2026-03-01", {{"A", 1, 0, 0}, {"B", 1, 0, 0}}}, {"2026-06-01", {{"A", 5, 0, 0}, {"B", 3, 0, 0}}}});
    Runs other = runAll({{"2026-06-10", kMonth, {user("X", 9), user("Y", 9)}}}, old);
    EXPECT_EQ(other.fault, "not this board's history");
    EXPECT_EQ(other.history, old);
    Runs runs = runAll({{"2026-06-10", kMonth, {user("B", 4), user("A", 8)}}}, old);
    ASSERT_EQ(runs.fault, "");
    EXPECT_EQ(runs.callers, "B 1, A 3");
    EXPECT_EQ(daysOf(runs.history), (std::vector<std::string>{"2026-06-01", "2026-06-10"}));
}

// ---- The days chosen -------------------------------------------------------------------

struct ChoiceCase : test::NamedCase {
    std::vector<std::string> days;  // in the order of the list
    Period period;
    std::string today;
    std::string from, to;  // "" for none
};

class DaysChosen : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DaysChosen, AreTheFirstOfThePeriodUpToToday) {
    const ChoiceCase& c = GetParam();
    std::vector<Day> list;
    for (const std::string& day : c.days) list.push_back(dayOf(day));
    ChosenDays chosen = chooseDays(list, c.period, dayOf(c.today));
    EXPECT_EQ(chosen.from ? c.days[*chosen.from] : "", c.from);
    EXPECT_EQ(chosen.to ? c.days[*chosen.to] : "", c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DaysChosen,
    testing::Values(ChoiceCase{"LastDayFirst", {"2026-06-20", "2026-06-03", "2026-06-01", "2026-05-30"}, kMonth,
                               "2026-06-21", "2026-06-01", ""},
                    ChoiceCase{"FirstDayFirst", {"2026-05-30", "2026-06-01", "2026-06-03", "2026-06-20"}, kMonth,
                               "2026-06-21", "2026-06-01", ""},
                    ChoiceCase{"NoneInThePeriod", {"2026-05-30"}, kMonth, "2026-06-21", "", ""},
                    ChoiceCase{"OnlyAfterToday", {"2026-06-22"}, kMonth, "2026-06-21", "", ""},
                    ChoiceCase{"TheStartBeforeTheEnd", {"2026-06-01", "2026-05-02", "2026-05-01"}, kLastMonth,
                               "2026-06-21", "2026-05-01", "2026-06-01"},
                    ChoiceCase{"AStartOnlyOnTheEndsDay", {"2026-06-01"}, kLastMonth, "2026-06-21", "", "2026-06-01"},
                    ChoiceCase{"NoEndButToday", {"2026-05-20"}, kLastMonth, "2026-06-21", "2026-05-20", ""},
                    ChoiceCase{"AStartAfterItsMonth", {"2026-06-01", "2026-04-30"}, kLastMonth, "2026-06-21", "", "2026-06-01"}),
    test::caseName);

}  // namespace
}  // namespace brennik
