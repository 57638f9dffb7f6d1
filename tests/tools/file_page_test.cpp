// SPDX-License-Identifier: MIT
// The viewer's web page of a bulletin file: the art in the bulletin's
// colours, every line as wide as the frame, a Brennik bulletin's rankings
// also as a table, nothing fetched from elsewhere and nothing of a file taken
// as markup.

#include "view/file_page.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "core/cp437.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik::view {
namespace {

using page::Format;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A board's three bulletins, made by the real brennik with the demo's control
// file: the demo board's own users, or others.
struct BoardBulletins {
    test::TempDir dir;
    explicit BoardBulletins(const std::vector<tools::UserSpec>& users =
                                tools::parseUserDescription(test::readFile(BRENNIK_DEMO_DIR "/users.txt"))) {
        test::writeFile(dir.file("USER.DAT"), tools::buildUserFile(users));
        test::writeFile(dir.file("BRENNIK.CTL"), test::readFile(BRENNIK_DEMO_DIR "/BRENNIK.CTL"));
        ::mkdir(dir.file("bullets").c_str(), 0777);
        test::ProgramResult run = test::runBrennik({}, dir.path);
        EXPECT_EQ(run.status, 0) << run.standardOutput;
    }
    std::string bulletin(const std::string& extension) const {
        return test::readFile(dir.file("bullets/topusers" + extension));
    }
    std::string page(const std::string& extension) const {
        std::string bytes = bulletin(extension);
        return renderHtmlPage(bytesOf(bytes), page::formatFor(extension, bytesOf(bytes)), "topusers" + extension);
    }
};
using DemoBulletins = BoardBulletins;

// The text a page shows: its <pre> without the tags, the entities undone.
std::string shownText(const std::string& page) {
    std::size_t start = page.find(">", page.find("<pre")) + 1, end = page.find("</pre>");
    std::string text;
    for (std::size_t i = start; i < end; ++i) {
        if (page[i] == '<') {
            i = page.find('>', i);
            continue;
        }
        if (page[i] == '&') {
            std::size_t semicolon = page.find(';', i);
            std::string entity = page.substr(i, semicolon - i + 1);
            text += entity == "&amp;" ? "&" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : entity == "&quot;" ? "\"" : "?";
            i = semicolon;
            continue;
        }
        text += page[i];
    }
    return text;
}

// The classes of the span that holds the first occurrence of text.
std::string classesAround(const std::string& page, const std::string& text) {
    std::size_t at = page.find(text, page.find("<pre"));
    if (at == std::string::npos) return "(not found)";
    std::size_t span = page.rfind("<span class=\"", at);
    std::size_t closed = page.rfind("</span>", at);
    if (span == std::string::npos || (closed != std::string::npos && closed > span)) return "(no span)";
    std::size_t from = span + 13;
    return page.substr(from, page.find('"', from) - from);
}

// Text without the blanks at the ends of its lines.
std::string withoutTrailingBlanks(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + (end < text.size() ? "\n" : "");
        start = end + 1;
    }
    return out;
}

TEST(HtmlPage, ShowsThePlainBulletinsTextInEachRendering) {
    DemoBulletins demo;
    std::string asc = test::readFile(demo.dir.file("bullets/topusers.ASC"));
    std::string expected;
    for (char c : asc)
        if (c != '\r') expected += c == '\n' ? std::string("\n") : std::string(cp437::glyph(static_cast<std::uint8_t>(c)));
    for (const char* extension : {".ASC", ".ANS", ".BBS"}) {
        std::string text = shownText(demo.page(extension));
        EXPECT_EQ(withoutTrailingBlanks(text), expected) << extension;
        // Every line as wide as the frame, the footer's background too.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = text.substr(start, end - start);
            auto characters = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
            EXPECT_EQ(characters, 79) << extension << ": " << line;
        }
    }
}

// The text of a page between two marks, from the first mark after from.
std::string between(const std::string& page, const std::string& start, const std::string& end, std::size_t from = 0) {
    std::size_t at = page.find(start, from);
    if (at == std::string::npos) return "(no " + start + ")";
    at += start.size();
    return page.substr(at, page.find(end, at) - at);
}

