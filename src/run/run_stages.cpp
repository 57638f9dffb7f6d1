// SPDX-License-Identifier: MIT
// The locking, ranking and publishing stages of a run, each one call from main.

#include "run/run_stages.hpp"

#include <array>
#include <vector>

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/avatar_bulletin.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "bulletin/rankings_json.hpp"
#include "core/failure.hpp"
#include "platform/confinement.hpp"
#include "ranking/candidate_table.hpp"
#include "run/run_texts.hpp"

namespace brennik {

namespace {

// How long a run waits for another run in its directory before it gives up;
// a test build shortens it.
#ifndef BRENNIK_LOCK_WAIT_SECONDS
#define BRENNIK_LOCK_WAIT_SECONDS 120
#endif
constexpr unsigned kLockWaitSeconds = BRENNIK_LOCK_WAIT_SECONDS;

}  // namespace

DirectoryLock lockBoard(Console& console, const File& board) {
    DirectoryLock lock;
    if (tryLockDirectory(lock, board) != LockState::Busy) return lock;
    showWaitingForAnotherRun(console);
    if (waitForLock(lock, kLockWaitSeconds) == LockState::Busy)
        throw Failure{"Error: Another run holds this directory.\n"};
    return lock;
}

RunClock dateTheRun(const RunSettings& settings) {
    if (countsLifetime(settings.period) && settings.jsonName.empty()) return {};
    return readClock();
}

HistoryFile findHistory(const RunSettings& settings, const File& board) {
    if (countsLifetime(settings.period)) return {};
    return openHistory(board);
}

void confineRun(const File& board, const BulletinPlaces& places, const RunRecords& records) {
    std::vector<const Place*> destinations;
    for (const std::optional<Place>& place : places.of)
        if (place) destinations.push_back(&*place);
    for (const std::optional<Place>* place : {&records.json.of, &records.history.place})
        if (*place) destinations.push_back(&**place);
    confineFileAccess(board, destinations);
}

PeriodStart startPeriod(const RunRecords& records, UserFile& users, const RunSettings& settings, Console& console) {
    if (countsLifetime(settings.period)) return {};
    std::vector<std::uint8_t> bytes = readHistoryFile(records.history);
    HistoryContent history = records.history.file ? checkedHistory(bytes) : HistoryContent{};
    std::optional<Snapshot> todays;
    // A user file the candidate table cannot take ends the run right after
    // this, with its own message: no snapshot of it is kept.
    std::uint32_t userRecords = userRecordCount(users);
    if (needsSnapshotOf(history, records.clock.today) && userRecords > 0 && userRecords <= kMaxCandidates)
        todays = takeSnapshot(users);
    PeriodStart start = planPeriod(history, settings.period, records.clock.today, std::move(todays));
    if (start.started) {
        showHistoryStarted(console, kHistoryFileName);
    } else if (!history.sections.empty()) {
        showCountingFrom(console, isoDate(start.from));
    }
    return start;
}

IndexFiles rankBoard(UserFile& users, const RunSettings& settings, Console& console, const File& board,
                     const PeriodStart& period) {
    CandidateTable table = prepareCandidateTable(users, settings, console);
    const Snapshot* since = countsLifetime(settings.period) ? nullptr : &period.base;
    return {runRankingPass(Category::Callers, table, users, settings, console, board, since),
            runRankingPass(Category::Downloaders, table, users, settings, console, board, since),
            runRankingPass(Category::Uploaders, table, users, settings, console, board, since)};
}

namespace {

// A bulletin's outcome, told as soon as its writer has run.
bool told(bool written, const Bulletin& bulletin, Console& console) {
    if (bulletin.failure) reportFailure(console, *bulletin.failure);
    return written;
}

}  // namespace

bool publishBulletins(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles,
                      const BulletinPlaces& places, Console& console, const RunRecords& records) {
    BulletinLayout layout = computeBulletinLayout(settings.title);
    std::array<Bulletin, 3> bulletins;
    for (Rendering rendering : {Rendering::Plain, Rendering::Ansi, Rendering::Avatar}) {
        std::size_t at = static_cast<std::size_t>(rendering);
        openBulletin(bulletins[at], places.of[at], places.error[at], bulletinName(settings.baseName, rendering));
    }
    Bulletin json;
    if (records.json.wanted) openBulletin(json, records.json.of, records.json.error, records.json.name);
    HistoryUpdate history;
    bool recording = !records.period.recorded.empty();
    if (recording) openHistoryUpdate(history, records.history);
    forbidNewWrites();
    // Every bulletin is tried, whatever became of the one before.
    std::array<bool, 3> made = {
        told(writePlainBulletin(settings, layout, indexFiles, bulletins[0]), bulletins[0], console),
        told(writeAnsiBulletin(settings, layout, colours, indexFiles, bulletins[1]), bulletins[1], console),
        told(writeAvatarBulletin(settings, layout, colours, indexFiles, bulletins[2]), bulletins[2], console)};
    bool others = true;
    std::vector<const ReplacementFile*> published;
    if (records.json.wanted) {
        RankingsHeading heading{settings.title, records.clock.time, settings.period, std::nullopt, settings.listLength};
        if (!countsLifetime(settings.period)) heading.from = records.period.from;
        others = told(writeRankingsJson(heading, indexFiles, json), json, console);
        if (others) published.push_back(&json.file);
    }
    if (recording) {
        std::optional<Failure> failure = writeHistoryUpdate(history, records.period.recorded);
        if (failure) reportFailure(console, *failure);
        if (!failure) published.push_back(&history.file);
        others = others && !failure;
    }
    // Each was synced before its rename; the directories that two or three
    // of them share are synced once, after the last.
    for (std::size_t at = 0; at < made.size(); ++at)
        if (made[at]) published.push_back(&bulletins[at].file);
    syncDirectories(published);
    return made[0] && made[1] && made[2] && others;
}

}  // namespace brennik
