// SPDX-License-Identifier: MIT
// The history as a run with a period meets it: found beside USER.DAT, read
// whole and checked before anything is taken from it, the day counted from
// chosen, and today's snapshot added where the day has none. A history that
// cannot be read ends the run before anything is written, so it is never
// replaced by one that forgot what it held.

#include "ranking/history.hpp"

#include <algorithm>

#include "platform/error_text.hpp"

namespace brennik {

namespace {

// The oldest day a run keeps: what the longest period reaches back to.
constexpr Day kDaysKeptBack = static_cast<Day>(kMostPeriodDays) - 1;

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

namespace {

// The whole file, but never more than a history can hold: a file larger than
// that is damaged where the largest would end. False, with errno, when it
// cannot be read.
bool readWhole(const File& file, std::vector<std::uint8_t>& bytes) {
    auto size = fileSize(file);
    if (!size) return false;
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(*size, largestHistory() + 1)));
    auto got = readAt(file, 0, bytes);
    if (!got) return false;
    bytes.resize(*got);
    return true;
}

}  // namespace

std::vector<std::uint8_t> readHistoryFile(const File& history) {
    std::vector<std::uint8_t> bytes;
    if (history.isOpen() && !readWhole(history, bytes)) throw historyFailure(FileLead::ReadError, lastErrorText());
    return bytes;
}

std::optional<std::string> historyFinding(const RunFile& history, const File& board) {
    File file;
    try {
        file = openHistoryInput(history, board);
    } catch (const Failure& failure) {
        return failure.cause;
    }
    if (!file.isOpen()) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (!readWhole(file, bytes)) return lastErrorText();
    HistoryContent content = decodeHistory(bytes);
    if (content.fault) return faultText(*content.fault);
    return std::nullopt;
}

HistoryContent checkedHistory(std::span<const std::uint8_t> bytes) {
    HistoryContent content = decodeHistory(bytes);
    if (content.fault) throw historyFailure(FileLead::ReadError, faultText(*content.fault));
    return content;
}

bool needsSnapshotOf(const HistoryContent& history, Day today) {
    for (const HistorySection& section : history.sections)
        if (section.day == today) return false;
    return true;
}

PeriodStart planPeriod(const HistoryContent& history, const Period& period, Day today,
                       std::optional<Snapshot> todays) {
    PeriodStart start;
    start.started = history.sections.empty() && todays.has_value();
    const Day first = periodStart(period, today);
    const Day keptFrom = today - kDaysKeptBack;

    // The days up to today, one snapshot after another; the first one the
    // period takes in is the one counted from.
    std::optional<Day> from;
    HistoryWriter writer = startHistory();
    Snapshot rolled;
    bool rolling = false;
    for (const HistorySection& section : history.sections) {
        if (section.day > today) break;
        if (!rolling) {
            rolled = fullSnapshotOf(section);
            rolling = true;
        } else {
            applyChanges(rolled, section);
        }
        if (!from && section.day >= first) {
            from = section.day;
            start.base = rolled;
        }
        if (!todays || section.day < keptFrom) continue;
        if (writer.sections == 0) {
            addFullSection(writer, section.day, rolled);
        } else {
            addSectionAsIs(writer, section);
        }
    }
    start.from = from.value_or(today);
    if (!todays) return start;
    if (!from) start.base = *todays;
    if (writer.sections == 0) {
        addFullSection(writer, today, *todays);
    } else {
        addChangedSection(writer, today, rolled, *todays);
    }
    start.recorded = finishHistory(writer);
    return start;
}

}  // namespace brennik
