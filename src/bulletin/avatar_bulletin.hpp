// SPDX-License-Identifier: MIT
#pragma once

#include "bulletin/bulletin_grid.hpp"
#include "config/colour_scheme.hpp"
#include "bulletin/bulletin_file.hpp"
#include "ranking/index_file.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// Writes the base name plus ".BBS": the grid with AVATAR attribute codes and
// repeat codes, opened by a form feed, byte for byte with CR LF line ends.
// False when the bulletin could not be made (the message is written already).
bool writeAvatarBulletin(const RunSettings& settings, const BulletinLayout& layout, const ColourScheme& colours,
                         const IndexFiles& indexFiles, RunFile& out);

}  // namespace brennik