// A table's body rows, each its cells' text as the page has it.
std::vector<std::vector<std::string>> tableRows(const std::string& page, const std::string& id) {
    std::vector<std::vector<std::string>> rows;
    std::size_t table = page.find("<table aria-labelledby=\"" + id + "\">");
    if (table == std::string::npos) return rows;
    std::size_t end = page.find("</table>", table);
    for (std::size_t at = page.find("<tr><th scope=\"row\"", table); at < end; at = page.find("<tr><th scope=\"row\"", at + 1)) {
        std::vector<std::string>& row = rows.emplace_back();
        std::size_t rowEnd = page.find("</tr>", at);
        for (std::size_t cell = page.find('>', page.find("<t", at + 4)) + 1; cell < rowEnd;) {
            std::size_t close = page.find("</t", cell);
            row.push_back(page.substr(cell, close - cell));
            std::size_t next = page.find("<t", close + 3);
            if (next == std::string::npos || next > rowEnd) break;
            cell = page.find('>', next) + 1;
        }
    }
    return rows;
}

// The rankings of a plain bulletin, per column: rank, name and count of each
// ranked user, as the tables must hold them.
std::array<std::vector<std::vector<std::string>>, 3> rankingsOfAsc(const std::string& asc) {
    std::array<std::vector<std::vector<std::string>>, 3> columns;
    constexpr std::array<std::size_t, 4> kBars = {0, 24, 51, 78};
    for (std::size_t line = 5; (line + 1) * 81 <= asc.size() && asc[line * 81] == '\xB3'; ++line)
        for (std::size_t column = 0; column < 3; ++column) {
            std::string cell = asc.substr(line * 81 + kBars[column] + 1, kBars[column + 1] - kBars[column] - 1);
            if (cell.find_first_not_of('.') == std::string::npos) continue;
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            std::string count = cell.substr(0, cell.find(' ')), name = cell.substr(cell.find(' ') + 1);
            name.erase(0, name.find_first_not_of(' '));
            std::string shown;
            for (char c : name) {
                std::string_view entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : "";
                shown += entity.empty() ? cp437::glyph(static_cast<std::uint8_t>(c)) : entity;
            }
            columns[column].push_back({std::to_string(line - 4), shown, count});
        }
    return columns;
}

constexpr std::array<const char*, 3> kTableIds = {"callers", "downloaders", "uploaders"};
constexpr std::array<const char*, 3> kTableHeadings = {"Callers", "Downloaders", "Uploaders"};

TEST(HtmlPage, OfABulletinIsTitledByItAndHoldsEachRankingAsATable) {
    DemoBulletins demo;
    auto expected = rankingsOfAsc(demo.bulletin(".ASC"));
    ASSERT_EQ(expected[0].size(), 20u);
    for (const char* extension : {".ASC", ".ANS", ".BBS"}) {
        std::string page = demo.page(extension);
        EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
                  std::string::npos);
        EXPECT_NE(page.find("<title>The Lighthouse BBS  -  Top Users of All Time</title>"), std::string::npos);
        EXPECT_NE(page.find("<h1>The Lighthouse BBS  -  Top Users of All Time</h1>"), std::string::npos);
        // The art on the background most of it has: the board's blue, or the plain black.
        std::string background = std::string(extension) == ".ASC" ? "b0" : "b1";
        EXPECT_NE(page.find("<div class=\"art\" aria-hidden=\"true\"><pre class=\"" + background + "\">"),
                  std::string::npos)
            << extension;
        for (std::size_t column = 0; column < 3; ++column) {
            std::string id = kTableIds[column];
            std::string heading = between(page, "<h2 id=\"" + id + "\"", "</h2>");
            EXPECT_EQ(heading.substr(heading.find('>') + 1), kTableHeadings[column]);
            EXPECT_EQ(tableRows(page, id), expected[column]) << extension << " " << id;
        }
        EXPECT_NE(page.find("<th scope=\"col\" class=\"n\">Rank</th><th scope=\"col\">Name</th>"
                            "<th scope=\"col\" class=\"n\">Downloaded</th>"),
                  std::string::npos);
        // The heading names the table: no caption says it again.
        EXPECT_EQ(page.find("<caption"), std::string::npos);
        // A file holds no date: the page says nothing of when.
        EXPECT_EQ(page.find("<p class=\"dated\""), std::string::npos) << extension;
        EXPECT_EQ(page.find("<time"), std::string::npos) << extension;
    }
}

