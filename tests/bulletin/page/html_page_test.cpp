// SPDX-License-Identifier: MIT
// The page's document: what it says of when the rankings were made, for
// each period, and that a page without a dating says nothing of it.

#include "bulletin/page/html_page.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "support/test_support.hpp"

namespace brennik::page {
namespace {

std::string pageOf(const std::optional<PageDating>& dating) {
    PageParts parts;
    parts.title = "Top";
    parts.dating = dating;
    RenderingOutput out;
    EXPECT_TRUE(putPage(parts, [](ArtDrawing&) { return true; }, out));
    return out.text;
}

struct DatingCase : test::NamedCase {
    Period period;
    std::optional<Day> from;
    std::string dated;
};

class Datings : public testing::TestWithParam<DatingCase> {};

TEST_P(Datings, SayWhatThePeriodCountsFromWhichDayAndWhen) {
    const DatingCase& c = GetParam();
    std::string page = pageOf(PageDating{"2026-06-20T04:30:00+02:00", c.period, c.from});
    EXPECT_NE(page.find("<h1>Top</h1>\n<p class=\"dated\">" + c.dated +
                        " as of <time datetime=\"2026-06-20T04:30:00+02:00\">2026-06-20 04:30 UTC+02:00</time></p>\n"
                        "<div class=\"art\">"),
              std::string::npos)
        << page.substr(page.find("<h1>"));
}

const Day kFirstOfJune = dayOf({2026, 6, 1});

INSTANTIATE_TEST_SUITE_P(
    Periods, Datings,
    testing::Values(DatingCase{"AllTime", {}, std::nullopt, "All-time totals"},
                    DatingCase{"ThisMonth", {PeriodKind::Month, 0}, kFirstOfJune,
                               "This month, counted from <time datetime=\"2026-06-01\">2026-06-01</time>,"},
                    DatingCase{"ThisWeek", {PeriodKind::Week, 0}, kFirstOfJune + 14,
                               "This week, counted from <time datetime=\"2026-06-15\">2026-06-15</time>,"},
                    DatingCase{"TheLastDays", {PeriodKind::Days, 31}, kFirstOfJune,
                               "The last 31 days, counted from <time datetime=\"2026-06-01\">2026-06-01</time>,"},
                    DatingCase{"TheLastDay", {PeriodKind::Days, 1}, kFirstOfJune + 19,
                               "The last day, counted from <time datetime=\"2026-06-20\">2026-06-20</time>,"}),
    test::caseName);

TEST(Page, WithoutADatingSaysNothingOfWhen) {
    std::string page = pageOf(std::nullopt);
    EXPECT_NE(page.find("<h1>Top</h1>\n<div class=\"art\"><pre class=\"b0\"></pre></div>\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("<p class=\"dated\""), std::string::npos);
    EXPECT_EQ(page.find("<time"), std::string::npos);
}

}  // namespace
}  // namespace brennik::page
