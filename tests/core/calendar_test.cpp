// SPDX-License-Identifier: MIT
// The calendar: dates whose day numbers and weekdays are known, at the ends
// of months and years, on leap days and the centuries that have none, at the
// first and last day the program takes and the year 0 that the eras begin
// with; every day of those years against a count kept day by day; and the
// dates a reader refuses.

#include "core/calendar.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace brennik {
namespace {

struct DateCase {
    friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.text; }
    const char* text;
    Day day;
    unsigned weekday;  // 0 Monday to 6 Sunday
};

class KnownDates : public testing::TestWithParam<DateCase> {};

TEST_P(KnownDates, HaveTheirDayNumberAndWeekdayBothWays) {
    const DateCase& c = GetParam();
    EXPECT_EQ(parseIsoDate(c.text), std::optional<Day>(c.day));
    EXPECT_EQ(isoDate(c.day), c.text);
    EXPECT_EQ(weekdayOf(c.day), c.weekday);
    CivilDate date = civilOf(c.day);
    EXPECT_EQ(dayOf(date), c.day);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, KnownDates,
    testing::Values(DateCase{"1970-01-01", kFirstDay, 3}, DateCase{"1969-12-31", -1, 2},
                    DateCase{"9999-12-31", kLastDay, 4},
                    // The year 0 of the proleptic calendar, a leap year, where
                    // the count of eras turns negative.
                    DateCase{"0000-01-01", -719528, 5}, DateCase{"0000-02-29", -719469, 1},
                    DateCase{"0000-03-01", -719468, 2}, DateCase{"0001-01-01", -719162, 0},
                    // 1900 and 2100 have no leap day; 2000 has.
                    DateCase{"1900-02-28", -25509, 2}, DateCase{"1900-03-01", -25508, 3},
                    DateCase{"2000-02-29", 11016, 1}, DateCase{"2000-03-01", 11017, 2},
                    DateCase{"2100-02-28", 47540, 6}, DateCase{"2100-03-01", 47541, 0},
                    DateCase{"2024-02-29", 19782, 3}, DateCase{"2024-03-01", 19783, 4},
                    DateCase{"2026-01-31", 20484, 5}, DateCase{"2026-02-01", 20485, 6},
                    DateCase{"2026-04-30", 20573, 3}, DateCase{"2026-12-31", 20818, 3},
                    DateCase{"2027-01-01", 20819, 4}));

bool leap(std::int32_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

unsigned lastDayOf(std::int32_t year, unsigned month) {
    if (month == 2) return leap(year) ? 29 : 28;
    return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// From the year 0 to the end of 9999, every day is the one after the day
// before it, a weekday later, and reads back as its number.
TEST(Calendar, CountsEveryDayFromTheYearZeroToTheLastDayTaken) {
    CivilDate expected{0, 1, 1};
    Day first = dayOf(expected);
    ASSERT_EQ(first, -719528);
    unsigned weekday = weekdayOf(first);
    for (Day day = first; day <= kLastDay; ++day) {
        CivilDate date = civilOf(day);
        if (date.year != expected.year || date.month != expected.month || date.day != expected.day) {
            FAIL() << "day " << day << " is " << date.year << "-" << date.month << "-" << date.day << ", not "
                   << expected.year << "-" << expected.month << "-" << expected.day;
        }
        if (dayOf(date) != day) FAIL() << "day " << day << " reads back as " << dayOf(date);
        if (weekdayOf(day) != weekday) FAIL() << "day " << day << " is weekday " << weekdayOf(day);
        weekday = (weekday + 1) % 7;
        if (++expected.day > lastDayOf(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
    EXPECT_EQ(expected.year, 10000);
}

class RefusedDates : public testing::TestWithParam<const char*> {};

TEST_P(RefusedDates, AreNoDay) { EXPECT_EQ(parseIsoDate(GetParam()), std::nullopt); }

INSTANTIATE_TEST_SUITE_P(Calendar, RefusedDates,
                         testing::Values("", "2026-06-1", "2026-06-150", "2026/06/15", "2026-06/15",
                                         "20x6-06-15", "/026-06-15", ":026-06-15", "2026-0x-15", "2026-06-1x",
                                         "+026-06-15", "2026-00-15", "2026-13-15", "2026-06-00", "2026-06-31",
                                         "2026-01-32", "2026-02-29", "1900-02-29", "2100-02-29", "2000-02-30"));

}  // namespace
}  // namespace brennik