// A small board: three ranked callers, one downloader, no uploader. Each
// table holds its ranked users only, of the bulletin's twenty ranks.
TEST(HtmlPage, OfASmallBoardShowsNoEmptyRanks) {
    BoardBulletins small({{"THE SYSOP", 500, 0xD0}, {"ANN", 40, 0x50, 0, 0, 0, 300}, {"BOB", 30}, {"CY", 20}});
    std::string page = small.page(".ANS");
    auto expected = rankingsOfAsc(small.bulletin(".ASC"));
    EXPECT_EQ(tableRows(page, "callers"),
              (std::vector<std::vector<std::string>>{{"1", "ANN", "40"}, {"2", "BOB", "30"}, {"3", "CY", "20"}}));
    EXPECT_EQ(tableRows(page, "downloaders"), (std::vector<std::vector<std::string>>{{"1", "ANN", "300K"}}));
    EXPECT_EQ(tableRows(page, "downloaders"), expected[1]);
    EXPECT_EQ(page.find("<table aria-labelledby=\"uploaders\">"), std::string::npos);
    EXPECT_NE(page.find("<h2 id=\"uploaders\" class=\"f15\">Uploaders</h2>\n<p>None yet.</p>"), std::string::npos);
    EXPECT_EQ(page.find("<th scope=\"row\" class=\"n\">4</th>"), std::string::npos);
}

// Equal counts share a rank, as in the run's JSON file: the ranks come from
// the counts the cells show. A count a hand-made bulletin shows as no number
// shares no rank.
TEST(HtmlPage, OfABulletinRanksEqualCountsAlike) {
    BoardBulletins ties({{"THE SYSOP", 500, 0xD0},
                         {"ANN", 40, 0x50, 0, 0, 7, 300},
                         {"BOB", 40, 0x50, 0, 0, 7, 300},
                         {"CY", 20, 0x50, 0, 0, 0, 300},
                         {"DI", 10}});
    std::string page = ties.page(".ANS");
    EXPECT_EQ(tableRows(page, "callers"), (std::vector<std::vector<std::string>>{
                                              {"1", "ANN", "40"}, {"1", "BOB", "40"}, {"3", "CY", "20"}, {"4", "DI", "10"}}));
    EXPECT_EQ(tableRows(page, "downloaders"),
              (std::vector<std::vector<std::string>>{{"1", "ANN", "300K"}, {"1", "BOB", "300K"}, {"1", "CY", "300K"}}));
    EXPECT_EQ(tableRows(page, "uploaders"), (std::vector<std::vector<std::string>>{{"1", "ANN", "7K"}, {"1", "BOB", "7K"}}));

    std::string asc = ties.bulletin(".ASC");
    for (std::size_t row : {5u, 6u}) asc.replace(row * 81 + 1, 4, "  ab");
    std::string handmade = renderHtmlPage(bytesOf(asc), Format::Plain, "TOP.ASC");
    EXPECT_EQ(tableRows(handmade, "callers"), (std::vector<std::vector<std::string>>{
                                                  {"1", "ANN", "ab"}, {"2", "BOB", "ab"}, {"3", "CY", "20"}, {"4", "DI", "10"}}));
}

