// SPDX-License-Identifier: MIT
// The history as a run with a period meets it: found beside USER.DAT and
// opened, told by a check as a run would take it, and replaced by the next
// one once that is written. What is read of it, and what the next one holds,
// is the day's step (period_plan.hpp). A history that cannot be read ends
// the run before anything is written, so it is never replaced by one that
// forgot what it held.

#include "ranking/history.hpp"

#include "platform/error_text.hpp"
#include "ranking/period_plan.hpp"

namespace brennik {

namespace {

Failure historyFailure(FileLead lead, std::string cause) {
    return fileFailure(lead, kHistoryFileName, std::move(cause));
}

}  // namespace

HistoryFile openHistory(const File& board) {
    HistoryFile history;
    history.place = resolvePlace(board, kHistoryFileName, LastPart::Read);
    if (!history.place) throw historyFailure(FileLead::OpenFailure, lastErrorText());
    if (!history.place->found) return history;
    history.file = openRegularAt(history.place->directory, history.place->name);
    if (!history.file) throw historyFailure(FileLead::OpenFailure, lastErrorText());
    return history;
}

std::optional<std::string> historyFinding(const File& board, UserFile& users, const Period& period, Day today) {
    auto place = resolvePlace(board, kHistoryFileName, LastPart::Read);
    if (!place) return lastErrorText();
    if (!place->found) return std::nullopt;
    auto file = openRegularAt(place->directory, place->name);
    if (!file) return lastErrorText();
    // What the run would take first, then every day, which runs take only
    // as a period reaches them.
    DayStep step;
    if (auto fault = stepTheDay(&*file, takeSnapshot(users), period, today, step)) return faultText(*fault);
    if (auto fault = checkEveryDay(*file)) return faultText(*fault);
    if (step.ahead) return clockBehindText(today, *step.ahead);
    return std::nullopt;
}

void openHistoryUpdate(HistoryUpdate& update, const Place& place) {
    update.file.ownerOnly = true;
    update.opened = openReplacement(update.file, place);
}

std::optional<Failure> writeHistoryUpdate(HistoryUpdate& update,
                                          const std::function<std::optional<Failure>(BufferedWriter&)>& write) {
    if (!update.opened) return historyFailure(FileLead::OpenFailure, errorText(update.file.error));
    if (auto failure = write(update.file.writer)) return failure;
    if (!commitReplacement(update.file)) return historyFailure(FileLead::WriteError, errorText(update.file.error));
    return std::nullopt;
}

}  // namespace brennik
