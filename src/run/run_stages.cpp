// SPDX-License-Identifier: MIT
// The locking, ranking and publishing stages of a run, each one call from main.

#include "run/run_stages.hpp"

#include <array>
#include <functional>
#include <cerrno>
#include <vector>

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/avatar_bulletin.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "bulletin/rankings_json.hpp"
#include "core/failure.hpp"
#include "platform/confinement.hpp"
#include "platform/error_text.hpp"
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

namespace {

[[noreturn]] void cannotConfine(const char* what, int error) {
    throw Failure{"Error: Cannot confine this run.\n", what, errorText(error)};
}

}  // namespace

RunClock dateTheRun(const RunSettings& settings) {
    if (countsLifetime(settings.period) && settings.jsonName.empty()) return {};
    return runClockOf(readClock());
}

HistoryFile findHistory(const RunSettings& settings, const File& board) {
    if (countsLifetime(settings.period)) return {};
    return openHistory(board);
}

void confineRun(const File& board, BulletinPlaces& places, RunRecords& records) {
    // Each destination with what is given up when the confinement cannot
    // take it: that file is not written, and says why at its turn.
    std::vector<const Place*> destinations;
    std::vector<std::function<void()>> refusals;
    for (std::size_t at = 0; at < places.of.size(); ++at) {
        if (!places.of[at]) continue;
        destinations.push_back(&*places.of[at]);
        refusals.push_back([&places, at] {
            places.of[at].reset();
            places.error[at] = kPlaceNotConfined;
        });
    }
    if (records.json.of) {
        destinations.push_back(&*records.json.of);
        refusals.push_back([&records] {
            records.json.of.reset();
            records.json.error = kPlaceNotConfined;
        });
    }
    if (records.history.place) {
        destinations.push_back(&*records.history.place);
        refusals.push_back([] { cannotConfine("Landlock", kPlaceNotConfined); });
    }
    FileConfinement confined = confineFileAccess(board, destinations);
    if (confined.failed) cannotConfine("Landlock", confined.error);
    for (std::size_t i = 0; i < refusals.size(); ++i)
        if (confined.refused[i]) refusals[i]();
}

DayStep startPeriod(const RunRecords& records, UserFile& users, const RunSettings& settings, Console& console) {
    if (countsLifetime(settings.period)) return {};
    // A user file the candidate table cannot take ends the run right after
    // this, with its own message: nothing is taken of it.
    std::uint32_t userRecords = userRecordCount(users);
    if (userRecords == 0 || userRecords > kMaxCandidates) return {};
    const File* history = records.history.file ? &*records.history.file : nullptr;
    DayStep step;
    if (auto fault = stepTheDay(history, takeSnapshot(users), settings.period, records.clock.today, step))
        throw historyReadFailure(*fault);
    if (step.ahead) showHistoryNote(console, kHistoryFileName, clockBehindText(records.clock.today, *step.ahead));
    if (step.started) {
        showHistoryStarted(console, kHistoryFileName);
    } else {
        showCountingFrom(console, isoDate(step.from), step.to ? isoDate(*step.to) : std::string());
    }
    return step;
}

IndexFiles rankBoard(UserFile& users, const RunSettings& settings, Console& console, const File& board,
                     const DayStep& period) {
    CandidateTable table = prepareCandidateTable(users, settings, console);
    const PeriodBase* since = countsLifetime(settings.period) ? nullptr : &period.base;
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

bool recording(const RunRecords& records) { return records.period.next.wanted; }

}  // namespace

void openBulletins(Bulletins& bulletins, const RunSettings& settings, const BulletinPlaces& places,
                   const RunRecords& records) {
    for (Rendering rendering : {Rendering::Plain, Rendering::Ansi, Rendering::Avatar}) {
        std::size_t at = static_cast<std::size_t>(rendering);
        openBulletin(bulletins.of[at], places.of[at], places.error[at], bulletinName(settings.baseName, rendering));
    }
    if (records.json.wanted) openBulletin(bulletins.json, records.json.of, records.json.error, records.json.name);
    // A run records only with the history's place found, and confined to it.
    if (recording(records)) openHistoryUpdate(bulletins.history, *records.history.place);
}

void confineToOpenFiles() {
    if (!forbidNewOpens()) cannotConfine("Landlock", errno);
    if (!dropCapabilities()) cannotConfine("capabilities", errno);
}

bool publishBulletins(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles,
                      Bulletins& bulletins, Console& console, const RunRecords& records) {
    BulletinLayout layout = computeBulletinLayout(settings.title);
    std::array<Bulletin, 3>& of = bulletins.of;
    // Every bulletin is tried, whatever became of the one before.
    std::array<bool, 3> made = {
        told(writePlainBulletin(settings, layout, indexFiles, of[0]), of[0], console),
        told(writeAnsiBulletin(settings, layout, colours, indexFiles, of[1]), of[1], console),
        told(writeAvatarBulletin(settings, layout, colours, indexFiles, of[2]), of[2], console)};
    bool others = true;
    std::vector<const ReplacementFile*> published;
    if (records.json.wanted) {
        RankingsHeading heading{settings.title, records.clock.time, settings.period, std::nullopt, std::nullopt,
                                settings.listLength};
        if (!countsLifetime(settings.period)) heading.from = records.period.from;
        heading.to = records.period.to;
        others = told(writeRankingsJson(heading, indexFiles, bulletins.json), bulletins.json, console);
        if (others) published.push_back(&bulletins.json.file);
    }
    if (recording(records)) {
        const File* old = records.history.file ? &*records.history.file : nullptr;
        std::optional<Failure> failure = writeHistoryUpdate(
            bulletins.history, [&](BufferedWriter& out) { return writeNextHistory(records.period, old, out); });
        if (failure) reportFailure(console, *failure);
        if (!failure) published.push_back(&bulletins.history.file);
        others = others && !failure;
    }
    // Each was synced before its rename; the directories that two or three
    // of them share are synced once, after the last.
    for (std::size_t at = 0; at < made.size(); ++at)
        if (made[at]) published.push_back(&of[at].file);
    syncDirectories(published);
    return made[0] && made[1] && made[2] && others;
}

}  // namespace brennik
