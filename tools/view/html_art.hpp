// SPDX-License-Identifier: MIT
#pragma once

// A bulletin's art as the web page draws it: the characters in a monospace
// grid, centred and scaled to the width it is given, each run of one colour
// a span whose classes name its PC colours ("f" and the foreground 0-15, "b"
// and the background 0-7). Cursor moves are not followed: a bulletin is drawn
// line by line. The frame's box-drawing characters and the block characters
// are drawn by the page, not by a font, so that they join at any size and on
// any screen.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "view/bulletin_tokens.hpp"
#include "view/pc_look.hpp"
#include "view/view_output.hpp"

namespace brennik::view {

// What the style of an art depends on: the background most characters are
// drawn on, the art's own, which also fills what its lines leave; and which
// of the characters the page draws itself the art has.
struct ArtSummary {
    unsigned background = 0;
    std::bitset<256> drawn;
};
ArtSummary summarizeArt(std::span<const std::uint8_t> content, Format format);

// The style of the art's classes and of its grid, for lines of at most width
// characters.
std::string artStyle(std::size_t width, const ArtSummary& summary);

// The class of a PC colour as text and as background, and the colour itself.
std::string foregroundClass(unsigned pc);
std::string backgroundClass(unsigned pc);
std::string_view pcColour(unsigned pc);

// The art's lines, each padded to width in the look its end has, so that a
// coloured background is as wide as the frame. False as for put.
bool putArt(std::span<const std::uint8_t> content, Format format, std::size_t width, ViewOutput& out);

}  // namespace brennik::view