// Names are the callers' own: markup, quotes, ampersands and the upper half
// of code page 437 from the real brennik, and control bytes in a bulletin
// written by hand; each is the text it stands for in its cell, never markup.
// The lines of a plain bulletin without their line ends, and back.
std::vector<std::string> linesOf(const std::string& asc) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < asc.size();) {
        std::size_t end = asc.find("\r\n", at);
        lines.push_back(asc.substr(at, end - at));
        at = end == std::string::npos ? asc.size() : end + 2;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The callers' cell of a body row (0 the first) written by hand, filled
// with blanks to the cell's width.
void writeCallersCell(std::vector<std::string>& lines, std::size_t row, std::string text) {
    text.resize(23, ' ');
    lines[5 + row].replace(1, text.size(), text);
}

struct HandmadeCountCase : test::NamedCase {
    std::string first, second;  // the first two callers' cells
    std::vector<std::vector<std::string>> ranked;  // the first two rows of the table
};

class HandmadeCounts : public testing::TestWithParam<HandmadeCountCase> {};

// A count is a number of up to 19 digits, with or without its "K": equal
// ones share a rank; anything else shares none.
TEST_P(HandmadeCounts, ShareARankOnlyWhenTheyAreEqualNumbers) {
    BoardBulletins board({{"THE SYSOP", 500, 0xD0}, {"ANN", 40}, {"BOB", 30}, {"CY", 20}});
    std::vector<std::string> lines = linesOf(board.bulletin(".ASC"));
    writeCallersCell(lines, 0, GetParam().first);
    writeCallersCell(lines, 1, GetParam().second);
    std::string asc = joined(lines);
    auto rows = tableRows(renderHtmlPage(bytesOf(asc), Format::Plain, "TOP.ASC"), "callers");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::vector(rows.begin(), rows.begin() + 2), GetParam().ranked);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "CY", "20"}));
}

const std::string kNineteenDigits(19, '9');
const std::string kTwentyDigits(20, '9');

INSTANTIATE_TEST_SUITE_P(
    Cells, HandmadeCounts,
    testing::Values(
        HandmadeCountCase{"EqualNumbers", "  40 ANN", "  40 BOB", {{"1", "ANN", "40"}, {"1", "BOB", "40"}}},
        HandmadeCountCase{"EqualKilobytes", " 40K ANN", " 40K BOB", {{"1", "ANN", "40K"}, {"1", "BOB", "40K"}}},
        HandmadeCountCase{"AKAlone", "   K ANN", "   K BOB", {{"1", "ANN", "K"}, {"2", "BOB", "K"}}},
        HandmadeCountCase{"NineteenDigits", kNineteenDigits + " A", kNineteenDigits + " B",
                          {{"1", "A", kNineteenDigits}, {"1", "B", kNineteenDigits}}},
        HandmadeCountCase{"TwentyDigits", kTwentyDigits + " A", kTwentyDigits + " B",
                          {{"1", "A", kTwentyDigits}, {"2", "B", kTwentyDigits}}},
        HandmadeCountCase{"ACountWithoutAName", "  40", "  40 BOB", {{"1", "", "40"}, {"1", "BOB", "40"}}}),
    test::caseName);

struct BrokenGridCase : test::NamedCase {
    std::function<void(std::vector<std::string>&)> change;  // to the lines of a plain bulletin
    bool stillABulletin = false;
};

class BrokenGrids : public testing::TestWithParam<BrokenGridCase> {};

// Any file may be handed to the viewer: one whose grid is not a bulletin's
// everywhere is only art, titled by its name, with no tables.
TEST_P(BrokenGrids, AreNoBulletin) {
    BoardBulletins board({{"THE SYSOP", 500, 0xD0}, {"ANN", 40}, {"BOB", 30}});
    std::vector<std::string> lines = linesOf(board.bulletin(".ASC"));
    GetParam().change(lines);
    std::string asc = joined(lines);
    std::string page = renderHtmlPage(bytesOf(asc), Format::Plain, "TOP.ASC");
    if (GetParam().stillABulletin) {
        EXPECT_NE(page.find("<title>The Lighthouse BBS  -  Top Users of All Time</title>"), std::string::npos);
        EXPECT_EQ(tableRows(page, "callers").size(), 2u);
        return;
    }
    EXPECT_NE(page.find("<title>TOP.ASC</title>"), std::string::npos);
    EXPECT_EQ(page.find("<div class=\"rankings"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"art\"><pre"), std::string::npos);
}

