// SPDX-License-Identifier: MIT
// The locking, ranking and publishing stages of a run, each one call from main.

#include "run/run_stages.hpp"

#include <array>
#include <cerrno>
#include <vector>

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/avatar_bulletin.hpp"
#include "bulletin/plain_bulletin.hpp"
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

void confineRun(const File& board, BulletinPlaces& places) {
    std::vector<const Place*> destinations;
    std::vector<std::size_t> renderings;
    for (std::size_t at = 0; at < places.of.size(); ++at) {
        if (!places.of[at]) continue;
        destinations.push_back(&*places.of[at]);
        renderings.push_back(at);
    }
    FileConfinement confined = confineFileAccess(board, destinations);
    if (confined.failed) cannotConfine("Landlock", confined.error);
    for (std::size_t i = 0; i < renderings.size(); ++i) {
        if (!confined.refused[i]) continue;
        places.of[renderings[i]].reset();
        places.error[renderings[i]] = kPlaceNotConfined;
    }
}

IndexFiles rankBoard(UserFile& users, const RunSettings& settings, Console& console, const File& board) {
    CandidateTable table = prepareCandidateTable(users, settings, console);
    return {runRankingPass(Category::Callers, table, users, settings, console, board),
            runRankingPass(Category::Downloaders, table, users, settings, console, board),
            runRankingPass(Category::Uploaders, table, users, settings, console, board)};
}

namespace {

// A bulletin's outcome, told as soon as its writer has run.
bool told(bool written, const Bulletin& bulletin, Console& console) {
    if (bulletin.failure) reportFailure(console, *bulletin.failure);
    return written;
}

}  // namespace

void openBulletins(Bulletins& bulletins, const RunSettings& settings, const BulletinPlaces& places) {
    for (Rendering rendering : {Rendering::Plain, Rendering::Ansi, Rendering::Avatar}) {
        std::size_t at = static_cast<std::size_t>(rendering);
        openBulletin(bulletins[at], places.of[at], places.error[at], bulletinName(settings.baseName, rendering));
    }
}

void confineToOpenFiles() {
    if (!forbidNewOpens()) cannotConfine("Landlock", errno);
    if (!dropCapabilities()) cannotConfine("capabilities", errno);
}

bool publishBulletins(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles,
                      Bulletins& bulletins, Console& console) {
    BulletinLayout layout = computeBulletinLayout(settings.title);
    // Every bulletin is tried, whatever became of the one before.
    std::array<bool, 3> made = {
        told(writePlainBulletin(settings, layout, indexFiles, bulletins[0]), bulletins[0], console),
        told(writeAnsiBulletin(settings, layout, colours, indexFiles, bulletins[1]), bulletins[1], console),
        told(writeAvatarBulletin(settings, layout, colours, indexFiles, bulletins[2]), bulletins[2], console)};
    // Each was synced before its rename; the directories that two or three
    // of them share are synced once, after the last.
    std::vector<const ReplacementFile*> published;
    for (std::size_t at = 0; at < made.size(); ++at)
        if (made[at]) published.push_back(&bulletins[at].file);
    syncDirectories(published);
    return made[0] && made[1] && made[2];
}

}  // namespace brennik
