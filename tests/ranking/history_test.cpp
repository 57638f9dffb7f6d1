// SPDX-License-Identifier: MIT
// The period rules, run by run with the day passed in as the run's clock
// would give it: which snapshot a period counts from, what the history keeps
// of each day, and what each user's count becomes. Then the history file's
// own checks: every byte of a file changed in turn, cut short, foreign,
// newer, and files that are well sealed but wrong inside.

#include "ranking/history.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "core/calendar.hpp"
#include "ranking/eligibility.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik {
namespace {

using test::TempDir;
using tools::UserSpec;

Day on(std::string_view date) {
    auto day = parseIsoDate(date);
    EXPECT_TRUE(day.has_value()) << date;
    return day.value_or(0);
}

UserSpec user(std::string name, std::uint16_t calls, std::int32_t down = 0) {
    return UserSpec{std::move(name), calls, 0x50, 0, 0, 0, down};
}

// One run of a board: its day, its period and its user file as it stands then.
struct Step {
    std::string day;
    Period period;
    std::vector<UserSpec> users;
};

// The history a board's runs leave, and what the last of them counted.
struct Runs {
    std::vector<std::uint8_t> history;
    PeriodStart last;
    std::string callers, downloaders;  // "NAME count" for each user ranked, in file order
};

std::string counted(const std::vector<UserSpec>& users, const Snapshot& since, Category category) {
    RunSettings settings;
    settings.includeSysop = true;
    std::string told;
    std::uint32_t number = 0;
    for (const UserSpec& user : users) {
        tools::UserRecordBytes bytes = tools::encodeUserRecord(user);
        UserRecord record{UserRecordSpan(bytes)};
        if (auto count = checkEligibilitySince(record, ++number, category, settings, since))
            told += (told.empty() ? "" : ", ") + user.name + " " + std::to_string(*count);
    }
    return told;
}

Runs runAll(const std::vector<Step>& steps) {
    Runs runs;
    for (const Step& step : steps) {
        TempDir dir;
        test::writeFile(dir.file("USER.DAT"), tools::buildUserFile(step.users));
        File board = test::openDirectory(dir.path);
        UserFile users;
        openUserFile(users, board);
        HistoryContent history = runs.history.empty() ? HistoryContent{} : checkedHistory(runs.history);
        std::optional<Snapshot> todays;
        if (needsSnapshotOf(history, on(step.day))) todays = takeSnapshot(users);
        runs.last = planPeriod(history, step.period, on(step.day), std::move(todays));
        if (!runs.last.recorded.empty()) runs.history = runs.last.recorded;
        runs.callers = counted(step.users, runs.last.base, Category::Callers);
        runs.downloaders = counted(step.users, runs.last.base, Category::Downloaders);
    }
    return runs;
}

std::vector<std::string> daysOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> days;
    for (const HistorySection& section : decodeHistory(bytes).sections) days.push_back(isoDate(section.day));
    return days;
}

const Period kMonth{PeriodKind::Month, 0};
const Period kWeek{PeriodKind::Week, 0};
Period days(unsigned n) { return Period{PeriodKind::Days, n}; }

struct PeriodCase {
    friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<Step> steps;
    std::string from;                // the day the last run counted from
    std::string callers;             // what it counted
    std::vector<std::string> kept;   // the days the history then holds
    std::string downloaders = "";
};

