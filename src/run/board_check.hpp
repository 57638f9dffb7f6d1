// SPDX-License-Identifier: MIT
#pragma once

#include "core/run_settings.hpp"
#include "platform/file.hpp"
#include "ranking/user_file.hpp"

namespace brennik {

// "brennik --check": reads the control file named in the settings, finds the
// bulletins' places and sizes the user file as a run would, and writes
// nothing. For each line of the control file that the run would pass over,
// in part or whole, or whose value it would cut, one line "NAME:LINE: WHAT"
// on standard output, "USER.DAT: WHAT" for a user file the run could not
// rank, and, with a period, "BRENNIK.HST: WHAT" for a history it could not
// read. Gives the exit status: 0 when there is nothing to tell, 1 otherwise.
// Throws as the run does where the run would end (the control file cannot
// be read).
int checkBoard(RunSettings& settings, UserFile& users, const File& board);

}  // namespace brennik
