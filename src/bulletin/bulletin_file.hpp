// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bulletin/bulletin_grid.hpp"
#include "core/run_file.hpp"

namespace brennik {

// The three renderings, in the order they are written.
enum class Rendering { Plain, Ansi, Avatar };

// The bulletin's file name: the base name and the rendering's extension.
std::string bulletinName(std::string_view baseName, Rendering rendering);

// Appends bytes to an output's new file.
void putBytes(RunFile& output, std::string_view bytes);

// The colour codes of the four roles, in the order of the colour scheme:
// FRAME, TITLE1, TITLE2, USERS.
using RoleCodes = std::array<std::string_view, 4>;

// How a rendering writes runs of one character.
enum class Runs { WrittenOut, RepeatCodes };

// One line of the grid and its CR LF. With codes, each role's code goes in
// front of the pieces it colours: at the line's first coloured piece and
// wherever the role changes, so that every line states its own colours.
void putLine(RunFile& output, std::span<const Piece> line, const RoleCodes* codes = nullptr,
             Runs runs = Runs::WrittenOut);

// The same line added to text, for a rendering drawn in memory (the web
// page's art of the ANSI rendering).
void appendLine(std::string& text, std::span<const Piece> line, const RoleCodes* codes = nullptr,
                Runs runs = Runs::WrittenOut);

}  // namespace brennik
