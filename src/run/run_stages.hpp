// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "bulletin/bulletin_file.hpp"
#include "config/colour_scheme.hpp"
#include "core/console.hpp"
#include "core/run_settings.hpp"
#include "platform/directory_lock.hpp"
#include "platform/file.hpp"
#include "ranking/index_file.hpp"
#include "ranking/ranking_pass.hpp"
#include "ranking/user_file.hpp"

namespace brennik {

// The stages of a run between the control file and the clean-up, as main,
// the tests and the fuzzers all run them. The board directory is the one the
// run was started in; every name of the run is resolved from it.

// Takes the board directory's lock, so that nodes of one board take turns.
// When another run holds it, says so on the console once and waits two
// minutes at most; throws "Error: Another run holds this directory." then.
DirectoryLock lockBoard(Console& console, const File& board);

// Confines the run to the board directory and the bulletins' places (where
// the kernel gives the means), before the first index file is made. A place
// the confinement cannot take is given up: its bulletin is not written. Throws
// "Error: Cannot confine this run." where the kernel offers the means and
// they cannot be applied.
void confineRun(const File& board, BulletinPlaces& places);

// Sizes the candidate table by USER.DAT and runs the passes for Callers,
// Downloaders and Uploaders, in this order. The index files stay open.
IndexFiles rankBoard(UserFile& users, const RunSettings& settings, Console& console, const File& board);

// The three bulletins, by Rendering.
using Bulletins = std::array<Bulletin, 3>;

// Opens the new files of the plain, ANSI and AVATAR bulletins at their
// places, so that every file the run writes is open before it writes any. A
// bulletin that cannot be opened is told at its turn.
void openBulletins(Bulletins& bulletins, const RunSettings& settings, const BulletinPlaces& places);

// Once every file the run writes is open: no file can be opened any more, and
// the run keeps only the capabilities its last steps need. Throws "Error:
// Cannot confine this run." where that cannot be done.
void confineToOpenFiles();

// Writes the plain, ANSI and AVATAR bulletins from the index files, in this
// order, into their open files. A bulletin that cannot be made is reported
// at its turn and skipped; false then.
bool publishBulletins(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles,
                      Bulletins& bulletins, Console& console);

}  // namespace brennik