// A change of the character at that line and column.
std::function<void(std::vector<std::string>&)> changed(std::size_t line, std::size_t column) {
    return [=](std::vector<std::string>& lines) { lines[line][column] = 'x'; };
}

// The bottom rule and all after it left out.
void withoutTheBottomRule(std::vector<std::string>& lines) {
    auto bottom = std::find_if(lines.begin() + 5, lines.end(), [](const std::string& l) { return l[0] == '\xD4'; });
    lines.erase(bottom, lines.end());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BrokenGrids,
    testing::Values(
        BrokenGridCase{"Unchanged", [](std::vector<std::string>&) {}, true},
        BrokenGridCase{"FewerLinesThanAnyBulletin", [](std::vector<std::string>& lines) { lines.resize(7); }},
        BrokenGridCase{"AnotherLabel", changed(0, 2)},
        BrokenGridCase{"TheTitlesLeftBar", changed(1, 0)},
        BrokenGridCase{"TheTitlesRightBar", changed(1, 78)},
        BrokenGridCase{"ATitleLineShorter", [](std::vector<std::string>& lines) { lines[1].erase(40, 1); }},
        BrokenGridCase{"TheTopRulesLeftEnd", changed(2, 0)},
        BrokenGridCase{"TheTopRulesRightEnd", changed(2, 78)},
        BrokenGridCase{"TheHeadingsLeftBar", changed(3, 0)},
        BrokenGridCase{"TheHeadingsRightBar", changed(3, 78)},
        BrokenGridCase{"TheSeparatorsLeftEnd", changed(4, 0)},
        BrokenGridCase{"TheSeparatorsRightEnd", changed(4, 78)},
        BrokenGridCase{"ARowsLeftBar", changed(6, 0)},
        BrokenGridCase{"ARowsRightBar", changed(6, 78)},
        BrokenGridCase{"ARowsSecondBar", changed(6, 24)},
        BrokenGridCase{"ARowsThirdBar", changed(6, 51)},
        BrokenGridCase{"TheBottomRulesRightEnd",
                       [](std::vector<std::string>& lines) {
                           withoutTheBottomRule(lines);
                           lines.push_back(std::string("\xD4") + std::string(77, '\xCD') + "x");
                       }},
        BrokenGridCase{"NoBottomRule", withoutTheBottomRule}),
    test::caseName);

TEST(HtmlPage, ShowsHostileNamesInTheTablesAsText) {
    BoardBulletins hostile({{"THE SYSOP", 500, 0xD0},
                            {"<script>alert(1)", 40},
                            {"Tom & \"Jerry\" <b>", 30},
                            {"J\x81rgen \x99hler Gro\xE1", 20},
                            {"</td></tr><tr>", 10}});
    std::string page = hostile.page(".BBS");
    EXPECT_EQ(tableRows(page, "callers"),
              (std::vector<std::vector<std::string>>{{"1", "&lt;script&gt;alert(1)", "40"},
                                                     {"2", "Tom &amp; &quot;Jerry&quot; &lt;b&gt;", "30"},
                                                     {"3", "Jürgen Öhler Groß", "20"},
                                                     {"4", "&lt;/td&gt;&lt;/tr&gt;&lt;tr&gt;", "10"}}));
    EXPECT_EQ(page.find("<script"), std::string::npos);

    // Control bytes in a cell of a bulletin no brennik wrote: shown as their glyphs.
    std::string asc = hostile.bulletin(".ASC");
    std::string cell = "  40 \x01\x1B[2J\x07\x7F\xB0";
    cell.resize(23, ' ');
    asc.replace(5 * 81 + 1, cell.size(), cell);
    std::string handmade = renderHtmlPage(bytesOf(asc), Format::Plain, "TOP.ASC");
    ASSERT_EQ(tableRows(handmade, "callers").size(), 4u);
    EXPECT_EQ(tableRows(handmade, "callers")[0][1], "☺←[2J•⌂░");
    for (char c = 1; c < 0x20; ++c) {
        if (c == '\n') continue;
        EXPECT_EQ(handmade.find(c), std::string::npos) << static_cast<int>(c);
    }
}

