// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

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

}  // namespace brennik
