// SPDX-License-Identifier: MIT
#pragma once

// A bulletin's art as the web page draws it: the characters in a monospace
// grid, each run of one colour a span whose classes name its PC colours ("f"
// and the foreground 0-15, "b" and the background 0-7). Cursor moves are not
// followed: a bulletin is drawn line by line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "view/bulletin_tokens.hpp"
#include "view/view_output.hpp"

namespace brennik::view {

// The style of the art's classes and of its grid.
std::string artStyle();

// The background most characters are drawn on: the art's own, which also
// fills the gaps between its lines.
unsigned dominantBackground(std::span<const std::uint8_t> content, Format format);

// The art's lines, each padded to width in the look its end has, so that a
// coloured background is as wide as the frame. False as for put.
bool putArt(std::span<const std::uint8_t> content, Format format, std::size_t width, ViewOutput& out);

}  // namespace brennik::view
