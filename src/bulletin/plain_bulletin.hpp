// SPDX-License-Identifier: MIT
#pragma once

#include "bulletin/bulletin_grid.hpp"
#include "bulletin/bulletin_file.hpp"
#include "ranking/index_file.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// Writes the base name plus ".ASC": the grid as plain CP437 text with CR LF line ends.
// False when the bulletin could not be made (the message is written already).
bool writePlainBulletin(const RunSettings& settings, const BulletinLayout& layout, const IndexFiles& indexFiles,
                        RunFile& out);

}  // namespace brennik
