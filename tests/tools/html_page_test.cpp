// SPDX-License-Identifier: MIT
// The web page: the art in the bulletin's colours, every line as wide as the
// frame, a Brennik bulletin's rankings also as a table, nothing fetched from
// elsewhere and nothing of a file taken as markup.

#include "view/html_page.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/cp437.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik::view {
namespace {

// The demo board's three bulletins, made by the real brennik.
struct DemoBulletins {
    // The constructor fills this directory and page() reads from it later, so it has to live as
    // long as the fixture does.
    test::TempDir dir;
    // The order matters: the user file, the control file and the bullets directory are all in
    // place before brennik runs, because the run's results are read back from bullets.
    DemoBulletins() {
        auto users = tools::parseUserDescription(test::readFile(BRENNIK_DEMO_DIR "/users.txt"));
        test::writeFile(dir.file("USER.DAT"), tools::buildUserFile(users));
        test::writeFile(dir.file("BRENNIK.CTL"), test::readFile(BRENNIK_DEMO_DIR "/BRENNIK.CTL"));
        ::mkdir(dir.file("bullets").c_str(), 0777);
        test::ProgramResult run = test::runBrennik({}, dir.path);
        // An EXPECT, since googletest's ASSERT macros return from the function and cannot be used
        // in a constructor. A failed run is recorded and the test still goes on.
        EXPECT_EQ(run.status, 0) << run.standardOutput;
    }
    std::string page(const std::string& extension) const {
        std::string bytes = test::readFile(dir.file("bullets/topusers" + extension));
        // The span only views bytes, so the string must stay alive until the rendering has
        // returned its own page string.
        std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        // The extension picks the bulletin and, together with the contents, its format. The last
        // argument is a file name such as "topusers.ANS".
        return renderHtmlPage(content, formatFor(extension, content), "topusers" + extension);
    }
};

// The text a page shows: its <pre> without the tags, the entities undone.
std::string shownText(const std::string& page) {
    // The "<pre" tag carries attributes, so the text starts after the first ">" that follows it.
    // The page must hold a <pre> block; this is not checked here.
    std::size_t start = page.find(">", page.find("<pre")) + 1, end = page.find("</pre>");
    std::string text;
    for (std::size_t i = start; i < end; ++i) {
        if (page[i] == '<') {
            // Leaves i on the tag's ">", and the loop's ++i then steps past it. This relies on a
            // ">" of the text itself being written as an entity.
            i = page.find('>', i);
            continue;
        }
        if (page[i] == '&') {
            std::size_t semicolon = page.find(';', i);
            std::string entity = page.substr(i, semicolon - i + 1);
            // An entity other than these four becomes "?", so an unexpected one shows up as a
            // difference in the comparison.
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
    // The search begins at the <pre> because the same words can stand earlier, as the board's name
    // does in the title and the h1.
    std::size_t at = page.find(text, page.find("<pre"));
    if (at == std::string::npos) return "(not found)";
    std::size_t span = page.rfind("<span class=\"", at);
    std::size_t closed = page.rfind("</span>", at);
    // A closing tag nearer to the text than the last opening one means the text lies outside a
    // span. This holds as long as spans are not nested.
    if (span == std::string::npos || (closed != std::string::npos && closed > span)) return "(no span)";
    // 13 is the length of <span class=" with its opening quote, so from is the first character of
    // the class list.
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
        // For a line of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        // A newline is put back only where there was one, so an unterminated last line stays
        // unterminated.
        out += line + (end < text.size() ? "\n" : "");
        start = end + 1;
    }
    return out;
}

// The plain bulletin is the reference for all three renderings. Only the page's text is trimmed,
// as the page pads its lines to the frame's width; the reference must therefore have no trailing
// blanks of its own.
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
            // Counts characters, not bytes, by skipping UTF-8 continuation bytes (binary
            // 10xxxxxx). "╒" is E2 95 92 and counts once, since 95 and 92 masked with C0 both give
            // 80.
            auto characters = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
            EXPECT_EQ(characters, 79) << extension << ": " << line;
        }
    }
}

