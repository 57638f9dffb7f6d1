// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "bulletin/bulletin_file.hpp"
#include "config/colour_scheme.hpp"
#include "core/console.hpp"
#include "core/run_settings.hpp"
#include "core/calendar.hpp"
#include "platform/directory_lock.hpp"
#include "platform/file.hpp"
#include "ranking/history.hpp"
#include "ranking/index_file.hpp"
#include "ranking/period_plan.hpp"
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

// What a run keeps besides its bulletins: the rankings as JSON, where the
// control file asks for them, and, with a period, the board's history and
// what the run counts from.
struct RunRecords {
    RunClock clock;
    JsonPlace json;
    HistoryFile history;
    DayStep period;
};

// The day and time of the run, read once, for a run with a period or JSON;
// a run of lifetime totals alone never looks (nothing else to read).
RunClock dateTheRun(const RunSettings& settings);

// A run with a period opens the board's history, under the board's lock and
// before the confinement; a run of lifetime totals touches none. Throws
// "Open failure on BRENNIK.HST.".
HistoryFile findHistory(const RunSettings& settings, const File& board);

// Confines the run to the board directory and the places of its bulletins,
// its JSON file and its history (where the kernel gives the means), before
// the first index file is made. A place the confinement cannot take is given
// up: its file is not written. Throws "Error: Cannot confine this run." where
// the kernel offers the means and they cannot be applied.
void confineRun(const File& board, BulletinPlaces& places, RunRecords& records);

// For a run with a period: takes today's snapshot and the day's step with
// the history (throws "Read Error on BRENNIK.HST." when it cannot take it),
// and tells on the console the day the counts start from (and end at), or
// that the history starts now, and where the clock is behind the history.
DayStep startPeriod(const RunRecords& records, UserFile& users, const RunSettings& settings, Console& console);

// Sizes the candidate table by USER.DAT and runs the passes for Callers,
// Downloaders and Uploaders, in this order, over the period's growth where
// there is a period. The index files stay open.
IndexFiles rankBoard(UserFile& users, const RunSettings& settings, Console& console, const File& board,
                     const DayStep& period = {});

// What a run publishes: the three bulletins, by Rendering, and, where the
// run has them, its rankings as JSON and the board's history.
struct Bulletins {
    std::array<Bulletin, 3> of;
    Bulletin json;
    HistoryUpdate history;
};

// Opens the new files of the plain, ANSI and AVATAR bulletins at their
// places, and those of the JSON file and the history where the run has them,
// so that every file the run writes is open before it writes any. A file
// that cannot be opened is told at its turn.
void openBulletins(Bulletins& bulletins, const RunSettings& settings, const BulletinPlaces& places,
                   const RunRecords& records = {});

// Once every file the run writes is open: no file can be opened any more, and
// the run keeps only the capabilities its last steps need. Throws "Error:
// Cannot confine this run." where that cannot be done.
void confineToOpenFiles();

// Writes the plain, ANSI and AVATAR bulletins from the index files, in this
// order, into their open files, then the JSON file and the history where the
// run has them. A file that cannot be made is reported at its turn and
// skipped; false then.
bool publishBulletins(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles,
                      Bulletins& bulletins, Console& console, const RunRecords& records = {});

}  // namespace brennik