class PeriodRules : public testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodRules, CountFromTheFirstSnapshotOfThePeriodAndKeepOneADay) {
    const PeriodCase& c = GetParam();
    Runs runs = runAll(c.steps);
    EXPECT_EQ(isoDate(runs.last.from), c.from);
    EXPECT_EQ(runs.callers, c.callers);
    EXPECT_EQ(runs.downloaders, c.downloaders);
    EXPECT_EQ(daysOf(runs.history), c.kept);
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
        // Today and the 30 days before it: 2026-05-11 on; 2026-05-10 is no
        // longer kept.
        PeriodCase{"ThirtyOneDays",
                   {{"2026-05-10", days(31), {user("A", 1)}}, {"2026-05-11", days(31), {user("A", 3)}},
                    {"2026-06-10", days(31), {user("A", 10)}}},
                   "2026-05-11", "A 7", {"2026-05-11", "2026-06-10"}},
        // The history is younger than the period: its earliest snapshot.
        PeriodCase{"AHistoryYoungerThanThePeriod",
                   {{"2026-06-10", kMonth, {user("A", 4)}}, {"2026-06-20", kMonth, {user("A", 10)}}}, "2026-06-10",
                   "A 6", {"2026-06-10", "2026-06-20"}},
        // Two months without a run: nothing kept reaches the period.
        PeriodCase{"ALongPause",
                   {{"2026-03-01", kMonth, {user("A", 4)}}, {"2026-06-20", kMonth, {user("A", 10)}}}, "2026-06-20",
                   "", {"2026-06-20"}},
        PeriodCase{"ANewUserCountsInFull",
                   {{"2026-06-01", kMonth, {user("A", 5, 100)}}, {"2026-06-03", kMonth, {user("A", 6, 100), user("N", 4, 50)}}},
                   "2026-06-01", "A 1, N 4", {"2026-06-01", "2026-06-03"}, "N 50"},
        PeriodCase{"AResetTotalCountsFromZero",
                   {{"2026-06-01", kMonth, {user("A", 50, 900)}}, {"2026-06-03", kMonth, {user("A", 3, 20)}}},
                   "2026-06-01", "A 3", {"2026-06-01", "2026-06-03"}, "A 20"},
        // A K total below zero then counts from zero, as one at zero would.
        PeriodCase{"ANegativeTotalThen",
                   {{"2026-06-01", kMonth, {user("A", 1, -5)}}, {"2026-06-03", kMonth, {user("A", 1, 20)}}},
                   "2026-06-01", "", {"2026-06-01", "2026-06-03"}, "A 20"},
        // A new name is a user of its own.
        PeriodCase{"ARenamedUser",
                   {{"2026-06-01", kMonth, {user("OLD NAME", 50)}}, {"2026-06-03", kMonth, {user("NEW NAME", 52)}}},
                   "2026-06-01", "NEW NAME 52", {"2026-06-01", "2026-06-03"}},
        PeriodCase{"NamesWithoutRegardToCase",
                   {{"2026-06-01", kMonth, {user("alice", 5)}}, {"2026-06-03", kMonth, {user("ALICE", 8)}}},
                   "2026-06-01", "ALICE 3", {"2026-06-01", "2026-06-03"}},
        // Gone on 06-03, so back on 06-04 with nothing of 06-03 to count from.
        PeriodCase{"AUserGoneFromTheUserFile",
                   {{"2026-06-01", kMonth, {user("A", 5), user("B", 5)}}, {"2026-06-03", kMonth, {user("A", 7)}},
                    {"2026-06-04", days(2), {user("A", 8), user("B", 9)}}},
                   "2026-06-03", "A 1, B 9", {"2026-06-01", "2026-06-03", "2026-06-04"}},
        // A clock that was a day ahead: that day is dropped for today's.
        PeriodCase{"ADayAfterToday",
                   {{"2026-06-01", kMonth, {user("A", 5)}}, {"2026-06-11", kMonth, {user("A", 9)}},
                    {"2026-06-10", kMonth, {user("A", 10)}}},
                   "2026-06-01", "A 5", {"2026-06-01", "2026-06-10"}}),
    [](const auto& row) { return std::string(row.param.name); });

// The largest board: every user but one called once since the day before.
TEST(PeriodRules, CountEveryUserOfTheLargestBoard) {
    std::vector<UserSpec> before, after;
    for (unsigned i = 0; i < 65535; ++i) {
        std::string name = "USER " + std::to_string(i);
        before.push_back(user(name, static_cast<std::uint16_t>(i % 1000), static_cast<std::int32_t>(i)));
        after.push_back(user(name, static_cast<std::uint16_t>(i % 1000 + (i == 7 ? 0 : 1)), static_cast<std::int32_t>(i)));
    }
    Runs runs = runAll({{"2026-06-01", kMonth, before}, {"2026-06-02", kMonth, after}});
    EXPECT_EQ(runs.last.base.size(), 65535u);
    EXPECT_EQ(std::count(runs.callers.begin(), runs.callers.end(), ','), 65533);
    EXPECT_EQ(runs.callers.find("USER 7 "), std::string::npos);
    EXPECT_EQ(runs.downloaders, "");
    // The first day in full, the second as the users who changed.
    EXPECT_EQ(runs.history.size(), 24u + (8 + 65535 * 48 + 4) + (8 + 65534 * 48 + 4));
    EXPECT_EQ(daysOf(runs.history), (std::vector<std::string>{"2026-06-01", "2026-06-02"}));
}

