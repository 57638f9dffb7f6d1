// SPDX-License-Identifier: MIT
// The page's art: the characters the page draws itself, each in a cell of
// its own with the lines of its arms where fonts of the PC have them; the
// runs of a look, one box per line; and the art's size from its widest line.

#include "bulletin/page/html_art.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/cp437.hpp"
#include "support/test_support.hpp"

namespace brennik::page {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string artOf(const std::string& bytes, Format format, std::size_t width) {
    RenderingOutput out;
    ArtDrawing drawing = startArt(out, width);
    EXPECT_TRUE(drawTokens(drawing, bytesOf(bytes), format) && endArt(drawing));
    return out.text;
}

// The summary of an art as wide as the grid.
ArtSummary summaryOf(const std::string& bytes) {
    ArtSummary summary = summarizeArt(bytesOf(bytes), Format::Plain);
    summary.width = 79;
    return summary;
}

// The layers of a drawn character's rule, each as "x y / width height".
std::vector<std::string> layersOf(const std::string& style, std::uint8_t byte) {
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string start = std::string(".art .x") + kHex[byte >> 4] + kHex[byte & 15] + " { background:";
    std::size_t at = style.find(start);
    if (at == std::string::npos) return {"(no rule)"};
    std::string rule = style.substr(at + start.size(), style.find("; }", at) - at - start.size());
    std::vector<std::string> layers;
    const std::string lead = "linear-gradient(currentColor, currentColor) ", tail = " no-repeat";
    for (std::size_t from = rule.find(lead); from != std::string::npos; from = rule.find(lead, from + 1)) {
        std::size_t end = rule.find(tail, from);
        layers.push_back(rule.substr(from + lead.size(), end - from - lead.size()));
    }
    return layers;
}

std::string everyDrawnCharacter() {
    std::string all;
    for (unsigned byte = 0xB3; byte <= 0xDF; ++byte) all += static_cast<char>(byte);
    return all;
}

struct GeometryCase : test::NamedCase {
    std::uint8_t byte;
    std::vector<std::string> layers;
};

class BoxDrawing : public testing::TestWithParam<GeometryCase> {};

// Worked out by hand from the character's shape: a line of thickness --t,
// double lines --d either side of the centre, every place a share of the
// cell (a position's share is of the room the layer leaves: 50% centres it,
// 100% puts it at the end).
TEST_P(BoxDrawing, DrawsTheLinesOfEachArmAsFontsOfThePcDo) {
    EXPECT_EQ(layersOf(artStyle(summaryOf(everyDrawnCharacter())), GetParam().byte), GetParam().layers);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, BoxDrawing,
    testing::Values(
        GeometryCase{"Vertical", 0xB3, {"50% 0 / var(--t) 100%"}},
        GeometryCase{"Horizontal", 0xC4, {"0 50% / 100% var(--t)"}},
        // Each arm reaches half a thickness past the centre, so the corner is whole.
        GeometryCase{"DownAndRight", 0xDA,
                     {"100% 50% / calc(50% + var(--t) / 2) var(--t)", "50% 100% / var(--t) calc(50% + var(--t) / 2)"}},
        // The single line down starts at the upper of the two lines across.
        GeometryCase{"DownSingleAndRightDouble", 0xD5,
                     {"100% calc(50% - var(--d)) / calc(50% + var(--t) / 2) var(--t)",
                      "100% calc(50% + var(--d)) / calc(50% + var(--t) / 2) var(--t)",
                      "50% 100% / var(--t) calc(50% + var(--d) + var(--t) / 2)"}},
        // The single line down starts at the lower of the two lines it leaves,
        // which is cut where the line down meets it.
        GeometryCase{"DownSingleAndHorizontalDouble", 0xD1,
                     {"0 calc(50% - var(--d)) / 100% var(--t)",
                      "0 calc(50% + var(--d)) / calc(50% + var(--t) / 2) var(--t)",
                      "100% calc(50% + var(--d)) / calc(50% + var(--t) / 2) var(--t)",
                      "50% 100% / var(--t) calc(50% - var(--d) + var(--t) / 2)"}},
        // The outer lines meet at the outer corner, the inner at the inner one.
        GeometryCase{"DoubleDownAndRight", 0xC9,
                     {"100% calc(50% - var(--d)) / calc(50% + var(--d) + var(--t) / 2) var(--t)",
                      "100% calc(50% + var(--d)) / calc(50% - var(--d) + var(--t) / 2) var(--t)",
                      "calc(50% - var(--d)) 100% / var(--t) calc(50% + var(--d) + var(--t) / 2)",
                      "calc(50% + var(--d)) 100% / var(--t) calc(50% - var(--d) + var(--t) / 2)"}},
        // Both lines down start at the single line across, which runs through.
        GeometryCase{"DownDoubleAndHorizontalSingle", 0xD2,
                     {"0 50% / 100% var(--t)", "calc(50% - var(--d)) 100% / var(--t) calc(50% + var(--t) / 2)",
                      "calc(50% + var(--d)) 100% / var(--t) calc(50% + var(--t) / 2)"}},
        GeometryCase{"LowerHalfBlock", 0xDC, {"0 100% / 100% 50%"}},
        GeometryCase{"RightHalfBlock", 0xDE, {"100% 0 / 50% 100%"}},
        GeometryCase{"FullBlock", 0xDB, {"0 0 / 100% 100%"}}),
    test::caseName);

// Every character from 0xB3 to 0xDF is a cell of its own with its glyph in
// it (the text is still there to copy); the rest of the page is text, the
// shades included. Only the characters an art has get a rule.
TEST(DrawnCharacters, AreCellsOfTheirOwnAndOnlyThoseOfTheArtGetARule) {
    std::string all = everyDrawnCharacter();
    std::string art = artOf(all, Format::Plain, all.size());
    std::string cells;
    constexpr std::string_view kHex = "0123456789abcdef";
    for (char c : all) {
        auto byte = static_cast<std::uint8_t>(c);
        cells += std::string("<i class=\"x") + kHex[byte >> 4] + kHex[byte & 15] + "\">" +
                 std::string(cp437::glyph(byte)) + "</i>";
    }
    EXPECT_EQ(art, "<span class=\"f7 b0\">" + cells + "</span>\n");
    EXPECT_EQ(artOf("A\xB0\xB1\xB2", Format::Plain, 4), "<span class=\"f7 b0\">A░▒▓</span>\n");

    std::string style = artStyle(summaryOf("\xC9\xCD\xBB x"));
    for (unsigned byte : {0xC9u, 0xCDu, 0xBBu})
        EXPECT_NE(layersOf(style, static_cast<std::uint8_t>(byte))[0], "(no rule)") << byte;
    EXPECT_EQ(layersOf(style, 0xB3)[0], "(no rule)");
    EXPECT_EQ(summarizeArt(bytesOf("plain text"), Format::Plain).drawn.count(), 0u);
}

// A run is one box of its line's height: it ends with its line, and the
// next line opens it again, the padding to the art's width in its look.
TEST(Art, EndsEveryRunWithItsLine) {
    EXPECT_EQ(artOf("\x1B[1;33;44mAB\r\nC", Format::Ansi, 3),
              "<span class=\"f14 b1\">AB </span>\n<span class=\"f14 b1\">C  </span>\n");
    EXPECT_EQ(artOf("A\x16\x01\x1F" "B\r\n", Format::Avatar, 2),
              "<span class=\"f7 b0\">A</span><span class=\"f15 b1\">B</span>\n");
}

// The art is as large as its widest line lets it in the width it is given
// (61 hundredths of an em a column at the most), up to 20 px characters.
TEST(Art, IsSizedByItsWidestLine) {
    ArtSummary none;
    for (auto [width, ems] : {std::pair<std::size_t, std::string>{79, "48.19"}, {132, "80.52"}, {1, "0.61"}, {0, "0.61"}}) {
        none.width = width;
        std::string style = artStyle(none);
        EXPECT_NE(style.find("font-size: min(20px, calc(100cqw / " + ems + "))"), std::string::npos) << width;
        EXPECT_NE(style.find("font-size: min(16px, calc((100vw - 16px) / " + ems + "))"), std::string::npos) << width;
    }
}

// The widest line counts the characters a line draws, not its codes, its
// line end or a repeat code's bytes; the background is the one most of the
// characters are drawn on.
TEST(Art, IsSummarizedByTheCharactersItDraws) {
    ArtSummary ansi = summarizeArt(bytesOf("\x1B[2J\x1B[0;33;44mABCD\x1B[0;40mE\r\nFG\x1B[1m\r\n\x1B[0m"), Format::Ansi);
    EXPECT_EQ(ansi.width, 5u);
    EXPECT_EQ(artBackground(ansi), 1u);
    ArtSummary avatar = summarizeArt(bytesOf("\x0C\x16\x01\x12" "A\x19-\x07\r\n\x16\x01\x30" "BC"), Format::Avatar);
    EXPECT_EQ(avatar.width, 8u);
    EXPECT_EQ(artBackground(avatar), 1u);
    EXPECT_EQ(summarizeArt(bytesOf("no colours"), Format::Plain).width, 10u);
    EXPECT_EQ(artBackground(summarizeArt(bytesOf(""), Format::Plain)), 0u);
}

}  // namespace
}  // namespace brennik::page
