// SPDX-License-Identifier: MIT
// The page's document: what it says of when the rankings were made, for
// each period, and that a page without a dating says nothing of it.

#include "bulletin/page/html_page.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <ostream>
#include <vector>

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
    std::optional<Day> to = std::nullopt;
};

class Datings : public testing::TestWithParam<DatingCase> {};

TEST_P(Datings, SayWhatThePeriodCountsFromWhichDayAndWhen) {
    const DatingCase& c = GetParam();
    std::string page = pageOf(PageDating{"2026-06-20T04:30:00+02:00", c.period, c.from, c.to});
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
                               "The last day, counted from <time datetime=\"2026-06-20\">2026-06-20</time>,"},
                    // The period before this one, from its first snapshot to this one's.
                    DatingCase{"LastMonth", {PeriodKind::LastMonth, 0}, kFirstOfJune - 31,
                               "Last month, counted from <time datetime=\"2026-05-01\">2026-05-01</time> to "
                               "<time datetime=\"2026-06-01\">2026-06-01</time>,",
                               kFirstOfJune},
                    DatingCase{"LastWeek", {PeriodKind::LastWeek, 0}, kFirstOfJune + 7,
                               "Last week, counted from <time datetime=\"2026-06-08\">2026-06-08</time> to "
                               "<time datetime=\"2026-06-15\">2026-06-15</time>,",
                               kFirstOfJune + 14},
                    // A period counted from no day yet says so by saying none.
                    DatingCase{"ThisMonthFromNoDay", {PeriodKind::Month, 0}, std::nullopt, "This month"}),
    test::caseName);

// Only a time with its offset is shown in words; any other is shown as it stands.
TEST(Page, ShowsATimeWithoutItsOffsetAsItStands) {
    std::string page = pageOf(PageDating{"2026-06-20T04:30", {}, std::nullopt, std::nullopt});
    EXPECT_NE(page.find("All-time totals as of <time datetime=\"2026-06-20T04:30\">2026-06-20T04:30</time></p>\n"),
              std::string::npos)
        << page.substr(page.find("<h1>"));
}

// A page written to a descriptor goes out as it grows and at its end: a
// write that fails there fails the page, with the system's reason.
TEST(Page, WhoseLastWriteFailsIsNotWhole) {
    PageParts parts;
    parts.title = "Top";
    RenderingOutput out;
    out.fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(out.fd, 0);
    EXPECT_FALSE(putPage(parts, [](ArtDrawing&) { return true; }, out));
    ::close(out.fd);
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.whyFailed, "No space left on device");
}

TEST(Page, WithoutADatingSaysNothingOfWhen) {
    std::string page = pageOf(std::nullopt);
    EXPECT_NE(page.find("<h1>Top</h1>\n<div class=\"art\"><pre class=\"b0\"></pre></div>\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("<p class=\"dated\""), std::string::npos);
    EXPECT_EQ(page.find("<time"), std::string::npos);
}

// A page of every part: a title, an art of two lines in two colours, and
// where asked a dating and the tables, whose second column has no entry.
struct WholePage {
    std::string art;
    PageParts parts;
    std::array<std::vector<PageEntry>, 3> entries = {{{{1, "ANN", "40"}, {2, "BOB", "30"}}, {}, {{1, "CY", "7K"}}}};
    WholePage(Format format, const std::string& content, bool dated, bool tables) : art(content) {
        parts.title = "Top <Users>";
        parts.art = summarizeArt(bytes(), format);
        if (dated)
            parts.dating =
                PageDating{"2026-06-20T04:30:00+02:00", {PeriodKind::Month, 0}, dayOf({2026, 6, 1}), std::nullopt};
        if (tables) parts.tables = PageTables{{}, GridLooks{}};
    }
    std::span<const std::uint8_t> bytes() const {
        return std::span(reinterpret_cast<const std::uint8_t*>(art.data()), art.size());
    }
};

// What a page wrote when it stopped, and whether it asked for anything
// after the output had stopped: an entry of a table, or the art.
struct StoppedPage {
    bool whole = false;
    std::string text;
    bool askedAfterTheStop = false;
};

StoppedPage pageWithRoomFor(const WholePage& page, Format format, std::uint64_t room) {
    StoppedPage stopped;
    RenderingOutput out;
    out.bytes = kMostBytes - room;
    PageParts parts = page.parts;
    std::array<std::size_t, 3> next{};
    if (parts.tables)
        parts.tables->next = [&](std::size_t column) -> std::optional<PageEntry> {
            stopped.askedAfterTheStop = stopped.askedAfterTheStop || out.overflowed;
            if (next[column] == page.entries[column].size()) return std::nullopt;
            return page.entries[column][next[column]++];
        };
    stopped.whole = putPage(parts,
                            [&](ArtDrawing& drawing) {
                                stopped.askedAfterTheStop = stopped.askedAfterTheStop || out.overflowed;
                                return drawTokens(drawing, page.bytes(), format);
                            },
                            out);
    stopped.text = out.text;
    return stopped;
}

struct StopCase : test::NamedCase {
    Format format;
    std::string art;
    bool dated, tables;
};

class PagesThatStop : public testing::TestWithParam<StopCase> {};

// Whatever room is left, a page that does not fit stops whole at a piece
// that does not: what it wrote is the page up to that piece, exactly what it
// writes when given that much room, and it asks for no entry and draws
// nothing once stopped. With room for all of it, it is the whole page.
TEST_P(PagesThatStop, StopBeforeThePieceThatDoesNotFit) {
    const StopCase& c = GetParam();
    WholePage page(c.format, c.art, c.dated, c.tables);
    StoppedPage whole = pageWithRoomFor(page, c.format, kMostBytes);
    ASSERT_TRUE(whole.whole);
    const std::string& full = whole.text;
    EXPECT_NE(full.find("</html>\n"), std::string::npos);
    EXPECT_EQ(pageWithRoomFor(page, c.format, full.size()).text, full);
    for (std::uint64_t room = 0; room < full.size(); ++room) {
        StoppedPage stopped = pageWithRoomFor(page, c.format, room);
        ASSERT_FALSE(stopped.whole) << room;
        ASSERT_LE(stopped.text.size(), room);
        ASSERT_EQ(full.substr(0, stopped.text.size()), stopped.text) << room;
        ASSERT_FALSE(stopped.askedAfterTheStop) << room;
        ASSERT_EQ(pageWithRoomFor(page, c.format, stopped.text.size()).text, stopped.text) << room;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PagesThatStop,
    testing::Values(StopCase{"Plain", Format::Plain, "AB\r\nC", false, false},
                    StopCase{"DatedWithTables", Format::Avatar, "\x16\x01\x1E" "AB\r\n\x16\x01\x0C" "CD\r\n", true, true},
                    StopCase{"DatedWithoutTables", Format::Ansi, "\x1B[1;33mA\r\n\x1B[0mBC", true, false},
                    StopCase{"TablesWithoutADating", Format::Plain, "A\r\n\r\nBC\r\n", false, true}),
    test::caseName);

}  // namespace
}  // namespace brennik::page
