// SPDX-License-Identifier: MIT
#pragma once

#include "config/colour_scheme.hpp"
#include "core/calendar.hpp"
#include "core/console.hpp"
#include "core/run_file.hpp"
#include "core/run_settings.hpp"
#include "platform/directory_lock.hpp"
#include "platform/file.hpp"
#include "ranking/history.hpp"
#include "ranking/index_file.hpp"
#include "ranking/ranking_pass.hpp"
#include "ranking/user_file.hpp"
#include "run/run_files.hpp"

namespace brennik {

// The stages of a run between the control file and the clean-up, as main,
// the tests and the fuzzers all run them. The board directory is the one the
// run was started in; every name of the run is resolved from it.

// Takes the board directory's lock, so that nodes of one board take turns.
// When another run holds it, says so on the console once and waits two
// minutes at most; throws "Error: Another run holds this directory." then.
DirectoryLock lockBoard(Console& console, const File& board);

// The day and time of the run, read once, for a run with a period, JSON, a
// page or templates; a run of lifetime totals alone never looks.
RunClock dateTheRun(const RunSettings& settings);

// Every file the run reads or writes, found and opened while files may still
// be opened (findRunFiles, then openRunFiles).
RunFiles prepareRunFiles(const RunSettings& settings, const File& board, const UserFile& users);

// Confines the run before the first record is read: a Landlock layer in
// which nothing can be opened any more and files are only named, renamed and
// removed in the board directory and the outputs' directories, and then the
// capabilities given up that no later step needs. A directory the
// confinement cannot take is given up: nothing is written there, and each
// output there says why at its turn. Throws "Error: Cannot confine this
// run." where the kernel offers the means and they cannot be applied.
void confineRun(const File& board, RunFiles& files);

// For a run with a period: the day's step (today's snapshot taken, the
// history read as far back as the period counts, and what the next history
// will hold), and on the console the days the counts run between, or that
// the history starts now, or that the clock is behind it. Throws "Read Error
// on BRENNIK.HST." for a history that cannot be taken (damaged, another
// board's, of a newer version).
DayStep startPeriod(const RunFiles& files, UserFile& users, const RunSettings& settings, const RunClock& clock,
                    Console& console);

// Sizes the candidate table by USER.DAT and runs the passes for Callers,
// Downloaders and Uploaders, in this order, over the period's growth where
// there is a period (ranking the day's snapshot of the user file, which is
// not read again). The index files stay open.
void rankBoard(UserFile& users, const RunSettings& settings, Console& console, IndexFiles& indexFiles,
               const DayStep& period = {});

// The passes are done: the index files' names go (the bulletins read them
// through their descriptors), a history that records nothing today is let
// go, and a second layer leaves the run only the outputs' directories, to
// name its new files in. Throws "Error: Cannot confine this run." as
// confineRun does.
void confineToPublishing(RunFiles& files, IndexFiles& indexFiles, const DayStep& period);

// Writes the plain, ANSI and AVATAR bulletins from the index files, in this
// order, then the JSON file, the page, the templates' bulletins and the
// history where the run has them, each into its new file, put in place as
// soon as it is whole. A file that cannot
// be made is reported at its turn and skipped; false then.
bool publishRun(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles,
                RunFiles& files, Console& console, const RunClock& clock = {}, const DayStep& period = {});

}  // namespace brennik
