// SPDX-License-Identifier: MIT
#pragma once

// A bulletin's art as the web page draws it: the characters in a monospace
// grid, centred and scaled to the width it is given, each run of one colour
// a span whose classes name its PC colours ("f" and the foreground 0-15, "b"
// and the background 0-7). Cursor moves are not followed: a bulletin is drawn
// line by line. The frame's box-drawing characters and the block characters
// are drawn by the page, not by a font, so that they join at any size and on
// any screen.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bulletin/page/bulletin_tokens.hpp"
#include "bulletin/page/pc_look.hpp"
#include "bulletin/page/rendering_output.hpp"

namespace brennik::page {

// What the style of an art depends on, gathered token by token: its widest
// line; the background most characters are drawn on, the art's own, which
// also fills what its lines leave; and which of the characters the page
// draws itself the art has.
struct ArtSummary {
    std::size_t width = 0;  // characters of the widest line
    std::bitset<256> drawn;
    std::array<std::uint64_t, 8> onBackground{};
    Look look;              // in force after the tokens so far
    std::size_t column = 0;  // of the line being read
};
void summarizeToken(ArtSummary& summary, const Token& token);
ArtSummary summarizeArt(std::span<const std::uint8_t> content, Format format);

// The PC colour (0-7) of the art's background.
unsigned artBackground(const ArtSummary& summary);

// The style of the art's classes and of its grid.
std::string artStyle(const ArtSummary& summary);

// The class of a PC colour as text and as background, and the colour itself.
std::string foregroundClass(unsigned pc);
std::string backgroundClass(unsigned pc);
std::string_view pcColour(unsigned pc);

// Where the drawing of an art stands: its lines are each padded to the
// width in the look their end has, so that a coloured background is as wide
// as the frame.
struct ArtDrawing {
    RenderingOutput* out = nullptr;
    std::size_t width = 0;
    Look look;
    bool open = false;       // a span of the look is open
    std::size_t column = 0;  // of the line being drawn
};
ArtDrawing startArt(RenderingOutput& out, std::size_t width);

// Draws one token; false as for put.
bool drawToken(ArtDrawing& drawing, const Token& token);

// Ends the last line, where the art's last token did not, and the last span.
bool endArt(ArtDrawing& drawing);

// Draws every token of a file in memory.
bool drawTokens(ArtDrawing& drawing, std::span<const std::uint8_t> content, Format format);

}  // namespace brennik::page