// ---- The file's own checks ----------------------------------------------------

std::vector<std::uint8_t> twoDays() {
    return runAll({{"2026-06-01", kMonth, {user("ALICE", 5, 7), user("BOB", 1), user("CAROL", 2)}},
                   {"2026-06-02", kMonth, {user("ALICE", 6, 7), user("CAROL", 2), user("DAVE", 1)}}})
        .history;
}

std::string faultOf(const std::vector<std::uint8_t>& bytes) {
    HistoryContent content = decodeHistory(bytes);
    if (!content.fault) return "";
    EXPECT_TRUE(content.sections.empty());
    return faultText(*content.fault);
}

TEST(HistoryFile, ReadsBackWhatItWrote) {
    std::vector<std::uint8_t> bytes = twoDays();
    HistoryContent content = decodeHistory(bytes);
    ASSERT_FALSE(content.fault) << faultText(*content.fault);
    ASSERT_EQ(content.sections.size(), 2u);
    Snapshot rolled = fullSnapshotOf(content.sections[0]);
    EXPECT_EQ(rolled.size(), 3u);
    applyChanges(rolled, content.sections[1]);
    ASSERT_EQ(rolled.size(), 3u);
    EXPECT_EQ(rolled[0].name, nameKeyOf(std::vector<std::uint8_t>{'A', 'L', 'I', 'C', 'E'}));
    EXPECT_EQ(rolled[0].calls, 6);
    EXPECT_EQ(rolled[0].kDownloaded, 7);
    EXPECT_EQ(rolled[2].name, nameKeyOf(std::vector<std::uint8_t>{'D', 'A', 'V', 'E'}));
    // BOB gone, ALICE changed, DAVE new; CAROL as she was.
    EXPECT_EQ(content.sections[1].entries.size(), 3u * 48);
}

// Every byte, changed in turn, is found: by the checksum of its section, or
// before it by what the header must hold.
TEST(HistoryFile, FindsEveryByteChanged) {
    const std::vector<std::uint8_t> good = twoDays();
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
            std::vector<std::uint8_t> bad = good;
            bad[at] ^= flip;
            EXPECT_NE(faultOf(bad), "") << "byte " << at << " ^ " << int{flip};
        }
    }
}

struct FaultCase {
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    std::string told;
};

class HistoryFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(HistoryFaults, AreToldWhereTheyShow) { EXPECT_EQ(faultOf(GetParam().make()), GetParam().told); }

