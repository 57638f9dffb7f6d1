// SPDX-License-Identifier: MIT
// The history file's own checks: what it writes read back, every byte of a
// file changed in turn, files cut short, foreign, newer, and files that are
// well sealed but wrong inside; the first version's files, read; and the
// largest file the format allows, read within the reader's bound, and one
// byte more, refused. Every history is made inside its test.

#include "ranking/history_format.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>

#include "core/calendar.hpp"
#include "ranking/period_plan.hpp"
#include "support/history_days.hpp"
#include "support/test_support.hpp"

namespace brennik {
namespace {

using test::BoardDay;
using test::contentOf;
using test::dayOf;
using test::FirstVersionDay;
using test::FirstVersionUser;
using test::memoryFile;
using tools::UserSpec;

UserSpec user(std::string name, std::uint16_t calls, std::int32_t down = 0) {
    return UserSpec{std::move(name), calls, 0x50, 0, 0, 0, down};
}

// Every section read, each rolled from the one before: the last day's
// records, or why the file cannot be read.
std::string readThrough(const std::vector<std::uint8_t>& bytes, std::vector<Snapshot>* days = nullptr) {
    File file = memoryFile(bytes);
    HistoryLayout layout;
    if (auto fault = readHistoryLayout(file, layout)) return faultText(*fault);
    if (layout.version == 1) {
        auto fault = readFirstFormat(file, layout, [&](Day, Snapshot& users) {
            if (days) days->push_back(users);
            return true;
        });
        return fault ? faultText(*fault) : "";
    }
    Snapshot rolled;
    for (std::size_t k = 0; k < layout.sections.size(); ++k) {
        if (auto fault = readSection(file, layout, k, rolled)) return faultText(*fault);
        if (days) days->push_back(rolled);
    }
    return "";
}

// A board's three days: ALICE called every day; then BOB went, DAVE came.
//   header: 24 + 3 * 12 bytes; the table at 20 (06-03: day at 20, size at 24,
//   kind at 28; 06-02 at 32; 06-01 at 44), its checksum at 56
//   06-03, whole, at 60: kind at 64, records at 68, totals at 72, names at
//   76; totals entries at 80 (ALICE: fields at 82, calls at 83, K down at
//   85), 89 (CAROL, calls), 94 (DAVE); name entries at 99 (ALICE: length at
//   101, bytes at 102), 107 (CAROL), 115 (DAVE); its checksum at 122
//   06-02, changes, at 126: totals entries (calls alone) at 146, 151, 156;
//   name entries (records 1 and 2) at 161, 167; its checksum at 175
//   06-01, whole (the first day of its month), at 179; 244 bytes
std::vector<std::uint8_t> threeDays() {
    return test::historyOf({{"2026-06-01", {user("ALICE", 4, 7), user("BOB", 1), user("CAROL", 2)}},
                            {"2026-06-02", {user("ALICE", 5, 7), user("BOB", 1), user("CAROL", 2)}},
                            {"2026-06-03", {user("ALICE", 6, 7), user("CAROL", 2), user("DAVE", 1)}}});
}

// Three days of a first-version history.
std::vector<std::uint8_t> carriedDaysSource() {
    return test::firstVersionHistory({{"2026-06-01", {{"ALICE", 5, 7, 0}, {"BOB", 1, 0, 0}}},
                                      {"2026-06-02", {{"ALICE", 6, 7, 0}, {"BOB", 1, 0, 0}}},
                                      {"2026-06-03", {{"ALICE", 6, 7, 0}, {"BOB", 2, 0, 0}}}});
}

// A first-version history carried over: today whole, then the three days
// the first version kept, named, the last first.
std::vector<std::uint8_t> carriedDays() {
    std::vector<std::uint8_t> old = carriedDaysSource();
    File file = memoryFile(old);
    DayStep step;
    EXPECT_EQ(stepTheDay(&file, test::snapshotOf({user("ALICE", 9, 7), user("BOB", 3)}), Period{PeriodKind::Month, 0},
                         dayOf("2026-06-04"), step),
              std::nullopt);
    File next = memoryFile({});
    BufferedWriter out = makeBufferedWriter(next);
    EXPECT_EQ(writeNextHistory(step, &file, out), std::nullopt);
    EXPECT_TRUE(flush(out));
    return contentOf(next);
}

NameKey keyOf(const std::string& name) {
    return nameKeyOf(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

UserTotals totals(const std::string& name, std::uint16_t calls, std::int32_t down = 0, std::int32_t up = 0) {
    return UserTotals{keyOf(name), calls, down, up};
}

TEST(HistoryFile, ReadsBackWhatItWrote) {
    std::vector<Snapshot> days;
    ASSERT_EQ(readThrough(threeDays(), &days), "");
    ASSERT_EQ(days.size(), 3u);
    EXPECT_TRUE(days[0].byRecord);
    EXPECT_EQ(days[0].users, (std::vector<UserTotals>{totals("ALICE", 6, 7), totals("CAROL", 2), totals("DAVE", 1)}));
    EXPECT_EQ(days[1].users, (std::vector<UserTotals>{totals("ALICE", 5, 7), totals("BOB", 1), totals("CAROL", 2)}));
    EXPECT_EQ(days[2].users, (std::vector<UserTotals>{totals("ALICE", 4, 7), totals("BOB", 1), totals("CAROL", 2)}));
    std::vector<std::uint8_t> bytes = threeDays();
    File file = memoryFile(bytes);
    HistoryLayout layout;
    ASSERT_EQ(readHistoryLayout(file, layout), std::nullopt);
    EXPECT_EQ(layout.sections[0].kind, SectionKind::Whole);
    EXPECT_EQ(layout.sections[1].kind, SectionKind::Changes);
    EXPECT_EQ(layout.sections[2].kind, SectionKind::Whole);
    EXPECT_EQ(bytes.size(), 244u);
}

// Every byte, changed in turn, is found: by the checksum of its part, or
// before it by what the header must hold.
TEST(HistoryFile, FindsEveryByteChanged) {
    for (const std::vector<std::uint8_t>& good : {threeDays(), carriedDays()}) {
        for (std::size_t at = 0; at < good.size(); ++at) {
            for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
                std::vector<std::uint8_t> bad = good;
                bad[at] ^= flip;
                EXPECT_NE(readThrough(bad), "") << "byte " << at << " ^ " << int{flip};
            }
        }
    }
}

// A day records each record whose calls, K downloaded, K uploaded or name
// changed, and no other; read back, the day holds what it held.
TEST(HistoryFile, RecordsARecordWhenAnyOfItChanged) {
    const Snapshot after{true, {totals("A", 1, 2, 3), totals("B", 1)}};
    std::vector<std::function<void(UserTotals&)>> changes = {
        [](UserTotals&) {}, [](UserTotals& t) { t.calls = 9; }, [](UserTotals& t) { t.kDownloaded = -2; },
        [](UserTotals& t) { t.kUploaded = 4; }, [](UserTotals& t) { t.name = keyOf("Z"); }};
    for (std::size_t k = 0; k < changes.size(); ++k) {
        Snapshot before = after;
        changes[k](before.users[0]);
        std::vector<std::uint8_t> section = changesSection(dayOf("2026-06-01"), before, after);
        // A record, the fields, and what changed: calls, a K total, or a name.
        std::size_t entries = std::vector<std::size_t>{0, 5, 7, 7, 4}[k];
        EXPECT_EQ(section.size(), 20 + entries + 4) << k;
        // As the day before a day of `after`.
        File file = memoryFile({});
        BufferedWriter out = makeBufferedWriter(file);
        std::vector<SectionPlace> places = {
            {dayOf("2026-06-02"), SectionKind::Whole, 0, wholeSize(after)},
            {dayOf("2026-06-01"), SectionKind::Changes, 0, static_cast<std::uint32_t>(section.size())}};
        append(out, historyHeader(places));
        writeWhole(out, dayOf("2026-06-02"), after);
        append(out, section);
        ASSERT_TRUE(flush(out));
        std::vector<Snapshot> days;
        ASSERT_EQ(readThrough(contentOf(file), &days), "") << k;
        EXPECT_EQ(days[1].users, before.users) << k;
    }
}

// Records past the end of the day after, and a day of fewer records.
TEST(HistoryFile, KeepsADayOfMoreRecordsOrFewer) {
    const Snapshot few{true, {totals("A", 1)}};
    const Snapshot many{true, {totals("A", 2), totals("B", 1), UserTotals{}, totals("D", 0, 5)}};
    for (const auto& [older, newer] : {std::pair{few, many}, std::pair{many, few}}) {
        std::vector<std::uint8_t> section = changesSection(dayOf("2026-06-01"), older, newer);
        File file = memoryFile({});
        BufferedWriter out = makeBufferedWriter(file);
        std::vector<SectionPlace> places = {
            {dayOf("2026-06-02"), SectionKind::Whole, 0, wholeSize(newer)},
            {dayOf("2026-06-01"), SectionKind::Changes, 0, static_cast<std::uint32_t>(section.size())}};
        append(out, historyHeader(places));
        writeWhole(out, dayOf("2026-06-02"), newer);
        append(out, section);
        ASSERT_TRUE(flush(out));
        std::vector<Snapshot> days;
        ASSERT_EQ(readThrough(contentOf(file), &days), "");
        EXPECT_EQ(days[0].users, newer.users);
        EXPECT_EQ(days[1].users, older.users);
    }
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

void putU16In(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

using Change = std::function<void(std::vector<std::uint8_t>&)>;

// A history changed by hand and sealed again: its header's checksum and
// every section's (by the sizes its header gives) made to hold, so that only
// what the bytes say is wrong.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes, const Change& change) {
    change(bytes);
    std::size_t sections = bytes[18] | (std::size_t{bytes[19]} << 8);
    std::size_t crcAt = 20 + 12 * sections;
    putU32In(bytes, crcAt, crc32Of(bytes.data(), crcAt));
    std::size_t at = crcAt + 4;
    for (std::size_t k = 0; k < sections && at < bytes.size(); ++k) {
        std::size_t size = u32In(bytes, 24 + 12 * k);
        if (size < 4 || at + size > bytes.size()) break;
        putU32In(bytes, at + size - 4, crc32Of(bytes.data() + at, size - 4));
        at += size;
    }
    return bytes;
}

// The same for a first-version history: its header's checksum, and each
// section's by its count of users.
std::vector<std::uint8_t> resealedFirst(std::vector<std::uint8_t> bytes, const Change& change) {
    change(bytes);
    putU32In(bytes, 20, crc32Of(bytes.data(), 20));
    for (std::size_t at = 24; at + 8 <= bytes.size();) {
        std::size_t size = 8 + std::size_t{u32In(bytes, at + 4)} * 48;
        // A count changed past the file's end seals nothing more.
        if (at + size + 4 > bytes.size()) break;
        putU32In(bytes, at + size, crc32Of(bytes.data() + at, size));
        at += size + 4;
    }
    return bytes;
}

std::vector<std::uint8_t> cutTo(std::size_t size) {
    std::vector<std::uint8_t> bytes = threeDays();
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> changed(std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = threeDays();
    bytes[at] = value;
    return bytes;
}

std::vector<std::uint8_t> sealedThreeDays(const Change& change) { return resealed(threeDays(), change); }

struct FaultCase : test::NamedCase {
    std::function<std::vector<std::uint8_t>()> make;
    std::function<std::string()> told;
};

std::function<std::string()> at(std::size_t byte) {
    return [byte] { return "damaged at byte " + std::to_string(byte); };
}
std::function<std::string()> says(std::string text) {
    return [text] { return text; };
}

class HistoryFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(HistoryFaults, AreToldWhereTheyShow) { EXPECT_EQ(readThrough(GetParam().make()), GetParam().told()); }

const std::string kForeign = "not a history of this program";

INSTANTIATE_TEST_SUITE_P(
    Files, HistoryFaults,
    testing::Values(
        FaultCase{"Empty", [] { return cutTo(0); }, at(0)},
        FaultCase{"CutInTheMagic", [] { return cutTo(9); }, at(9)},
        FaultCase{"CutInTheVersion", [] { return cutTo(17); }, at(17)},
        FaultCase{"CutInTheTable", [] { return cutTo(30); }, at(30)},
        FaultCase{"CutBeforeTheFirstDay", [] { return cutTo(60); }, at(60)},
        FaultCase{"CutInAnEntry", [] { return cutTo(100); }, at(100)},
        FaultCase{"CutBeforeTheSecondDay", [] { return cutTo(126); }, at(126)},
        FaultCase{"CutInTheLastChecksum", [] { return cutTo(243); }, at(243)},
        FaultCase{"TrailingBytes",
                  [] {
                      std::vector<std::uint8_t> bytes = threeDays();
                      bytes.push_back(0);
                      return bytes;
                  },
                  at(244)},
        FaultCase{"Foreign", [] { return std::vector<std::uint8_t>{'P', 'K', 3, 4, 0, 0}; }, says(kForeign)},
        FaultCase{"ForeignAtItsLastMagicByte", [] { return changed(15, 0); }, says(kForeign)},
        FaultCase{"NewerVersion", [] { return changed(16, 3); }, says("a newer version (3)")},
        FaultCase{"VersionZero", [] { return changed(16, 0); }, at(16)},
        FaultCase{"HeaderChecksum", [] { return changed(21, 0x55); }, at(0)},
        FaultCase{"FirstDaysChecksum", [] { return changed(83, 9); }, at(60)},
        FaultCase{"SecondDaysChecksum", [] { return changed(149, 9); }, at(126)},
        FaultCase{"NoDays", [] { return sealedThreeDays([](auto& b) { b[18] = 0; }); }, at(18)},
        FaultCase{"MoreDaysThanAreKept", [] { return changed(18, 63); }, at(18)},
        // Days the header places out of order, twice, or where no run is dated.
        FaultCase{"TwoSectionsOfOneDay", [] { return sealedThreeDays([](auto& b) {
                                                  putU32In(b, 32, u32In(b, 20));
                                                  putU32In(b, 126, u32In(b, 20));
                                              }); },
                  at(32)},
        FaultCase{"DaysOutOfOrder", [] { return sealedThreeDays([](auto& b) {
                                             putU32In(b, 32, u32In(b, 20) + 1);
                                             putU32In(b, 126, u32In(b, 20) + 1);
                                         }); },
                  at(32)},
        FaultCase{"ADayBefore1970", [] { return sealedThreeDays([](auto& b) {
                                            putU32In(b, 44, 0xFFFFFFFFu);
                                            putU32In(b, 179, 0xFFFFFFFFu);
                                        }); },
                  at(44)},
        FaultCase{"ADayAfterTheLastTaken", [] { return sealedThreeDays([](auto& b) {
                                                   putU32In(b, 20, kLastDay + 1);
                                                   putU32In(b, 60, kLastDay + 1);
                                               }); },
                  at(20)},
        FaultCase{"TheFirstAndLastDaysTaken", [] { return sealedThreeDays([](auto& b) {
                                                      putU32In(b, 20, kLastDay);
                                                      putU32In(b, 60, kLastDay);
                                                      putU32In(b, 32, kLastDay - 1);
                                                      putU32In(b, 126, kLastDay - 1);
                                                      putU32In(b, 44, kFirstDay);
                                                      putU32In(b, 179, kFirstDay);
                                                  }); },
                  says("")},
        FaultCase{"ASizeTooSmallForASection", [] { return sealedThreeDays([](auto& b) { putU32In(b, 24, 23); }); }, at(24)},
        FaultCase{"AnUnknownKind", [] { return sealedThreeDays([](auto& b) { b[28] = 3; }); }, at(28)},
        FaultCase{"ChangesFirst", [] { return sealedThreeDays([](auto& b) { b[28] = 1; }); }, at(28)},
        FaultCase{"ATableReservedByte", [] { return sealedThreeDays([](auto& b) { b[30] = 1; }); }, at(30)},
        FaultCase{"ASectionsDayNotTheHeaders", [] { return sealedThreeDays([](auto& b) { b[126] ^= 1; }); }, at(126)},
        FaultCase{"ASectionsKindNotTheHeaders", [] { return sealedThreeDays([](auto& b) { b[64] = 1; }); }, at(64)},
        // A section's head.
        FaultCase{"AReservedByte", [] { return sealedThreeDays([](auto& b) { b[66] = 1; }); }, at(66)},
        FaultCase{"MoreRecordsThanABoardHolds", [] { return sealedThreeDays([](auto& b) { putU32In(b, 68, 65536); }); },
                  at(68)},
        FaultCase{"MoreTotalsThanRecords", [] { return sealedThreeDays([](auto& b) { putU32In(b, 72, 4); }); }, at(72)},
        FaultCase{"MoreNamesThanRecords", [] { return sealedThreeDays([](auto& b) { putU32In(b, 76, 4); }); }, at(76)},
        FaultCase{"EntriesShortOfTheChecksum", [] { return sealedThreeDays([](auto& b) { putU32In(b, 76, 2); }); },
                  at(115)},
        FaultCase{"EntriesPastTheChecksum", [] { return sealedThreeDays([](auto& b) {
                                                    putU32In(b, 68, 4);
                                                    putU32In(b, 76, 4);
                                                }); },
                  at(122)},
        // 06-01 named, at 179: its names at 195.
        FaultCase{"ANamedDayWithNameEntries", [] { return sealedThreeDays([](auto& b) { b[52] = b[183] = 2; }); },
                  at(195)},
        // Its entries.
        FaultCase{"RecordsOutOfOrder", [] { return sealedThreeDays([](auto& b) { putU16In(b, 89, 0); }); }, at(89)},
        FaultCase{"ARecordPastTheRecords", [] { return sealedThreeDays([](auto& b) { putU16In(b, 94, 3); }); }, at(94)},
        FaultCase{"NoFields", [] { return sealedThreeDays([](auto& b) { b[91] = 0; }); }, at(91)},
        FaultCase{"AFieldOfNoTotal", [] { return sealedThreeDays([](auto& b) { b[91] = 9; }); }, at(91)},
        FaultCase{"NameEntriesOutOfOrder", [] { return sealedThreeDays([](auto& b) { putU16In(b, 107, 0); }); }, at(107)},
        FaultCase{"ANameEntryPastTheRecords", [] { return sealedThreeDays([](auto& b) { putU16In(b, 167, 3); }); },
                  at(167)},
        FaultCase{"ANameLongerThanAKey", [] { return sealedThreeDays([](auto& b) { b[101] = 36; }); }, at(101)},
        FaultCase{"ALowerCaseName", [] { return sealedThreeDays([](auto& b) { b[103] = 'l'; }); }, at(103)},
        FaultCase{"ANulInAName", [] { return sealedThreeDays([](auto& b) { b[104] = 0; }); }, at(104)},
        // A first-version day carried over: named, by name; changes cannot
        // follow it. The table's kinds at 28, 40, 52 and 64; today at 72, the
        // days carried at 124 (ALICE at 144: her name's bytes at 145; BOB at
        // 160: his at 161), 178 (its kind at 182) and 232.
        FaultCase{"ChangesAfterANamedDay", [] { return resealed(carriedDays(), [](auto& b) { b[52] = b[182] = 1; }); },
                  at(52)},
        FaultCase{"NamedUsersOutOfOrder",
                  [] { return resealed(carriedDays(), [](auto& b) { std::copy_n("AAA", 3, b.begin() + 161); }); },
                  at(160)},
        FaultCase{"ANamedUserWithALowerCaseName", [] { return resealed(carriedDays(), [](auto& b) { b[146] = 'l'; }); },
                  at(146)},
        FaultCase{"ANamedUserWithANameLongerThanAKey",
                  [] { return resealed(carriedDays(), [](auto& b) { b[160] = 36; }); }, at(160)}),
    test::caseName);

// The carried days' layout, as the faults above take it.
TEST(HistoryFile, CarriesAFirstVersionsDaysNamed) {
    std::vector<std::uint8_t> bytes = carriedDays();
    File file = memoryFile(bytes);
    HistoryLayout layout;
    ASSERT_EQ(readHistoryLayout(file, layout), std::nullopt);
    ASSERT_EQ(layout.sections.size(), 4u);
    EXPECT_EQ(layout.sections[0].at, 72u);
    EXPECT_EQ(layout.sections[1].at, 124u);
    EXPECT_EQ(layout.sections[2].at, 178u);
    EXPECT_EQ(layout.sections[3].at, 232u);
    std::vector<Snapshot> days;
    ASSERT_EQ(readThrough(bytes, &days), "");
    EXPECT_TRUE(days[0].byRecord);
    EXPECT_EQ(days[0].users, (std::vector<UserTotals>{totals("ALICE", 9, 7), totals("BOB", 3)}));
    for (std::size_t k = 1; k < 4; ++k) EXPECT_FALSE(days[k].byRecord) << k;
    EXPECT_EQ(days[1].users, (std::vector<UserTotals>{totals("ALICE", 6, 7), totals("BOB", 2)}));
    EXPECT_EQ(days[3].users, (std::vector<UserTotals>{totals("ALICE", 5, 7), totals("BOB", 1)}));
}

// ---- The first version ------------------------------------------------------------

// ALICE in full on 06-01, her calls changed on 06-02.
//   header 24 bytes (its checksum at 20); 06-01 at 24 (its users' count at 28,
//   ALICE at 32: name, state at 68, calls at 70, K down at 72, K up at 76,
//   the checksum at 80); 06-02 at 84 (ALICE at 92); 144 bytes
std::vector<std::uint8_t> firstTwoDays() {
    return test::firstVersionHistory({{"2026-06-01", {{"ALICE", 40, 300, 10}}}, {"2026-06-02", {{"ALICE", 41, 300, 10}}}});
}

std::vector<std::uint8_t> sealedFirstTwoDays(const Change& change) { return resealedFirst(firstTwoDays(), change); }

std::vector<std::uint8_t> firstCutTo(std::size_t size) {
    std::vector<std::uint8_t> bytes = firstTwoDays();
    bytes.resize(size);
    return bytes;
}

class FirstVersionFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(FirstVersionFaults, AreToldWhereTheyShow) { EXPECT_EQ(readThrough(GetParam().make()), GetParam().told()); }

INSTANTIATE_TEST_SUITE_P(
    Files, FirstVersionFaults,
    testing::Values(
        FaultCase{"Whole", [] { return firstTwoDays(); }, says("")},
        FaultCase{"CutInTheHeader", [] { return firstCutTo(20); }, at(20)},
        FaultCase{"CutInTheFirstDay", [] { return firstCutTo(70); }, at(70)},
        FaultCase{"TrailingBytes",
                  [] {
                      std::vector<std::uint8_t> bytes = firstTwoDays();
                      bytes.push_back(0);
                      return bytes;
                  },
                  at(144)},
        FaultCase{"HeaderChecksum", [] { std::vector<std::uint8_t> b = firstTwoDays(); b[21] ^= 1; return b; }, at(0)},
        FaultCase{"ADaysChecksum", [] { std::vector<std::uint8_t> b = firstTwoDays(); b[70] ^= 1; return b; }, at(24)},
        FaultCase{"NoDays", [] { return sealedFirstTwoDays([](auto& b) { b[18] = 0; }); }, at(18)},
        FaultCase{"MoreDaysThanItKept", [] { return sealedFirstTwoDays([](auto& b) { b[18] = 32; }); }, at(18)},
        FaultCase{"TwoSectionsOfOneDay",
                  [] { return sealedFirstTwoDays([](auto& b) { putU32In(b, 84, u32In(b, 24)); }); }, at(84)},
        FaultCase{"AStateNeitherPresentNorGone", [] { return sealedFirstTwoDays([](auto& b) { putU16In(b, 128, 2); }); },
                  at(128)},
        FaultCase{"GoneOnTheFirstDay", [] { return sealedFirstTwoDays([](auto& b) { putU16In(b, 68, 1); }); }, at(68)},
        FaultCase{"GoneWithCallsLeft", [] { return sealedFirstTwoDays([](auto& b) { putU16In(b, 128, 1); }); },
                  at(130)},
        FaultCase{"CutInADaysHead", [] { return firstCutTo(28); }, at(28)},
        FaultCase{"ANameWithoutItsNul",
                  [] { return sealedFirstTwoDays([](auto& b) { std::fill(b.begin() + 32, b.begin() + 68, 'A'); }); },
                  at(67)},
        FaultCase{"ALowerCaseName", [] { return sealedFirstTwoDays([](auto& b) { b[33] = 'l'; }); }, at(33)},
        // ALICE at 32, BOB at 80, their names changed about.
        FaultCase{"NamesOutOfOrder",
                  [] {
                      return resealedFirst(test::firstVersionHistory({{"2026-06-01", {{"ALICE", 1, 0, 0}, {"BOB", 1, 0, 0}}}}),
                                           [](auto& b) {
                                               std::fill(b.begin() + 32, b.begin() + 37, 0);
                                               std::copy_n("BOB", 3, b.begin() + 32);
                                               std::copy_n("ALICE", 5, b.begin() + 80);
                                           });
                  },
                  at(80)},
        FaultCase{"MoreUsersOnTheFirstDayThanABoardHolds",
                  [] { return sealedFirstTwoDays([](auto& b) { putU32In(b, 28, 65536); }); }, at(28)},
        FaultCase{"ADayBefore1970", [] { return sealedFirstTwoDays([](auto& b) { putU32In(b, 24, 0xFFFFFFFFu); }); },
                  at(24)},
        FaultCase{"GoneWithKDownloadedLeft",
                  [] {
                      return sealedFirstTwoDays([](auto& b) {
                          putU16In(b, 128, 1);
                          putU16In(b, 130, 0);
                      });
                  },
                  at(132)},
        FaultCase{"GoneWithKUploadedLeft",
                  [] {
                      return sealedFirstTwoDays([](auto& b) {
                          putU16In(b, 128, 1);
                          putU16In(b, 130, 0);
                          putU32In(b, 132, 0);
                      });
                  },
                  at(136)},
        FaultCase{"GoneWithoutHavingBeenThere",
                  [] {
                      return sealedFirstTwoDays([](auto& b) {
                          b[92] = 'B';
                          putU16In(b, 128, 1);
                          std::fill(b.begin() + 130, b.begin() + 140, 0);
                      });
                  },
                  at(92)},
        FaultCase{"MoreUsersThanABoardHolds",
                  [] {
                      std::vector<FirstVersionUser> full;
                      for (unsigned i = 0; i < 65535; ++i) full.push_back({"U" + std::to_string(100000 + i), 1, 0, 0});
                      std::vector<FirstVersionUser> more = full;
                      more.push_back({"U165535", 1, 0, 0});
                      return test::firstVersionHistory({{"2026-06-01", full}, {"2026-06-02", more}});
                  },
                  at(24 + 8 + 65535 * 48 + 4 + 4)}),
    test::caseName);

// ---- Sections cut where their counts say there is more ------------------------------

// A history of one day of one record, its section's entries as given, every
// size and checksum as the layout has them: the section at 36, its entries
// at 56.
std::vector<std::uint8_t> oneDay(std::uint8_t kind, std::uint32_t records, std::uint32_t totals, std::uint32_t names,
                                 std::vector<std::uint8_t> entries) {
    std::vector<std::uint8_t> section;
    test::putLittle(section, static_cast<std::uint32_t>(dayOf("2026-06-01")), 4);
    section.push_back(kind);
    section.insert(section.end(), 3, 0);
    test::putLittle(section, records, 4);
    test::putLittle(section, totals, 4);
    test::putLittle(section, names, 4);
    section.insert(section.end(), entries.begin(), entries.end());
    test::putLittle(section, crc32Of(section.data(), section.size()), 4);
    std::vector<std::uint8_t> bytes = {'B', 'R', 'E', 'N', 'N', 'I', 'K', ' ', 'H', 'I', 'S', 'T', 'O', 'R', 'Y', 0x1A};
    test::putLittle(bytes, 2, 2);
    test::putLittle(bytes, 1, 2);
    test::putLittle(bytes, static_cast<std::uint32_t>(dayOf("2026-06-01")), 4);
    test::putLittle(bytes, section.size(), 4);
    bytes.push_back(kind);
    bytes.insert(bytes.end(), 3, 0);
    test::putLittle(bytes, crc32Of(bytes.data(), bytes.size()), 4);
    bytes.insert(bytes.end(), section.begin(), section.end());
    return bytes;
}

class CutEntries : public testing::TestWithParam<FaultCase> {};

TEST_P(CutEntries, AreDamagedWhereTheyBegin) { EXPECT_EQ(readThrough(GetParam().make()), GetParam().told()); }

INSTANTIATE_TEST_SUITE_P(
    Sections, CutEntries,
    testing::Values(
        FaultCase{"AWholeDay", [] { return oneDay(0, 1, 1, 1, {0, 0, 1, 7, 0, 0, 0, 1, 'A'}); }, says("")},
        FaultCase{"ATotalsEntryWithoutItsHead", [] { return oneDay(0, 1, 1, 0, {0, 0}); }, at(56)},
        FaultCase{"ATotalsEntryWithoutItsTotals", [] { return oneDay(0, 1, 1, 0, {0, 0, 3, 7, 0, 0}); }, at(56)},
        FaultCase{"ANameEntryWithoutItsHead", [] { return oneDay(0, 1, 0, 1, {0, 0}); }, at(56)},
        FaultCase{"ANameEntryWithoutItsBytes", [] { return oneDay(0, 1, 0, 1, {0, 0, 5, 'A', 'B'}); }, at(56)},
        FaultCase{"ANamedDay", [] { return oneDay(2, 1, 1, 0, {1, 'A', 7, 0, 5, 0, 0, 0, 6, 0, 0, 0}); }, says("")},
        FaultCase{"ANamedUserWithoutItsLength", [] { return oneDay(2, 1, 1, 0, {}); }, at(56)},
        FaultCase{"ANamedUserWithoutItsTotals", [] { return oneDay(2, 1, 1, 0, {1, 'A', 7, 0}); }, at(56)},
        FaultCase{"ANulInANamedUsersName", [] { return oneDay(2, 1, 1, 0, {1, 0, 7, 0, 5, 0, 0, 0, 6, 0, 0, 0}); },
                  at(57)}),
    test::caseName);

// ---- Reads that fail, and a history shortened while it is read --------------------

// The same file open for writing only: every read of it fails.
File writeOnly(const File& file) { return File(::open(("/proc/self/fd/" + std::to_string(file.fd)).c_str(), O_WRONLY)); }

TEST(HistoryReads, ThatFailAreToldInTheSystemsWords) {
    for (const std::vector<std::uint8_t>& bytes : {threeDays(), firstTwoDays()}) {
        File file = memoryFile(bytes);
        HistoryLayout layout;
        ASSERT_EQ(readHistoryLayout(file, layout), std::nullopt);
        File unreadable = writeOnly(file);
        ASSERT_TRUE(unreadable.isOpen());
        Snapshot rolled;
        auto fault = layout.version == 1 ? readFirstFormat(unreadable, layout, [](Day, Snapshot&) { return true; })
                                         : readSection(unreadable, layout, 0, rolled);
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(faultText(*fault), "Bad file descriptor");
        HistoryLayout none;
        fault = readHistoryLayout(unreadable, none);
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(faultText(*fault), "Bad file descriptor");
    }
}

// Cut after its header was read: in a day's entries, in its checksum.
TEST(HistoryReads, OfAHistoryShortenedMeanwhileAreDamagedWhereItEnds) {
    for (std::size_t cut : {100u, 124u}) {
        File file = memoryFile(threeDays());
        HistoryLayout layout;
        ASSERT_EQ(readHistoryLayout(file, layout), std::nullopt);
        ASSERT_EQ(::ftruncate(file.fd, static_cast<off_t>(cut)), 0);
        Snapshot rolled;
        auto fault = readSection(file, layout, 0, rolled);
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(faultText(*fault), "damaged at byte " + std::to_string(cut));
    }
}

// Days kept that cannot be read again when the next history is written: it
// is not written, and what is told is the history's Read Error.
TEST(HistoryReads, ThatFailAsTheNextHistoryIsWrittenAreTold) {
    struct Old {
        std::vector<std::uint8_t> bytes;
        std::size_t cut;
    };
    for (const Old& old : {Old{threeDays(), 130}, Old{carriedDaysSource(), 40}}) {
        File file = memoryFile(old.bytes);
        DayStep step;
        ASSERT_EQ(stepTheDay(&file, test::snapshotOf({user("ALICE", 9, 7), user("BOB", 3), user("CAROL", 2)}),
                             Period{PeriodKind::Month, 0}, dayOf("2026-06-04"), step),
                  std::nullopt);
        ASSERT_TRUE(step.next.wanted);
        ASSERT_EQ(::ftruncate(file.fd, static_cast<off_t>(old.cut)), 0);
        File next = memoryFile({});
        BufferedWriter out = makeBufferedWriter(next);
        std::optional<Failure> failure = writeNextHistory(step, &file, out);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, "Read Error on BRENNIK.HST.\n");
        EXPECT_EQ(failure->cause.rfind("damaged at byte ", 0), 0u) << failure->cause;
    }
}

// ---- The days kept ----------------------------------------------------------------

// As many days as a history keeps, on the 31st after a month of 31 days,
// and no more: the oldest is left out.
TEST(HistoryFile, KeepsSixtyTwoDays) {
    std::vector<BoardDay> days;
    for (Day day = dayOf("2026-06-30"); day <= dayOf("2026-08-31"); ++day)
        days.push_back({isoDate(day), {user("A", static_cast<std::uint16_t>(day % 100))}});
    std::vector<std::uint8_t> history = test::historyOf(days);
    File file = memoryFile(history);
    HistoryLayout layout;
    ASSERT_EQ(readHistoryLayout(file, layout), std::nullopt);
    ASSERT_EQ(layout.sections.size(), 62u);
    EXPECT_EQ(isoDate(layout.sections.front().day), "2026-08-31");
    EXPECT_EQ(isoDate(layout.sections.back().day), "2026-07-01");
    EXPECT_EQ(readThrough(history), "");
}

// ---- The largest history ----------------------------------------------------------

// The largest history the format allows: 62 days, each whole, every one of
// 65,535 records with a name of 35 characters and every total, the last
// 2026-08-31, so that LAST MONTH there reaches its first day (07-01).
File largestHistoryFile(Snapshot& today) {
    today = Snapshot{};
    for (unsigned i = 0; i < 65535; ++i)
        today.users.push_back(
            totals("U" + std::to_string(100000 + i) + std::string(28, 'X'), 1, 2, static_cast<std::int32_t>(i + 1)));
    File file = memoryFile({});
    BufferedWriter out = makeBufferedWriter(file);
    std::vector<SectionPlace> places;
    for (unsigned k = 0; k < kMostHistoryDays; ++k) {
        Day day = dayOf("2026-08-31") - static_cast<Day>(k);
        places.push_back({day, SectionKind::Whole, 0, wholeSize(today)});
    }
    append(out, historyHeader(places));
    for (const SectionPlace& place : places) writeWhole(out, place.day, today);
    EXPECT_TRUE(flush(out));
    return file;
}

// The data a process has now, in bytes.
std::uint64_t dataInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Read at the reader's bound, it is taken, back to its first day and, on
// the day after its last, every day it keeps, in a process that may have no
// more than 32 MiB of data beyond what it had: a reader that held the file,
// or its days, would be out of memory. One byte more is damaged where the
// largest would end.
TEST(HistoryBound, TheLargestHistoryIsReadWithinItsBoundAndOneByteMoreIsNot) {
    Snapshot today;
    File file = largestHistoryFile(today);
    ASSERT_EQ(fileSize(file), largestHistory());
    // Each record a totals entry of every field (13 bytes) and a name entry of 35 (38).
    EXPECT_EQ(largestHistory(), 24u + 12 * 62 + 62 * (20 + 65535u * (13 + 38) + 4));
    if (!test::kSanitized) {
        struct Run {
            Period period;
            const char* day;
            const char* from;
        };
        const std::vector<Run> runs = {{Period{PeriodKind::LastMonth, 0}, "2026-08-31", "2026-07-01"},
                                       {Period{PeriodKind::Month, 0}, "2026-08-31", "2026-08-01"},
                                       {Period{PeriodKind::LastMonth, 0}, "2026-09-01", "2026-08-01"},
                                       {Period{PeriodKind::Month, 0}, "2026-09-01", "2026-09-01"}};
        pid_t child = ::fork();
        if (child == 0) {
            rlimit limit{dataInUse() + (32u << 20), RLIM_INFINITY};
            if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(3);
            for (const Run& run : runs) {
                DayStep step;
                if (stepTheDay(&file, today, run.period, dayOf(run.day), step)) ::_exit(1);
                if (step.from != dayOf(run.from)) ::_exit(2);
            }
            ::_exit(0);
        }
        EXPECT_EQ(test::waitForExit(child), 0);
    }
    char more = 0;
    ASSERT_EQ(::pwrite(file.fd, &more, 1, static_cast<off_t>(largestHistory())), 1);
    HistoryLayout layout;
    auto fault = readHistoryLayout(file, layout);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(faultText(*fault), "damaged at byte " + std::to_string(largestHistory()));
}

}  // namespace
}  // namespace brennik
