// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "core/period.hpp"
#include "core/run_file.hpp"
#include "platform/file.hpp"
#include "ranking/period_plan.hpp"
#include "ranking/user_file.hpp"

namespace brennik {

// The board's history as a run with a period meets it, in its row of the
// run's files: opened for reading, told by a check as a run would take it,
// and replaced by the next one once that is written. What is read of it, and
// what the next one holds, is the day's step (period_plan.hpp).

// Opens the board's history for reading where it stands, found as its row
// of the run's files says (without regard to case, through no link but the
// running user's or root's): nothing where there is none yet. The history
// steers what a run counts, so it is trusted as the control file is: it must
// be the running user's, root's or the board directory's owner's, and
// writable by no one else. Throws "Open failure on BRENNIK.HST." with the
// reason for one that cannot be opened, is not a regular file, or is not
// trusted.
File openHistoryInput(const RunFile& history, const File& board);

// What a check tells of the board's history: why a run on that day, with
// that period and the user file as it stands, could not open or take it, in
// the words the run's console gives, or why a later one could not (every
// day of it is read), or that the clock is behind the history's last day;
// nothing when a run could (or there is none yet).
std::optional<std::string> historyFinding(const RunFile& history, const File& board, UserFile& users,
                                          const Period& period, Day today);

// The history's turn, where the day's step records today's snapshot: the
// next history written into its new file and put in place of the old one.
// False, with what is to be told ("Open failure on BRENNIK.HST.", "Read
// Error on BRENNIK.HST." where the old one could not be read again, "Write
// Error on BRENNIK.HST."), when it could not be; the old one then stays.
bool writeHistory(RunFile& history, const DayStep& step);

}  // namespace brennik
