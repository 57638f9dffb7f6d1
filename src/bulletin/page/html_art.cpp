// SPDX-License-Identifier: MIT
// The art of the web page: the tokens followed as a PC terminal follows them,
// each character its glyph, one span per run of a look within a line. A font
// draws box-drawing characters only as tall as its own lines, so a page's
// line height leaves gaps between the rows of a frame, and no font is sure to
// be there: the page draws each of them itself instead, as the lines of its
// arms (single or double, toward each side) in the text's colour, filling its
// cell to the edges, and keeps the character, unseen, as the cell's text.

#include "bulletin/page/html_art.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "core/cp437.hpp"
#include "bulletin/page/html_text.hpp"

namespace brennik::page {

namespace {

constexpr std::array<std::string_view, 16> kPcColours = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The arms of a box-drawing character: the weight of its line toward the
// left, the right, up and down (0 none, 1 single, 2 double).
struct Arms {
    int left, right, up, down;
};

constexpr std::uint8_t kFirstBox = 0xB3, kLastBox = 0xDA;
constexpr std::array<Arms, kLastBox - kFirstBox + 1> kBoxArms = {{
    {0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {1, 0, 2, 2},  // │ ┤ ╡ ╢
    {1, 0, 0, 2}, {2, 0, 0, 1}, {2, 0, 2, 2}, {0, 0, 2, 2},  // ╖ ╕ ╣ ║
    {2, 0, 0, 2}, {2, 0, 2, 0}, {1, 0, 2, 0}, {2, 0, 1, 0},  // ╗ ╝ ╜ ╛
    {1, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 0, 1},  // ┐ └ ┴ ┬
    {0, 1, 1, 1}, {1, 1, 0, 0}, {1, 1, 1, 1}, {0, 2, 1, 1},  // ├ ─ ┼ ╞
    {0, 1, 2, 2}, {0, 2, 2, 0}, {0, 2, 0, 2}, {2, 2, 2, 0},  // ╟ ╚ ╔ ╩
    {2, 2, 0, 2}, {0, 2, 2, 2}, {2, 2, 0, 0}, {2, 2, 2, 2},  // ╦ ╠ ═ ╬
    {2, 2, 1, 0}, {1, 1, 2, 0}, {2, 2, 0, 1}, {1, 1, 0, 2},  // ╧ ╨ ╤ ╥
    {0, 1, 2, 0}, {0, 2, 1, 0}, {0, 2, 0, 1}, {0, 1, 0, 2},  // ╙ ╘ ╒ ╓
    {1, 1, 2, 2}, {2, 2, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 1},  // ╫ ╪ ┘ ┌
}};

// The block characters that follow them, as the part of the cell they fill,
// in half cells: left, top, right, bottom.
struct Block {
    int left, top, right, bottom;
};
constexpr std::uint8_t kFirstBlock = 0xDB, kLastBlock = 0xDF;
constexpr std::array<Block, kLastBlock - kFirstBlock + 1> kBlocks = {{
    {0, 0, 2, 2}, {0, 1, 2, 2}, {0, 0, 1, 2}, {1, 0, 2, 2}, {0, 0, 2, 1},  // █ ▄ ▌ ▐ ▀
}};

bool drawnByThePage(std::uint8_t byte) { return byte >= kFirstBox && byte <= kLastBlock; }

// Where an arm's line stops inside the cell, along its side: the centre,
// moved by a number of double-line offsets (--d) and of half line
// thicknesses (--t).
struct Junction {
    int offsets = 0, halfThicknesses = 0;
};

// A line of a box-drawing character: along the width (horizontal) or the
// height, at the centre moved across by offset double-line offsets, from
// the start edge to a junction, from a junction to the end edge, or through.
enum class Reach { FromStart, ToEnd, Through };
struct Segment {
    bool horizontal;
    int offset;
    Reach reach;
    Junction junction;
};

// Where the lines of each arm end inside the cell, as fonts of the PC draw
// them: a line with arms on both sides runs through unless a double line is
// met on its side; an arm ends at the nearer line it meets at a crossing or
// where it is cut, and reaches the farther one at a corner.
std::vector<Segment> segmentsOf(const Arms& arms) {
    std::vector<Segment> segments;
    for (bool horizontal : {true, false}) {
        int before = horizontal ? arms.left : arms.up, after = horizontal ? arms.right : arms.down;
        int acrossBefore = horizontal ? arms.up : arms.left, acrossAfter = horizontal ? arms.down : arms.right;
        if (before == 0 && after == 0) continue;
        int acrossOffset = std::max(acrossBefore, acrossAfter) == 2 ? 1 : 0;
        bool acrossBothSides = acrossBefore > 0 && acrossAfter > 0;
        std::vector<int> offsets = std::max(before, after) == 2 ? std::vector<int>{-1, 1} : std::vector<int>{0};
        for (int offset : offsets) {
            bool facesAnArm = (offset < 0 && acrossBefore > 0) || (offset > 0 && acrossAfter > 0);
            if (before > 0 && after > 0 && !facesAnArm) {
                segments.push_back({horizontal, offset, Reach::Through, {}});
                continue;
            }
            for (int side : {-1, 1}) {
                if ((side < 0 ? before : after) == 0) continue;
                bool nearer = offset != 0 ? facesAnArm : acrossBothSides;
                // Half a thickness past the line it meets, so that the two overlap.
                Junction junction{(nearer ? side : -side) * acrossOffset, -side};
                segments.push_back({horizontal, offset, side < 0 ? Reach::FromStart : Reach::ToEnd, junction});
            }
        }
    }
    return segments;
}

// A length as CSS: a share of the cell and a number of double-line offsets
// and of half thicknesses.
std::string lengthOf(int percent, int offsets, int halfThicknesses) {
    std::string terms = std::to_string(percent) + "%";
    auto add = [&](int count, const std::string& unit) {
        if (count == 0) return;
        terms += (count < 0 ? " - " : " + ") + (std::abs(count) == 1 ? "" : std::to_string(std::abs(count)) + " * ") + unit;
    };
    add(offsets, "var(--d)");
    if (halfThicknesses % 2 == 0) add(halfThicknesses / 2, "var(--t)");
    else add(halfThicknesses, "var(--t) / 2");
    return offsets == 0 && halfThicknesses == 0 ? terms : "calc(" + terms + ")";
}

// One layer of a cell's background: a rectangle of the text's colour. Every
// place and size is a share of the cell, whatever its width is once it is
// drawn on the screen's pixels: neighbouring cells meet without a seam. A
// position's share is of the room the layer leaves, so 50% centres it.
std::string layer(const std::string& x, const std::string& y, const std::string& width, const std::string& height) {
    return "linear-gradient(currentColor, currentColor) " + x + " " + y + " / " + width + " " + height + " no-repeat";
}

std::string layerOf(const Segment& s) {
    std::string along = s.reach == Reach::ToEnd ? "100%" : "0";
    std::string length = s.reach == Reach::Through ? "100%"
                         : s.reach == Reach::FromStart
                             ? lengthOf(50, s.junction.offsets, s.junction.halfThicknesses)
                             : lengthOf(50, -s.junction.offsets, -s.junction.halfThicknesses);
    std::string across = lengthOf(50, s.offset, 0);
    return s.horizontal ? layer(along, across, length, "var(--t)") : layer(across, along, "var(--t)", length);
}

std::string layers(const std::vector<Segment>& segments) {
    std::string css;
    for (const Segment& s : segments) css += (css.empty() ? "" : ",\n    ") + layerOf(s);
    return css;
}

std::string blockLayer(const Block& b) {
    auto share = [](int halves) { return std::to_string(halves * 50) + "%"; };
    // A half at the end is placed by its end edge.
    return layer(b.left > 0 ? "100%" : "0", b.top > 0 ? "100%" : "0", share(b.right - b.left), share(b.bottom - b.top));
}

std::string drawnClass(std::uint8_t byte) {
    constexpr std::string_view kHex = "0123456789abcdef";
    return std::string("x") + kHex[byte >> 4] + kHex[byte & 15];
}

std::string classesOf(const Look& look) {
    std::string classes = foregroundClass(look.foreground) + " " + backgroundClass(look.background);
    if (look.hidden) classes += " h";
    if (look.struck) classes += " s";
    return classes;
}

std::string characterHtml(std::uint8_t byte) {
    std::string glyph = escapedHtml(cp437::glyph(byte));
    if (!drawnByThePage(byte)) return glyph;
    return "<i class=\"" + drawnClass(byte) + "\">" + glyph + "</i>";
}

// What one character of the monospace fonts named takes at most, in em: the
// art is made as large as its widest line lets it within the width given.
constexpr unsigned kMostHundredthsEmPerColumn = 61;

std::string emsOf(std::size_t columns) {
    std::size_t hundredths = std::max<std::size_t>(columns, 1) * kMostHundredthsEmPerColumn;
    std::string fraction = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + "." + std::string(2 - fraction.size(), '0') + fraction;
}

}  // namespace

std::string foregroundClass(unsigned pc) { return "f" + std::to_string(pc); }
std::string backgroundClass(unsigned pc) { return "b" + std::to_string(pc); }
std::string_view pcColour(unsigned pc) { return kPcColours[pc & 15u]; }

std::string artStyle(const ArtSummary& summary) {
    std::string ems = emsOf(summary.width);
    std::string style =
        // The art is centred in the width it is given and fills it, up to
        // characters of 20 px, as large as the screen's pixels still draw
        // sharply (the PC's 8 x 16 cells drawn half as large again). A browser
        // without container units takes the window's width.
        ".art { container-type: inline-size; text-align: center; overflow: hidden; }\n"
        ".art pre { display: inline-block; vertical-align: top; text-align: left; margin: 0; color: #aaaaaa;\n"
        "      font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Menlo, Consolas, monospace;\n"
        "      line-height: 1.2; font-size: min(16px, calc((100vw - 16px) / " + ems + "));\n"
        "      font-size: min(20px, calc(100cqw / " + ems + ")); }\n"
        // Each run fills its line's full height, so that rows of colour meet.
        ".art span { display: inline-block; vertical-align: top; height: 1.2em; }\n"
        // A character the page draws: its cell, its glyph unseen. Its lines
        // reach half a pixel into the cells around it, where the screen's
        // pixels would otherwise leave a faint seam between two cells.
        ".art i { display: inline-block; vertical-align: top; width: 1ch; height: 1.2em; font-style: normal;\n"
        "      padding: .5px; margin: -.5px; -webkit-text-fill-color: transparent;\n"
        "      --t: max(1px, .08em); --d: calc(var(--t) * 1.5); }\n"
        ".h { color: transparent !important; }\n"
        ".s { text-decoration: line-through; }\n";
    for (std::size_t i = 0; i < kBoxArms.size(); ++i)
        if (summary.drawn[kFirstBox + i])
            style += ".art ." + drawnClass(static_cast<std::uint8_t>(kFirstBox + i)) + " { background:\n    " +
                     layers(segmentsOf(kBoxArms[i])) + "; }\n";
    for (std::size_t i = 0; i < kBlocks.size(); ++i)
        if (summary.drawn[kFirstBlock + i])
            style += ".art ." + drawnClass(static_cast<std::uint8_t>(kFirstBlock + i)) + " { background: " +
                     blockLayer(kBlocks[i]) + "; }\n";
    for (unsigned i = 0; i < kPcColours.size(); ++i) {
        style += "." + foregroundClass(i) + " { color: " + std::string(kPcColours[i]) + "; }\n";
        if (i < 8) style += "." + backgroundClass(i) + " { background: " + std::string(kPcColours[i]) + "; }\n";
    }
    return style;
}

void summarizeToken(ArtSummary& summary, const Token& token) {
    follow(summary.look, token);
    if (token.kind == TokenKind::LineFeed) summary.column = 0;
    if (token.kind != TokenKind::Character) return;
    summary.width = std::max(summary.width, ++summary.column);
    ++summary.onBackground[summary.look.background];
    if (drawnByThePage(token.byte)) summary.drawn.set(token.byte);
}

ArtSummary summarizeArt(std::span<const std::uint8_t> content, Format format) {
    ArtSummary summary;
    TokenReader reader = readTokens(content, format);
    while (std::optional<Token> token = nextToken(reader)) summarizeToken(summary, *token);
    return summary;
}

unsigned artBackground(const ArtSummary& summary) {
    const std::array<std::uint64_t, 8>& counts = summary.onBackground;
    return static_cast<unsigned>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

namespace {

bool openSpan(ArtDrawing& drawing) {
    if (drawing.open) return true;
    drawing.open = true;
    return put(*drawing.out, "<span class=\"" + classesOf(drawing.look) + "\">");
}

bool closeSpan(ArtDrawing& drawing) {
    bool fine = !drawing.open || put(*drawing.out, "</span>");
    drawing.open = false;
    return fine;
}

// A run ends with its line: a span is one box in one line.
bool endLine(ArtDrawing& drawing) {
    if (drawing.column < drawing.width &&
        (!openSpan(drawing) || !put(*drawing.out, std::string(drawing.width - drawing.column, ' '))))
        return false;
    drawing.column = 0;
    return closeSpan(drawing) && put(*drawing.out, "\n");
}

}  // namespace

ArtDrawing startArt(RenderingOutput& out, std::size_t width) {
    ArtDrawing drawing;
    drawing.out = &out;
    drawing.width = width;
    return drawing;
}

bool drawToken(ArtDrawing& drawing, const Token& token) {
    switch (token.kind) {
        case TokenKind::Character:
            ++drawing.column;
            return openSpan(drawing) && put(*drawing.out, characterHtml(token.byte));
        case TokenKind::LineFeed: return endLine(drawing);
        case TokenKind::Sgr:
        case TokenKind::PcAttribute: {
            Look next = drawing.look;
            follow(next, token);
            if (next == drawing.look) return true;
            drawing.look = next;
            return closeSpan(drawing);
        }
        case TokenKind::CarriageReturn:
        case TokenKind::ClearScreen:
        case TokenKind::CursorControl:
        default: return true;
    }
}

bool endArt(ArtDrawing& drawing) { return (drawing.column == 0 || endLine(drawing)) && closeSpan(drawing); }

bool drawTokens(ArtDrawing& drawing, std::span<const std::uint8_t> content, Format format) {
    TokenReader reader = readTokens(content, format);
    bool within = true;
    for (std::optional<Token> token; within && (token = nextToken(reader));) within = drawToken(drawing, *token);
    return within;
}

}  // namespace brennik::page
