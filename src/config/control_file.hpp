// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/colour_scheme.hpp"
#include "core/run_settings.hpp"
#include "platform/file.hpp"

namespace brennik {

// Reads the control file named in the settings (from the board directory
// unless the name is absolute) into the settings and the colour numbers, then
// builds the colour codes, and notes whether the file could be changed by
// no one but the running user and root. Throws "Error Opening Control File -
// %s." when it is not a regular file reached through trusted links only, or
// cannot be opened or read.
void readControlFile(RunSettings& settings, ColourScheme& colours, const File& board);

// Handles the content of a control file, line by line, as it would be read.
void applyControlText(std::span<const std::uint8_t> content, RunSettings& settings, ColourScheme& colours);

// What a check of a control file tells: for each line that a run passes over,
// in part or whole, or whose value it cuts, the line's number (counted by line
// ends, from 1) and what becomes of it; at most one note a line, in line order.
struct ControlNote {
    std::uint32_t line = 0;
    std::string text;
};
struct ControlCheck {
    std::vector<ControlNote> notes;
    std::uint32_t pathLine = 0;  // the line the base name comes from; 0: the default
    std::uint32_t jsonLine = 0;  // the line the JSON file's path comes from; 0: none
    std::uint32_t pageLine = 0;  // the line the page's path comes from; 0: none
    std::vector<std::uint32_t> templateLines;  // the line of each template, in the order of the settings
};

// Reads the control file as readControlFile does, into the same settings and
// colour numbers (the codes are not built), and tells what it passes over.
// Throws as readControlFile does.
ControlCheck checkControlFile(RunSettings& settings, ColourScheme& colours, const File& board);

// The same for the content of a control file.
ControlCheck checkControlText(std::span<const std::uint8_t> content, RunSettings& settings, ColourScheme& colours);

// Adds what a later stage finds about a line (the place of PATH), behind what
// the line already has to tell.
void tellAtLine(ControlCheck& check, std::uint32_t line, std::string text);

}  // namespace brennik
