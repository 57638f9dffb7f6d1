// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/period.hpp"
#include "platform/file.hpp"
#include "platform/path_resolver.hpp"
#include "platform/replacement_file.hpp"
#include "ranking/history_format.hpp"
#include "ranking/user_file.hpp"

namespace brennik {

// The history file of a board, as a run with a period finds it.
struct HistoryFile {
    std::optional<Place> place;  // where it stands, or is to be made
    std::optional<File> file;    // open for reading, where it stands
};

// Finds the history beside USER.DAT, as USER.DAT is found (without regard to
// case, through no link but the running user's or root's), and opens it for
// reading where it stands. Throws "Open failure on BRENNIK.HST." for one that
// cannot be opened, or is not a regular file.
HistoryFile openHistory(const File& board);

// What a check tells of the board's history: why a run on that day, with
// that period and the user file as it stands, could not open or take it, in
// the words the run's console gives, or why a later one could not (every
// day of it is read), or that the clock is behind the history's last day;
// nothing when a run could (or there is none yet).
std::optional<std::string> historyFinding(const File& board, UserFile& users, const Period& period, Day today);

// The history's new content, opened at the history's place while files may
// still be opened, and put in place of the old one once written: private to
// its owner when new.
struct HistoryUpdate {
    ReplacementFile file;
    bool opened = false;
};
void openHistoryUpdate(HistoryUpdate& update, const Place& place);

// Writes the content (`write`, which gives what is to be told where it
// could not) and puts it in place; what is to be told when that failed
// ("Open failure on BRENNIK.HST.", "Write Error on BRENNIK.HST.").
std::optional<Failure> writeHistoryUpdate(HistoryUpdate& update,
                                          const std::function<std::optional<Failure>(BufferedWriter&)>& write);

}  // namespace brennik
