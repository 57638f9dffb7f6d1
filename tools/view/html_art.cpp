// SPDX-License-Identifier: MIT
// The art of the web page: the tokens followed as a PC terminal follows them
// (SGR and AVATAR attributes give the colours), each character its glyph,
// one span per run of a look.

#include "view/html_art.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/cp437.hpp"
#include "core/pc_colours.hpp"
#include "view/html_text.hpp"

namespace brennik::view {

namespace {

// Indexed by PC colour number, where blue is 1 and red is 4, not by the order of the SGR codes.
// artStyle turns each entry into a class, so the position is what classesOf writes into the page.
constexpr std::array<std::string_view, 16> kPcColours = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// What a terminal does with the colours: the PC colours of the text and
// its background, and the attributes a page can show.
struct Look {
    // These defaults are also the reset state: SGR 0 assigns Look{}. The foreground carries
    // brightness as 8 added to a colour of 0-7; the background stays within 0-7.
    unsigned foreground = 7, background = 0;
    bool hidden = false, struck = false;
    bool operator==(const Look&) const = default;
};

// Searches the PC-to-ANSI table backwards, so red, ANSI 1, comes out as PC 4. A number without an
// entry falls back to light grey.
unsigned pcOfAnsi(unsigned ansi) {
    for (unsigned pc = 0; pc < 8; ++pc)
        if (static_cast<unsigned>(kAnsiColourOfPc[pc]) == ansi) return pc;
    return 7;
}

// Expects the whole sequence, from the escape and bracket to the final letter, with only digits
// and semicolons between. Brightness is split from the colour first and added back last, so "1;31"
// gives 4 + 8 = 12, and a later "31" alone stays bright.
void applySgr(Look& look, std::string_view code) {
    std::string_view parameters = code.substr(2, code.size() - 3);
    bool bright = look.foreground >= 8;
    unsigned colour = look.foreground & 7u;
    std::size_t start = 0;
    // The <= lets an empty parameter list run once as 0, so a bare ESC[m resets the look.
    while (start <= parameters.size()) {
        std::size_t end = parameters.find(';', start);
        if (end == std::string_view::npos) end = parameters.size();
        unsigned n = 0;
        // The cap keeps a long run of digits from overflowing, and 1000 matches no code below.
        for (char c : parameters.substr(start, end - start))
            n = std::min(n * 10 + static_cast<unsigned>(c - '0'), 1000u);
        if (n == 0) {
            look = Look{};
            bright = false;
            colour = 7;
        } else if (n == 1) {
            bright = true;
        } else if (n == 22) {
            bright = false;
        } else if (n == 8) {
            look.hidden = true;
        } else if (n == 28) {
            look.hidden = false;
        } else if (n == 9) {
            look.struck = true;
        } else if (n == 29) {
            look.struck = false;
        } else if (n >= 30 && n <= 37) {
            colour = pcOfAnsi(n - 30);
        } else if (n == 39) {
            colour = 7;
        } else if (n >= 40 && n <= 47) {
            look.background = pcOfAnsi(n - 40);
        } else if (n == 49) {
            look.background = 0;
        }
        start = end + 1;
    }
    look.foreground = colour + (bright ? 8u : 0u);
}

// What a look becomes after a token: colours and attributes change it.
void follow(Look& look, const Token& token) {
    if (token.kind == TokenKind::Sgr) applySgr(look, token.code);
    // The attribute byte replaces the whole look: 0x1E gives foreground 14 on background 1. The
    // top bit is dropped.
    if (token.kind == TokenKind::PcAttribute)
        look = Look{token.byte & 0x0Fu, (token.byte >> 4) & 0x07u, false, false};
}

std::string classesOf(const Look& look) {
    std::string classes = "f" + std::to_string(look.foreground) + " b" + std::to_string(look.background);
    if (look.hidden) classes += " h";
    if (look.struck) classes += " s";
    return classes;
}

}  // namespace

// The .h rule needs its !important because the .f rules follow it with equal weight and would win.
// The font reaches its 16 px cap at a window of 800 px: (800 - 16) / 49 = 16.
std::string artStyle() {
    std::string style =
        // 80 columns of a monospace font are at most 48.5 em wide: the art
        // takes the window's width, up to 16 px characters.
        ".art { overflow: hidden; }\n"
        ".art pre { margin: 0; display: inline-block; color: #aaaaaa;\n"
        "      font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Menlo, Consolas, monospace;\n"
        "      font-size: min(16px, calc((100vw - 16px) / 49)); line-height: 1.2; }\n"
        ".h { color: transparent !important; }\n"
        ".s { text-decoration: line-through; }\n";
    for (std::size_t i = 0; i < kPcColours.size(); ++i) {
        style += ".f" + std::to_string(i) + " { color: " + std::string(kPcColours[i]) + "; }\n";
        if (i < 8) style += ".b" + std::to_string(i) + " { background: " + std::string(kPcColours[i]) + "; }\n";
    }
    return style;
}

// Counts characters per background, following every colour change between them. A tie goes to the
// lower number, and content without characters gives 0.
unsigned dominantBackground(std::span<const std::uint8_t> content, Format format) {
    std::array<std::uint64_t, 8> drawn{};
    Look look;
    TokenReader reader = readTokens(content, format);
    while (std::optional<Token> token = nextToken(reader)) {
        follow(look, *token);
        if (token->kind == TokenKind::Character) ++drawn[look.background];
    }
    return static_cast<unsigned>(std::max_element(drawn.begin(), drawn.end()) - drawn.begin());
}

bool putArt(std::span<const std::uint8_t> content, Format format, std::size_t width, ViewOutput& out) {
    Look look;
    bool open = false;
    std::size_t column = 0;
    // Opened only when something is to be drawn, so several colour codes in a row leave no empty
    // spans.
    auto openSpan = [&] {
        if (open) return true;
        open = true;
        return put(out, "<span class=\"" + classesOf(look) + "\">");
    };
    // The open span must be closed before the look is replaced; an equal look lets the run go on.
    auto change = [&](const Look& next) {
        if (next == look) return true;
        bool fine = !open || put(out, "</span>");
        open = false;
        look = next;
        return fine;
    };
    // Pads in the look in force, so a line of 77 in a width of 80 gets three blanks. The
    // comparison also keeps width - column from wrapping. A span may stay open across the line
    // break.
    auto endLine = [&] {
        if (column < width && (!openSpan() || !put(out, std::string(width - column, ' ')))) return false;
        column = 0;
        return put(out, "\n");
    };
    auto draw = [&](const Token& token) {
        switch (token.kind) {
            case TokenKind::Character:
                // Counts characters, not the bytes of their UTF-8 glyphs, to match the width.
                ++column;
                return openSpan() && put(out, escapedHtml(cp437::glyph(token.byte)));
            case TokenKind::LineFeed: return endLine();
            case TokenKind::Sgr:
            case TokenKind::PcAttribute: {
                Look next = look;
                follow(next, token);
                return change(next);
            }
            // A carriage return leaves column alone; resetting it would make the line feed after
            // it pad a full line again.
            case TokenKind::CarriageReturn:
            case TokenKind::ClearScreen:
            case TokenKind::CursorControl: return true;
        }
        return true;
    };
    TokenReader reader = readTokens(content, format);
    bool within = true;
    for (std::optional<Token> token; within && (token = nextToken(reader));) within = draw(*token);
    // A last line without a line feed is padded like the others, while content that ends in one
    // gains no extra line.
    if (within && column > 0) within = endLine();
    return within && (!open || put(out, "</span>"));
}

}  // namespace brennik::view