std::vector<std::uint8_t> cutTo(std::size_t size) {
    std::vector<std::uint8_t> bytes = twoDays();
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> changed(std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = twoDays();
    bytes[at] = value;
    return bytes;
}

UserTotals totals(std::string name, std::uint16_t calls) {
    UserTotals t;
    t.name = nameKeyOf(std::vector<std::uint8_t>(name.begin(), name.end()));
    t.calls = calls;
    return t;
}

// A history sealed by the writer itself: its checksums hold, what it holds
// is wrong.
std::vector<std::uint8_t> sealed(const std::function<void(HistoryWriter&)>& add) {
    HistoryWriter writer = startHistory();
    add(writer);
    return finishHistory(writer);
}

// CRC-32 as the format has it (reflected, 0xEDB88320), one bit at a time.
std::uint32_t crc32Of(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

std::uint32_t u32In(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

void putU32In(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A history changed by hand and sealed again: every checksum made to hold,
// so that only what the bytes say is wrong.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes, const std::function<void(std::vector<std::uint8_t>&)>& change) {
    change(bytes);
    putU32In(bytes, 20, crc32Of(bytes.data(), 20));
    for (std::size_t at = 24; at + 8 <= bytes.size();) {
        std::size_t size = 8 + std::size_t{u32In(bytes, at + 4)} * 48;
        putU32In(bytes, at + size, crc32Of(bytes.data() + at, size));
        at += size + 4;
    }
    return bytes;
}

void putU16In(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Users of distinct names in the order the history keeps them.
Snapshot numberedUsers(unsigned count) {
    Snapshot users;
    for (unsigned i = 0; i < count; ++i) {
        std::string name = "U" + std::to_string(100000 + i);
        users.push_back(totals(name, 1));
    }
    return users;
}

// A day records each user whose calls, K downloaded or K uploaded changed,
// and no one else; read back, the day holds the new totals.
TEST(HistoryFile, RecordsAUserWhenAnyOneTotalChanged) {
    UserTotals before = totals("A", 1);
    before.kDownloaded = 2;
    before.kUploaded = 3;
    std::vector<std::function<void(UserTotals&)>> changes = {
        [](UserTotals&) {}, [](UserTotals& t) { t.calls = 9; }, [](UserTotals& t) { t.kDownloaded = -2; },
        [](UserTotals& t) { t.kUploaded = 4; }};
    for (std::size_t k = 0; k < changes.size(); ++k) {
        UserTotals after = before;
        changes[k](after);
        std::vector<std::uint8_t> bytes = sealed([&](HistoryWriter& w) {
            addFullSection(w, 20, {before});
            addChangedSection(w, 21, {before}, {after});
        });
        HistoryContent content = decodeHistory(bytes);
        ASSERT_FALSE(content.fault) << k;
        EXPECT_EQ(content.sections[1].entries.size(), k == 0 ? 0u : 48u) << k;
        Snapshot rolled = fullSnapshotOf(content.sections[0]);
        applyChanges(rolled, content.sections[1]);
        EXPECT_EQ(rolled, Snapshot{after}) << k;
    }
}

// The sealer is the format's: a history it seals again is the history.
TEST(HistoryFile, IsSealedWithTheChecksumsOfTheFormat) {
    std::vector<std::uint8_t> bytes = twoDays();
    EXPECT_EQ(resealed(bytes, [](auto&) {}), bytes);
}

// Sections: 24 + 8 + 3 * 48 + 4 = 180 bytes for the first day; the second
// day's users (ALICE changed, BOB gone, DAVE new) at 188, 236 and 284.
INSTANTIATE_TEST_SUITE_P(
    Files, HistoryFaults,
    testing::Values(
        FaultCase{"Empty", [] { return cutTo(0); }, "damaged at byte 0"},
        FaultCase{"CutInTheMagic", [] { return cutTo(9); }, "damaged at byte 9"},
        FaultCase{"CutInTheHeader", [] { return cutTo(20); }, "damaged at byte 20"},
        FaultCase{"CutBeforeTheFirstSection", [] { return cutTo(24); }, "damaged at byte 24"},
        FaultCase{"CutInAUser", [] { return cutTo(100); }, "damaged at byte 100"},
        FaultCase{"CutBeforeTheSecondSection", [] { return cutTo(180); }, "damaged at byte 180"},
        FaultCase{"CutInTheLastChecksum", [] { return cutTo(twoDays().size() - 1); },
                  "damaged at byte " + std::to_string(twoDays().size() - 1)},
        FaultCase{"Foreign", [] { return std::vector<std::uint8_t>{'P', 'K', 3, 4, 0, 0}; }, "not a history of this program"},
        FaultCase{"ForeignAtItsLastMagicByte", [] { return changed(15, 0); }, "not a history of this program"},
        FaultCase{"NewerVersion", [] { return changed(16, 2); }, "a newer version (2)"},
        FaultCase{"VersionZero", [] { return changed(16, 0); }, "damaged at byte 16"},
        FaultCase{"HeaderChecksum", [] { return changed(18, 3); }, "damaged at byte 0"},
        FaultCase{"FirstSectionChecksum", [] { return changed(24 + 8 + 40, 9); }, "damaged at byte 24"},
        FaultCase{"SecondSectionChecksum", [] { return changed(180 + 8 + 38, 9); }, "damaged at byte 180"},
        FaultCase{"TooManyUsersInTheFirstSection", [] { return changed(24 + 6, 1); }, "damaged at byte 28"},
        FaultCase{"TrailingBytes",
                  [] {
                      std::vector<std::uint8_t> bytes = twoDays();
                      bytes.push_back(0);
                      return bytes;
                  },
                  "damaged at byte " + std::to_string(twoDays().size())},
        FaultCase{"NoSections", [] { return sealed([](HistoryWriter&) {}); }, "damaged at byte 18"},
        FaultCase{"DaysOutOfOrder",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          addFullSection(w, 20, {totals("A", 1)});
                          addChangedSection(w, 19, {totals("A", 1)}, {totals("A", 2)});
                      });
                  },
                  "damaged at byte 84"},
        FaultCase{"ADayBefore1970", [] { return sealed([](HistoryWriter& w) { addFullSection(w, -1, {}); }); },
                  "damaged at byte 24"},
        FaultCase{"ALowerCaseName", [] { return sealed([](HistoryWriter& w) {
                                          UserTotals lower = totals("A", 1);
                                          lower.name[1] = 'b';
                                          addFullSection(w, 20, {lower});
                                      }); },
                  "damaged at byte 33"},
        FaultCase{"BytesBehindTheName", [] { return sealed([](HistoryWriter& w) {
                                             UserTotals odd = totals("A", 1);
                                             odd.name[5] = 'X';
                                             addFullSection(w, 20, {odd});
                                         }); },
                  "damaged at byte 37"},
        FaultCase{"NamesOutOfOrder",
                  [] { return sealed([](HistoryWriter& w) { addFullSection(w, 20, {totals("B", 1), totals("A", 1)}); }); },
                  "damaged at byte 80"},
        FaultCase{"ANameTwice",
                  [] { return sealed([](HistoryWriter& w) { addFullSection(w, 20, {totals("A", 1), totals("A", 2)}); }); },
                  "damaged at byte 80"},
        FaultCase{"GoneFromTheFirstDay",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          addChangedSection(w, 20, {totals("A", 1)}, {});
                      });
                  },
                  "damaged at byte 68"},
        FaultCase{"ANameWithoutItsNul",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          UserTotals endless = totals("A", 1);
                          endless.name.fill('A');
                          addFullSection(w, 20, {endless});
                      });
                  },
                  "damaged at byte 67"},
        FaultCase{"AStateNeitherPresentNorGone",
                  [] { return resealed(twoDays(), [](auto& b) { putU16In(b, 188 + 36, 2); }); }, "damaged at byte 224"},
        FaultCase{"GoneWithCallsLeft", [] { return resealed(twoDays(), [](auto& b) { putU16In(b, 236 + 38, 1); }); },
                  "damaged at byte 274"},
        FaultCase{"GoneWithKDownloadedLeft",
                  [] { return resealed(twoDays(), [](auto& b) { putU32In(b, 236 + 40, 1); }); }, "damaged at byte 276"},
        FaultCase{"GoneWithKUploadedLeft",
                  [] { return resealed(twoDays(), [](auto& b) { putU32In(b, 236 + 44, 0x80000000u); }); },
                  "damaged at byte 280"},
        FaultCase{"TheFirstAndLastDayTaken",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          addFullSection(w, kFirstDay, {totals("A", 1)});
                          addChangedSection(w, kLastDay, {totals("A", 1)}, {totals("A", 2)});
                      });
                  },
                  ""},
        FaultCase{"ADayAfterTheLastTaken",
                  [] { return sealed([](HistoryWriter& w) { addFullSection(w, kLastDay + 1, {totals("A", 1)}); }); },
                  "damaged at byte 24"},
        FaultCase{"AsManyDaysAsAreKept",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          addFullSection(w, 20, {});
                          for (Day day = 21; day < 20 + 31; ++day) addChangedSection(w, day, {}, {});
                      });
                  },
                  ""},
        FaultCase{"MoreDaysThanAreKept",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          addFullSection(w, 20, {});
                          for (Day day = 21; day < 20 + 32; ++day) addChangedSection(w, day, {}, {});
                      });
                  },
                  "damaged at byte 18"},
        // A full board on the first day, and one user more on the second:
        // its count of users, after the first day's 24 + 8 + 65,535 * 48 + 4.
        FaultCase{"ChangesThatMakeMoreUsersThanABoardHolds",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          Snapshot full = numberedUsers(65535), more = numberedUsers(65536);
                          addFullSection(w, 20, full);
                          addChangedSection(w, 21, full, more);
                      });
                  },
                  "damaged at byte " + std::to_string(24 + 8 + 65535 * 48 + 4 + 4)},
        FaultCase{"ChangesThatKeepAFullBoard",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          Snapshot full = numberedUsers(65536);
                          Snapshot before(full.begin(), full.end() - 1), after(full.begin() + 1, full.end());
                          addFullSection(w, 20, before);
                          addChangedSection(w, 21, before, after);
                      });
                  },
                  ""},
        FaultCase{"GoneWithoutHavingBeenThere",
                  [] {
                      return sealed([](HistoryWriter& w) {
                          addFullSection(w, 20, {totals("A", 1)});
                          addChangedSection(w, 21, {totals("B", 1)}, {});
                      });
                  },
                  "damaged at byte 92"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace brennik
