// SPDX-License-Identifier: MIT
#pragma once

#include "bulletin/bulletin_grid.hpp"
#include "config/colour_scheme.hpp"
#include "bulletin/bulletin_file.hpp"
#include "ranking/index_file.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// The ANSI codes of the four roles, which the ANSI bulletin's lines carry
// (and the web page's art of it). They point into the colour scheme.
RoleCodes ansiRoleCodes(const ColourScheme& colours);

// Writes the base name plus ".ANS": the grid with each role's ANSI code in front
// of its parts, opened by a screen clear and closed by an attribute reset.
// False when the bulletin could not be made (the message is written already).
bool writeAnsiBulletin(const RunSettings& settings, const BulletinLayout& layout, const ColourScheme& colours,
                       const IndexFiles& indexFiles, RunFile& out);

}  // namespace brennik
