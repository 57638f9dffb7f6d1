// SPDX-License-Identifier: MIT
// The history as a run with a period meets it: opened where its row of the
// run's files found it, and trusted as the board's, told by a check as a run
// would take it, and replaced by the next one once that is written. What is
// read of it, and what the next one holds, is the day's step
// (period_plan.hpp). A history that cannot be read ends the run before
// anything is written, so it is never replaced by one that forgot what it
// held.

#include "ranking/history.hpp"

#include "platform/error_text.hpp"

namespace brennik {

namespace {

Failure historyFailure(FileLead lead, std::string cause) {
    return fileFailure(lead, kHistoryFileName, std::move(cause));
}

}  // namespace

File openHistoryInput(const RunFile& history, const File& board) {
    if (!history.place) throw historyFailure(FileLead::OpenFailure, errorText(history.error));
    if (!history.place->found) return File();
    std::optional<File> file = openRegularAt(history.place->directory, history.place->name);
    if (!file) throw historyFailure(FileLead::OpenFailure, lastErrorText());
    if (!changeableOnlyByTrusted(*file, ownerOf(board))) throw historyFailure(FileLead::OpenFailure, lastErrorText());
    return std::move(*file);
}

std::optional<std::string> historyFinding(const RunFile& history, const File& board, UserFile& users,
                                          const Period& period, Day today) {
    File file;
    try {
        file = openHistoryInput(history, board);
    } catch (const Failure& failure) {
        return failure.cause;
    }
    if (!file.isOpen()) return std::nullopt;
    // What the run would take first, then every day, which runs take only
    // as a period reaches them.
    DayStep step;
    if (auto fault = stepTheDay(&file, takeSnapshot(users), period, today, step)) return faultText(*fault);
    if (auto fault = checkEveryDay(file)) return faultText(*fault);
    if (step.ahead) return clockBehindText(today, *step.ahead);
    return std::nullopt;
}

bool writeHistory(RunFile& history, const DayStep& step) {
    if (!startOutput(history)) return false;
    if (std::optional<Failure> failure =
            writeNextHistory(step, history.input.isOpen() ? &history.input : nullptr, history.file.writer)) {
        history.failure = failure;
        abandonReplacement(history.file);
        return false;
    }
    return finishOutput(history);
}

}  // namespace brennik
