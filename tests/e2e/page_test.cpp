// SPDX-License-Identifier: MIT
// The run's web page of its own bulletin (PAGE in the control file), end to
// end: its art the ANSI bulletin's as the viewer draws that file, its tables
// the JSON file's rankings, ties ranked as the JSON file ranks them (by the
// viewer's page of the bulletin too), its date and period, the longest list
// whole, and a FIFO as the page given a bulletin's time and no more. Where
// the page may go is tried beside the JSON file's rows (check_test,
// trust_test, period_test, confinement_test).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <regex>

#include "bulletin/page/html_text.hpp"
#include "e2e/board.hpp"
#include "e2e/host.hpp"

namespace brennik::test {
namespace {

const std::string kDemo = BRENNIK_EXAMPLES_DIR "/demo";

// Every run of these tests writes its bulletins, its JSON file and its page here.
const std::string kOutputs = "PATH TOP\nJSON top.json\nPAGE top.html\n";

// The text between two marks, from the first mark on.
std::string between(const std::string& text, const std::string& start, const std::string& end) {
    std::size_t at = text.find(start);
    if (at == std::string::npos) return "(no " + start + ")";
    std::size_t to = text.find(end, at);
    return to == std::string::npos ? "(no " + end + ")" : text.substr(at, to + end.size() - at);
}

std::string artOf(const std::string& page) { return between(page, "<pre", "</pre>"); }
std::string styleOf(const std::string& page) { return between(page, "<style>", "</style>"); }

std::string viewersPage(const Board& board, const std::string& bulletin) {
    ProgramResult viewed = runProgram(BRENNIK_VIEW_BINARY_FOR_TESTS, {"--html", bulletin}, board.dir.path);
    EXPECT_EQ(viewed.status, 0) << viewed.standardError;
    return viewed.standardOutput;
}

// Text as the page escapes it.
std::string escaped(const std::string& text) { return page::escapedHtml(text); }

using Table = std::vector<std::array<std::string, 3>>;  // rank, name, count as a table's cells hold them
constexpr std::array<const char*, 3> kCategories = {"callers", "downloaders", "uploaders"};

// The rankings of a JSON file, as a page's tables must hold them: the names
// escaped, a K behind the kilobytes.
std::array<Table, 3> tablesOfJson(const std::string& json) {
    std::array<Table, 3> tables;
    const std::regex entry(R"re(\{"rank": (\d+), "name": "((?:[^"\\]|\\.)*)", "(calls|kilobytes)": (\d+)\})re");
    for (std::size_t column = 0; column < kCategories.size(); ++column) {
        std::string list = between(json, std::string("\"") + kCategories[column] + "\": [", "]");
        for (std::sregex_iterator it(list.begin(), list.end(), entry), end; it != end; ++it) {
            std::string name;
            std::string quoted = (*it)[2];
            for (std::size_t i = 0; i < quoted.size(); ++i) name += quoted[i] == '\\' ? quoted[++i] : quoted[i];
            tables[column].push_back({(*it)[1], escaped(name), std::string((*it)[4]) + ((*it)[3] == "kilobytes" ? "K" : "")});
        }
    }
    return tables;
}

// The rows of a page's three tables.
std::array<Table, 3> tablesOfPage(const std::string& page) {
    std::array<Table, 3> tables;
    const std::regex row(R"re(<tr><th scope="row" class="n">(\d+)</th><td>(.*?)</td><td class="n">(.*?)</td></tr>)re");
    for (std::size_t column = 0; column < kCategories.size(); ++column) {
        std::string table = between(page, std::string("<table aria-labelledby=\"") + kCategories[column] + "\">", "</table>");
        for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it)
            tables[column].push_back({(*it)[1], (*it)[2], (*it)[3]});
    }
    return tables;
}

std::vector<tools::UserSpec> demoUsers() { return tools::parseUserDescription(readFile(kDemo + "/users.txt")); }

// Equal counts in every column, and names longer than a bulletin's cells.
std::vector<tools::UserSpec> boardWithTies() {
    return {smallBoard()[0],
            someone("ANNA", 9, 5, 70),
            someone("BERNADETTE VON HOHENSTEIN-SALZ", 9, 5, 70),
            someone("CHRISTOPH", 7, 5, 3),
            someone("DORA", 7, 0, 3),
            someone("EMIL", 7, 1, 3),
            someone("FRANZ", 2, 1, 0)};
}

struct PageCase : NamedCase {
    std::vector<tools::UserSpec> users;
    std::string control;
    std::vector<std::string> arguments;
    std::string title;           // of the page, as its heading shows it
    bool viewerReadsTheGrid;     // the viewer finds a Brennik grid in the .ANS
};

class RunPages : public testing::TestWithParam<PageCase> {};

// The run's page draws the ANSI bulletin exactly as the viewer draws that
// file, styled alike, and lists what the JSON file lists, ranked alike.
TEST_P(RunPages, DrawTheAnsiBulletinAsTheViewerDoesAndListTheJsonFilesRankings) {
    const PageCase& c = GetParam();
    Board board(c.users, c.control + kOutputs);
    ProgramResult run = board.run(c.arguments);
    ASSERT_EQ(run.status, 0) << run.standardOutput;
    EXPECT_EQ(run.standardOutput, "");
    std::string page = readFile(board.file("top.html"));
    std::string viewed = viewersPage(board, "TOP.ANS");

    EXPECT_EQ(artOf(page), artOf(viewed));
    EXPECT_NE(artOf(page), "(no <pre)");
    if (c.viewerReadsTheGrid) {
        EXPECT_EQ(styleOf(page), styleOf(viewed));
    }
    EXPECT_NE(page.find("<title>" + c.title + "</title>"), std::string::npos) << page.substr(0, 300);
    EXPECT_NE(page.find("<h1>" + c.title + "</h1>\n<p class=\"dated\">All-time totals as of <time datetime=\""),
              std::string::npos);
    EXPECT_NE(page.find("<div class=\"art\" aria-hidden=\"true\">"), std::string::npos);
    std::string json = readFile(board.file("top.json"));
    auto expected = tablesOfJson(json);
    EXPECT_EQ(tablesOfPage(page), expected);
    // A ranking without users says so instead of its table.
    std::size_t empty = 0, told = 0;
    for (const Table& table : expected) empty += table.empty() ? 1u : 0u;
    for (std::size_t at = page.find("</h2>\n<p>None yet.</p>"); at != std::string::npos;
         at = page.find("</h2>\n<p>None yet.</p>", at + 1))
        ++told;
    EXPECT_EQ(told, empty);
    EXPECT_TRUE(page.ends_with("</main>\n</body>\n</html>\n"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, RunPages,
    testing::Values(
        PageCase{"TheDemoBoard", demoUsers(), readFile(kDemo + "/BRENNIK.CTL"), {},
                 "The Lighthouse BBS  -  Top Users of All Time", true},
        PageCase{"TheDefaultColours", smallBoard(), "TITLE Small Board\n", {}, "Small Board", true},
        PageCase{"TiesAndNamesLongerThanTheCells", boardWithTies(), "TITLE Ties & \"Quotes\"\nUSERS 14\n",
                 {"-U", "10"}, "Ties &amp; &quot;Quotes&quot;", true},
        // Numbers that are no colours: codes the ANSI bulletin carries as they
        // are, one of them no code at all (-1), which draws as characters.
        PageCase{"NumbersThatAreNoColours", smallBoard(),
                 "TITLE Odd\nFRAME 20\nTITLE2 44\nUSERS 9\nBACKGROUND 9\nTITLE1 -1\n", {}, "Odd", false},
        PageCase{"NoTitleAndNoOneRanked", {smallBoard()[0], someone("BARRED", 3, 3, 3)},
                 "SECURITYLVL SYSOP\n", {}, "Top Users", true},
        PageCase{"ATitleOfCodePage437CutWithBlanksAtItsEnd", smallBoard(),
                 "TITLE  J\x81rgens " + std::string(57, '=') + "      and more\n", {"-S"},
                 "J\xC3\xBCrgens " + std::string(57, '=') + "", true}),
    caseName);

// Equal counts share a rank on the page as in the JSON file, and the viewer's
// page of the bulletin ranks them the same from the counts it shows.
TEST(RunPage, RanksTiesAsTheJsonFileAndTheViewersPageOfTheBulletinDo) {
    Board board(boardWithTies(), kOutputs);
    ASSERT_EQ(board.run({"-U", "10"}).status, 0);
    std::string page = readFile(board.file("top.html"));
    std::array<Table, 3> tables = tablesOfPage(page);
    EXPECT_EQ(tables[0], (Table{{"1", "ANNA", "9"},
                                {"1", "BERNADETTE VON HOHENSTEIN-SALZ", "9"},
                                {"3", "CHRISTOPH", "7"},
                                {"3", "DORA", "7"},
                                {"3", "EMIL", "7"},
                                {"6", "FRANZ", "2"}}));
    EXPECT_EQ(tables[1], (Table{{"1", "ANNA", "70K"}, {"1", "BERNADETTE VON HOHENSTEIN-SALZ", "70K"},
                                {"3", "CHRISTOPH", "3K"}, {"3", "DORA", "3K"}, {"3", "EMIL", "3K"}}));
    EXPECT_EQ(tables[2], (Table{{"1", "ANNA", "5K"}, {"1", "BERNADETTE VON HOHENSTEIN-SALZ", "5K"},
                                {"1", "CHRISTOPH", "5K"}, {"4", "EMIL", "1K"}, {"4", "FRANZ", "1K"}}));
    EXPECT_EQ(tables, tablesOfJson(readFile(board.file("top.json"))));

    // The viewer reads the bulletin's cells, which cut the long name.
    std::array<Table, 3> viewed = tablesOfPage(viewersPage(board, "TOP.ANS"));
    for (std::size_t column = 0; column < 3; ++column) {
        ASSERT_EQ(viewed[column].size(), tables[column].size()) << column;
        for (std::size_t row = 0; row < tables[column].size(); ++row) {
            EXPECT_EQ(viewed[column][row][0], tables[column][row][0]) << column << " " << row;
            EXPECT_TRUE(tables[column][row][1].starts_with(viewed[column][row][1])) << viewed[column][row][1];
        }
    }
}

// The page of the longest list is whole: the run's own page knows no bound
// but the list's.
TEST(RunPage, OfTheLongestListIsWhole) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' own pace hides the program's";
    std::vector<tools::UserSpec> users = {smallBoard()[0]};
    for (std::int32_t i = 0; i < 64001; ++i)
        users.push_back(someone("USER " + std::to_string(i), static_cast<std::uint16_t>(1 + i % 9000), 1 + i, 64001 - i));
    Board board(users, kOutputs);
    ProgramResult run = board.run({"-U", "64000"});
    ASSERT_EQ(run.status, 0) << run.standardOutput;
    std::string page = readFile(board.file("top.html"));
    EXPECT_TRUE(page.ends_with("</tbody>\n</table>\n</div>\n</main>\n</body>\n</html>\n"));
    std::string art = artOf(page);
    EXPECT_EQ(static_cast<std::size_t>(std::count(art.begin(), art.end(), '\n')), 64000u + 7u);
    std::array<Table, 3> tables = tablesOfPage(page);
    for (const Table& table : tables) EXPECT_EQ(table.size(), 64000u);
    EXPECT_EQ(tables, tablesOfJson(readFile(board.file("top.json"))));
}

// ---- The date and the period -------------------------------------------------------

struct DatedCase : NamedCase {
    std::string control;               // after the outputs' lines
    std::string zone;
    std::vector<std::string> history;  // the days of the history before the run
    std::string dated;                 // what the page says of the rankings
    std::string from;                  // the JSON file's day counted from, as written there; empty: no JSON file
};

class DatedPages : public testing::TestWithParam<DatedCase> {};

// A run on Saturday, 2026-06-20, at noon: the page says when, and for a
// period what it counts and the day it counts from, as the JSON file does.
TEST_P(DatedPages, SayWhenTheRankingsWereMadeAndWhatTheyCount) {
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    const DatedCase& c = GetParam();
    Board board(smallBoard(), kOutputs + c.control);
    if (!c.history.empty()) {
        std::vector<std::string> arguments = {"--history", "BRENNIK.HST"};
        for (const std::string& day : c.history) arguments.insert(arguments.end(), {day, "USER.DAT"});
        ProgramResult made = runProgram(BRENNIK_MKUSERDAT_BINARY_FOR_TESTS, arguments, board.dir.path);
        ASSERT_EQ(made.status, 0) << made.standardError;
    }
    ProgramResult run = runAt(board, c.zone, "@2026-06-20 12:00:00");
    ASSERT_EQ(run.status, 0) << run.standardOutput << run.standardError;
    std::string page = readFile(board.file("top.html"));
    EXPECT_NE(page.find("</h1>\n<p class=\"dated\">" + c.dated + "</p>\n<div class=\"art\""), std::string::npos)
        << between(page, "<h1>", "<div class=\"art\"");
    if (c.from.empty()) {
        EXPECT_FALSE(fileExists(board.file("top.json")));
        return;
    }
    EXPECT_NE(readFile(board.file("top.json")).find("\"from\": " + c.from + ",\n"), std::string::npos);
}

const std::string kNoon = "<time datetime=\"2026-06-20T12:00:00+00:00\">2026-06-20 12:00 UTC+00:00</time>";

INSTANTIATE_TEST_SUITE_P(
    Periods, DatedPages,
    testing::Values(
        DatedCase{"AllTime", "", "UTC", {}, "All-time totals as of " + kNoon, "null"},
        // The page alone has the run read the clock.
        DatedCase{"AllTimeWithoutAJsonFile", "JSON\n", "UTC", {}, "All-time totals as of " + kNoon, ""},
        DatedCase{"AllTimeEastOfUtc", "", "<+02>-2", {},
                  "All-time totals as of <time datetime=\"2026-06-20T12:00:00+02:00\">2026-06-20 12:00 "
                  "UTC+02:00</time>",
                  "null"},
        DatedCase{"AllTimeWestOfUtc", "", "<-0530>5:30", {},
                  "All-time totals as of <time datetime=\"2026-06-20T12:00:00-05:30\">2026-06-20 12:00 "
                  "UTC-05:30</time>",
                  "null"},
        DatedCase{"ThisMonth", "PERIOD MONTH\n", "UTC", {"2026-06-01"},
                  "This month, counted from <time datetime=\"2026-06-01\">2026-06-01</time>, as of " + kNoon,
                  "\"2026-06-01\""},
        // Since Monday the 15th: the first snapshot on or after it.
        DatedCase{"ThisWeek", "PERIOD WEEK\n", "UTC", {"2026-06-01", "2026-06-16"},
                  "This week, counted from <time datetime=\"2026-06-16\">2026-06-16</time>, as of " + kNoon,
                  "\"2026-06-16\""},
        DatedCase{"TheLastSevenDays", "PERIOD DAYS 7\n", "UTC", {"2026-06-01", "2026-06-13", "2026-06-14"},
                  "The last 7 days, counted from <time datetime=\"2026-06-14\">2026-06-14</time>, as of " + kNoon,
                  "\"2026-06-14\""},
        DatedCase{"TheLastDay", "PERIOD DAYS 1\n", "UTC", {"2026-06-19"},
                  "The last day, counted from <time datetime=\"2026-06-20\">2026-06-20</time>, as of " + kNoon,
                  "\"2026-06-20\""},
        // The periods before this one, from their first snapshots to this one's.
        DatedCase{"LastMonth", "PERIOD LAST MONTH\n", "UTC", {"2026-05-01", "2026-05-15", "2026-06-01"},
                  "Last month, counted from <time datetime=\"2026-05-01\">2026-05-01</time> to <time "
                  "datetime=\"2026-06-01\">2026-06-01</time>, as of " + kNoon,
                  "\"2026-05-01\""},
        DatedCase{"LastWeek", "PERIOD LAST WEEK\n", "UTC", {"2026-06-01", "2026-06-08", "2026-06-15"},
                  "Last week, counted from <time datetime=\"2026-06-08\">2026-06-08</time> to <time "
                  "datetime=\"2026-06-15\">2026-06-15</time>, as of " + kNoon,
                  "\"2026-06-08\""},
        // The first run of all counts from today's snapshot.
        DatedCase{"AHistoryStartedNow", "PERIOD MONTH\n", "UTC", {},
                  "This month, counted from <time datetime=\"2026-06-20\">2026-06-20</time>, as of " + kNoon,
                  "\"2026-06-20\""}),
    caseName);

// ---- A FIFO as the page ----------------------------------------------------------

// A FIFO as the page is written into with a bulletin's bound: the real
// program on a clock that faketime runs a thousand times faster; each write
// to the FIFO but every other one "would block", and each wait for its
// reader is held 70 ms, 70 s of the program's clock. The first block takes
// longer than the minute in all, so the second is not waited for.
TEST(RunPage, AFifoAsThePageGetsTheBulletinsTimeAndNoMore) {
    SKIP_WITHOUT_STRACE("hold the waits");
    if (std::string why = whyNoDate(); !why.empty()) GTEST_SKIP() << why;
    Board board(smallBoard(), kOutputs);
    ASSERT_EQ(::mkfifo(board.file("top.html").c_str(), 0666), 0);
    File reader(::open(board.file("top.html").c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader.isOpen());
    // The page of 3,000 rows is many blocks of the writer.
    ProgramResult result = runFastUnderStrace(
        board.dir.path, board.file("top.html"),
        {"inject=write:error=EAGAIN:when=1+2", "inject=poll:retval=1:delay_enter=70000"}, BRENNIK_BINARY_FOR_TESTS,
        {"-U", "3000"});
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Write Error on top.html.\n");
    EXPECT_NE(result.standardError.find("brennik: top.html: its reader takes too long\r\n"), std::string::npos)
        << result.standardError;
    Board reference(smallBoard(), kOutputs);
    ASSERT_EQ(reference.run({"-U", "3000"}).status, 0);
    for (const char* name : {"TOP.ASC", "TOP.ANS", "TOP.BBS"})
        EXPECT_EQ(readFile(board.file(name)), readFile(reference.file(name))) << name;
    struct stat info {};
    ASSERT_EQ(::lstat(board.file("top.html").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace brennik::test