TEST(HtmlPage, ShowsTheTablesInTheBoardsColours) {
    DemoBulletins demo;
    // The demo's colours: frame 9, headings 15, entries 11, on 1.
    for (const char* extension : {".ANS", ".BBS"}) {
        std::string page = demo.page(extension);
        EXPECT_NE(page.find("<div class=\"rankings f11 b1\">"), std::string::npos) << extension;
        EXPECT_NE(page.find("<h2 id=\"callers\" class=\"f15\">"), std::string::npos) << extension;
        EXPECT_NE(page.find("<thead class=\"f15\">"), std::string::npos) << extension;
        EXPECT_NE(page.find("border-bottom: 1px solid #5555ff;"), std::string::npos) << extension;
    }
    std::string plain = demo.page(".ASC");
    EXPECT_NE(plain.find("<div class=\"rankings f7 b0\">"), std::string::npos);
    EXPECT_NE(plain.find("<h2 id=\"callers\" class=\"f7\">"), std::string::npos);
    EXPECT_NE(plain.find("border-bottom: 1px solid #aaaaaa;"), std::string::npos);
}

TEST(HtmlPage, OfAnotherFileIsDrawnWithoutATable) {
    std::string bytes = "Welcome to the board\r\n";
    std::string page = renderHtmlPage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                      Format::Plain, "WELCOME.ASC");
    EXPECT_NE(page.find("<title>WELCOME.ASC</title>"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"art\"><pre class=\"b0\">"), std::string::npos);
    EXPECT_EQ(page.find("<table"), std::string::npos);
}

TEST(HtmlPage, GivesEachPartTheColoursOfItsRole) {
    DemoBulletins demo;
    // The demo's colours: frame 9, title 14, headings 15, entries 11, on 1.
    for (const char* extension : {".ANS", ".BBS"}) {
        std::string page = demo.page(extension);
        EXPECT_EQ(classesAround(page, "Brennik v3.0"), "f9 b1") << extension;
        EXPECT_EQ(classesAround(page, "The Lighthouse BBS"), "f14 b1") << extension;
        EXPECT_EQ(classesAround(page, "C A L L E R S"), "f15 b1") << extension;
        EXPECT_EQ(classesAround(page, "Hannah Lindqvist"), "f11 b1") << extension;
        EXPECT_EQ(classesAround(page, "Created by Brennik"), "f9 b1") << extension;
    }
    EXPECT_EQ(classesAround(demo.page(".ASC"), "The Lighthouse BBS"), "f7 b0");
}

TEST(HtmlPage, IsSelfContainedAndEscapesMarkup) {
    std::string bytes = "<script src=\"http://x\">&</script>";
    std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::string page = renderHtmlPage(content, Format::Plain, "A&B");
    EXPECT_NE(page.find("<title>A&amp;B</title>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script src=&quot;http://x&quot;&gt;&amp;&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    std::string head = page.substr(0, page.find("<pre"));
    for (const char* outside : {"http", "src=", "<link", "@import", "url("})
        EXPECT_EQ(head.find(outside), std::string::npos) << outside;
    EXPECT_NE(head.find(".f14 { color: #ffff55; }"), std::string::npos);
    EXPECT_NE(head.find(".b1 { background: #0000aa; }"), std::string::npos);
}

TEST(HtmlPage, FollowsTheAttributesOfAnsi) {
    auto pageOf = [](const std::string& bytes) {
        return renderHtmlPage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                              Format::Ansi, "t");
    };
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44mA"), "A"), "f14 b1");
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44m\x1B[22mA"), "A"), "f6 b1");
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44m\x1B[0mA"), "A"), "f7 b0");
    // A background of 8 or 9, as BACKGROUND above 7 makes: hidden, struck.
    EXPECT_EQ(classesAround(pageOf("\x1B[0;36;8mA"), "A"), "f3 b0 h");
    EXPECT_EQ(classesAround(pageOf("\x1B[0;36;9mA"), "A"), "f3 b0 s");
}

}  // namespace
}  // namespace brennik::view
