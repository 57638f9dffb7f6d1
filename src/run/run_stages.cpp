// SPDX-License-Identifier: MIT
// The stages of a run after its control file, each one call from main: the
// lock, the date, the run's files found and opened, the confinement before
// the first record is read, the period's start from the history, the
// ranking, the second layer of the confinement, and the publishing of every
// output, each put in place as soon as it is whole.

#include "run/run_stages.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/avatar_bulletin.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "bulletin/rankings_json.hpp"
#include "bulletin/rankings_page.hpp"
#include "bulletin/template_bulletin.hpp"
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

[[noreturn]] void cannotConfine(const char* what, int error) {
    throw Failure{"Error: Cannot confine this run.\n", what, errorText(error)};
}

bool recording(const DayStep& period) { return period.next.wanted; }

// A layer over the board (for the first) and the directories the outputs
// are still to be named in: a directory the layer cannot take gives up every
// output still to be named there; the board's, or the history's, cannot be
// given up (the run could not record what it counts).
void confineOutputs(RunFiles& files, const File* board) {
    std::vector<const File*> directories;
    std::vector<FileIdentity> identities;
    if (board != nullptr) {
        directories.push_back(board);
        identities.push_back(identityOf(*board));
    }
    const RunFile* history = findRunFile(files, FileRole::History);
    std::vector<const RunFile*> outputs = outputDirectories(files);
    // The history's first, so that it is among those required; and none
    // twice, the board's rule covering an output's there already.
    std::stable_partition(outputs.begin(), outputs.end(), [&](const RunFile* o) { return o == history; });
    std::size_t required = directories.size();
    for (const RunFile* output : outputs) {
        if (std::find(identities.begin(), identities.end(), output->placeDirectory) != identities.end()) continue;
        directories.push_back(&output->file.directory);
        identities.push_back(output->placeDirectory);
        if (output == history) ++required;
    }
    FileConfinement confined = confineToDirectories(directories, required);
    if (confined.failed) cannotConfine("Landlock", confined.error);
    for (std::size_t i = required; i < directories.size(); ++i) {
        if (!confined.refused[i]) continue;
        for (RunFile& file : files.rows) {
            if (!file.opened || file.file.inPlace || file.placeDirectory != identities[i]) continue;
            abandonReplacement(file.file);
            file.opened = false;
            file.error = kPlaceNotConfined;
        }
    }
}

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
    if (countsLifetime(settings.period) && settings.jsonName.empty() && settings.pageName.empty() &&
        settings.templates.empty())
        return {};
    return runClockOf(readClock());
}

RunFiles prepareRunFiles(const RunSettings& settings, const File& board, const UserFile& users) {
    RunFiles files = findRunFiles(settings, board, users.file);
    openRunFiles(files, settings, board);
    return files;
}

void confineRun(const File& board, RunFiles& files) {
    confineOutputs(files, &board);
    if (!dropCapabilities()) cannotConfine("capabilities", errno);
}

DayStep startPeriod(const RunFiles& files, UserFile& users, const RunSettings& settings, const RunClock& clock,
                    Console& console) {
    if (countsLifetime(settings.period)) return {};
    // A user file the candidate table cannot take ends the run right after
    // this, with its own message: nothing is taken of it.
    if (!takesUserFile(userRecordCount(users))) return {};
    const File& history = findRunFile(files, FileRole::History)->input;
    // The one read of the user file a run with a period makes: today's
    // snapshot, with what the passes that rank it need besides.
    std::vector<RecordFacts> facts;
    Snapshot today = takeSnapshot(users, settings, facts);
    DayStep step;
    if (auto fault = stepTheDay(history.isOpen() ? &history : nullptr, std::move(today), settings.period,
                                clock.today, step))
        throw historyReadFailure(*fault);
    step.base.facts = std::move(facts);
    if (step.ahead) showHistoryNote(console, kHistoryFileName, clockBehindText(clock.today, *step.ahead));
    if (step.started) {
        showHistoryStarted(console, kHistoryFileName);
    } else {
        showCountingFrom(console, isoDate(step.from), step.to ? isoDate(*step.to) : std::string());
    }
    return step;
}

void rankBoard(UserFile& users, const RunSettings& settings, Console& console, IndexFiles& indexFiles,
               const DayStep& period) {
    CandidateTable table = prepareCandidateTable(users, settings, console);
    const PeriodBase* since = countsLifetime(settings.period) ? nullptr : &period.base;
    for (IndexFile& index : indexFiles) runRankingPass(index, table, users, settings, console, since);
}

void confineToPublishing(RunFiles& files, IndexFiles& indexFiles, const DayStep& period) {
    removeIndexNames(indexFiles);
    RunFile* history = findRunFile(files, FileRole::History);
    if (history->opened && !recording(period)) {
        // Nothing to record today: its new file goes unnamed, as it came.
        abandonReplacement(history->file);
        history->opened = false;
    }
    confineOutputs(files, nullptr);
}

namespace {

// An output's outcome, told as soon as its writer has run.
bool told(bool written, const RunFile& output, Console& console) {
    if (output.failure) reportFailure(console, *output.failure);
    return written;
}

}  // namespace

bool publishRun(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles,
                RunFiles& files, Console& console, const RunClock& clock, const DayStep& period) {
    BulletinLayout layout = computeBulletinLayout(settings.title);
    RunFile& plain = *findRunFile(files, FileRole::Bulletin, 0);
    RunFile& ansi = *findRunFile(files, FileRole::Bulletin, 1);
    RunFile& avatar = *findRunFile(files, FileRole::Bulletin, 2);
    // Every output is tried, whatever became of the one before.
    bool all = told(writePlainBulletin(settings, layout, indexFiles, plain), plain, console);
    all = told(writeAnsiBulletin(settings, layout, colours, indexFiles, ansi), ansi, console) && all;
    all = told(writeAvatarBulletin(settings, layout, colours, indexFiles, avatar), avatar, console) && all;
    RankingsHeading heading{settings.title, clock.time, settings.period, std::nullopt, std::nullopt,
                            settings.listLength};
    if (!countsLifetime(settings.period)) heading.from = period.from;
    heading.to = period.to;
    if (RunFile* json = findRunFile(files, FileRole::Json))
        all = told(writeRankingsJson(heading, indexFiles, *json), *json, console) && all;
    if (RunFile* page = findRunFile(files, FileRole::Page))
        all = told(writeRankingsPage(heading, colours, indexFiles, *page), *page, console) && all;
    if (!settings.templates.empty()) {
        TemplateValues values{templateRankings(indexFiles, settings.listLength), settings.title, clock.today,
                              settings.period, heading.from};
        for (std::size_t at = 0; at < settings.templates.size(); ++at) {
            RunFile& out = *findRunFile(files, FileRole::TemplateBulletin, at);
            all = told(writeTemplateBulletin(*findRunFile(files, FileRole::Template, at), values, out), out, console) &&
                  all;
        }
    }
    if (recording(period)) {
        RunFile& history = *findRunFile(files, FileRole::History);
        all = told(writeHistory(history, period), history, console) && all;
    }
    // Each was synced before its rename; the directories that several of
    // them share are synced once, after the last.
    std::vector<const ReplacementFile*> published;
    for (const RunFile& file : files.rows)
        if (file.opened && !file.failure && factsOf(file.role).written) published.push_back(&file.file);
    syncDirectories(published);
    return all;
}

}  // namespace brennik
