// SPDX-License-Identifier: MIT
// Where each period begins: the first of the month, the Monday of the week,
// so many days back, the month or week before this one (and where that
// ends), across the ends of months and years and over a leap day; and over
// many years, never after today nor further back than the history keeps.

#include "core/period.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "support/test_support.hpp"

namespace brennik {
namespace {

struct StartCase : test::NamedCase {
    Period period;
    const char* today;
    const char* start;
    const char* end = "";  // where LAST MONTH and LAST WEEK end
};

class PeriodStarts : public testing::TestWithParam<StartCase> {};

TEST_P(PeriodStarts, AreTheFirstDayThePeriodTakesIn) {
    const StartCase& c = GetParam();
    auto today = parseIsoDate(c.today);
    ASSERT_TRUE(today) << c.today;
    EXPECT_EQ(isoDate(periodStart(c.period, *today)), c.start);
    auto end = periodEnd(c.period, *today);
    EXPECT_EQ(end ? isoDate(*end) : "", c.end);
}

const Period kMonth{PeriodKind::Month, 0};
const Period kWeek{PeriodKind::Week, 0};
Period days(unsigned n) { return Period{PeriodKind::Days, n}; }
const Period kLastMonth{PeriodKind::LastMonth, 0};
const Period kLastWeek{PeriodKind::LastWeek, 0};

INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodStarts,
    testing::Values(StartCase{"AMonthInItsMiddle", kMonth, "2026-06-15", "2026-06-01"},
                    StartCase{"AMonthOnItsFirstDay", kMonth, "2026-06-01", "2026-06-01"},
                    StartCase{"AMonthOnItsLastDay", kMonth, "2026-12-31", "2026-12-01"},
                    StartCase{"FebruaryOnItsLeapDay", kMonth, "2024-02-29", "2024-02-01"},
                    StartCase{"TheMonthOfTheFirstDayTaken", kMonth, "1970-01-31", "1970-01-01"},
                    StartCase{"TheMonthOfTheLastDayTaken", kMonth, "9999-12-31", "9999-12-01"},
                    StartCase{"AWeekOnItsMonday", kWeek, "2026-06-29", "2026-06-29"},
                    StartCase{"AWeekOnItsSundayAcrossAMonthsEnd", kWeek, "2026-07-05", "2026-06-29"},
                    StartCase{"AWeekAcrossAYearsEnd", kWeek, "2026-01-01", "2025-12-29"},
                    StartCase{"AWeekAcrossALeapDay", kWeek, "2024-03-01", "2024-02-26"},
                    StartCase{"OneDay", days(1), "2026-06-15", "2026-06-15"},
                    StartCase{"SevenDaysAcrossAYearsEnd", days(7), "2027-01-02", "2026-12-27"},
                    StartCase{"ThirtyOneDaysOverALeapDay", days(31), "2024-03-01", "2024-01-31"},
                    StartCase{"ThirtyOneDaysOverAFebruaryWithout", days(31), "2100-03-01", "2100-01-30"},
                    StartCase{"LastMonthOnItsFirstDay", kLastMonth, "2026-07-01", "2026-06-01", "2026-07-01"},
                    StartCase{"LastMonthOnTheThirtyFirst", kLastMonth, "2026-08-31", "2026-07-01", "2026-08-01"},
                    StartCase{"LastMonthAcrossAYearsEnd", kLastMonth, "2027-01-15", "2026-12-01", "2027-01-01"},
                    StartCase{"LastMonthAfterALeapFebruary", kLastMonth, "2024-03-31", "2024-02-01", "2024-03-01"},
                    StartCase{"LastWeekOnMonday", kLastWeek, "2026-06-29", "2026-06-22", "2026-06-29"},
                    StartCase{"LastWeekOnSundayAcrossAYearsEnd", kLastWeek, "2027-01-03", "2026-12-21", "2026-12-28"}),
    test::caseName);

// The history keeps today and the kMostDaysBack days before it: no period
// may begin before them, nor after today, and LAST MONTH reaches back that
// far; the one before ends no later than today, after it began.
TEST(PeriodStarts, AreNeverAfterTodayNorBeyondTheDaysKept) {
    std::vector<Period> periods = {kMonth, kWeek, kLastMonth, kLastWeek, Period{PeriodKind::All, 0}};
    for (unsigned n = 1; n <= kMostPeriodDays; ++n) periods.push_back(days(n));
    Day furthest = 0;
    for (Day today = *parseIsoDate("1999-12-01"); today <= *parseIsoDate("2030-03-01"); ++today) {
        for (const Period& period : periods) {
            Day start = periodStart(period, today);
            if (start > today || today - start > static_cast<Day>(kMostDaysBack))
                FAIL() << periodText(period) << " on " << isoDate(today) << " begins " << isoDate(start);
            furthest = std::max(furthest, today - start);
            auto end = periodEnd(period, today);
            if (end && (*end > today || *end <= start))
                FAIL() << periodText(period) << " on " << isoDate(today) << " ends " << isoDate(*end);
        }
    }
    EXPECT_EQ(furthest, static_cast<Day>(kMostDaysBack));
}

TEST(PeriodTexts, AreAsTheControlFileWritesThem) {
    EXPECT_EQ(periodText(kLastMonth), "LAST MONTH");
    EXPECT_EQ(periodText(kLastWeek), "LAST WEEK");
    EXPECT_EQ(periodText(days(7)), "DAYS 7");
    EXPECT_EQ(periodText(kMonth), "MONTH");
}

}  // namespace
}  // namespace brennik