TEST(HtmlPage, OfABulletinIsTitledByItAndHoldsTheRankingsAsATable) {
    DemoBulletins demo;
    std::string asc = test::readFile(demo.dir.file("bullets/topusers.ASC"));
    for (const char* extension : {".ASC", ".ANS", ".BBS"}) {
        std::string page = demo.page(extension);
        EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
                  std::string::npos);
        EXPECT_NE(page.find("<title>The Lighthouse BBS  -  Top Users of the Month</title>"), std::string::npos);
        EXPECT_NE(page.find("<h1>The Lighthouse BBS  -  Top Users of the Month</h1>"), std::string::npos);
        // The art on the background most of it has: the board's blue, or the plain black.
        std::string background = std::string(extension) == ".ASC" ? "b0" : "b1";
        EXPECT_NE(page.find("<div class=\"art\" aria-hidden=\"true\"><pre class=\"" + background + "\">"),
                  std::string::npos)
            << extension;
        EXPECT_NE(page.find("<th scope=\"col\">Callers</th><th scope=\"col\">Downloaders</th>"
                            "<th scope=\"col\">Uploaders</th>"),
                  std::string::npos);
        // The first row: the top of each column as the plain bulletin has it.
        std::string firstRow = asc.substr(5 * 81, 79);
        // Builds the cell as the page should have it, trimmed and turned from code page 437 into
        // UTF-8. It does not escape markup, so the row used must hold no "&", "<", ">" or quotes.
        auto cell = [&](std::size_t from, std::size_t width) {
            std::string text = firstRow.substr(from, width);
            text.erase(text.find_last_not_of(' ') + 1);
            text.erase(0, text.find_first_not_of(' '));
            std::string shown;
            for (char c : text) shown += cp437::glyph(static_cast<std::uint8_t>(c));
            return "<td>" + shown + "</td>";
        };
        // The bars stand at columns 0, 24, 51 and 78, so the cells between them are 1 to 23, 25 to
        // 50 and 52 to 77.
        EXPECT_NE(page.find("<tr><th scope=\"row\">1</th>" + cell(1, 23) + cell(25, 26) + cell(52, 26) + "</tr>"),
                  std::string::npos)
            << extension;
        EXPECT_NE(page.find("<tr><th scope=\"row\">20</th>"), std::string::npos);
        EXPECT_EQ(page.find("<tr><th scope=\"row\">21</th>"), std::string::npos);
    }
}

// Without a bulletin's frame the title falls back to the given name. The art is not marked
// aria-hidden here, as no table repeats its content.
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
        // The corner, the rule and the label are sought as one string, so they must share one span
        // with no tag between them.
        EXPECT_EQ(classesAround(page, "╒═Brennik v3.0"), "f9 b1") << extension;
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
    // Only the part before the art is searched, because the art rightly shows "http" and "src=" as
    // text.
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
    // ANSI and the page's palette order colours differently: 33 is ANSI colour 3, palette 6, and
    // bold adds 8 to make 14. 44 is ANSI 4, palette 1.
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44mA"), "A"), "f14 b1");
    // 22 takes away bold alone: 14 falls back to 6 and the background stays.
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44m\x1B[22mA"), "A"), "f6 b1");
    // 0 resets everything to the default, 7 on 0.
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44m\x1B[0mA"), "A"), "f7 b0");
    // A background of 8 or 9, as BACKGROUND above 7 makes: hidden, struck.
    EXPECT_EQ(classesAround(pageOf("\x1B[0;36;8mA"), "A"), "f3 b0 h");
    // Parameters apply from left to right: 0 clears, 36 (ANSI 6) gives palette 3, and 9 adds the
    // class s without touching either colour.
    EXPECT_EQ(classesAround(pageOf("\x1B[0;36;9mA"), "A"), "f3 b0 s");
}

}  // namespace
}  // namespace brennik::view
