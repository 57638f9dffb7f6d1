// The locking, ranking and publishing stages of a run, each one call from main.

#include "run/run_stages.hpp"

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/avatar_bulletin.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "core/failure.hpp"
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

IndexFiles rankBoard(UserFile& users, const RunSettings& settings, Console& console, const File& board) {
    CandidateTable table = prepareCandidateTable(users, settings, console);
    return {runRankingPass(Category::Callers, table, users, settings, console, board),
            runRankingPass(Category::Downloaders, table, users, settings, console, board),
            runRankingPass(Category::Uploaders, table, users, settings, console, board)};
}

bool publishBulletins(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles,
                      const BulletinPlaces& places) {
    BulletinLayout layout = computeBulletinLayout(settings.title);
    auto at = [&](Rendering rendering) -> const std::optional<Place>& {
        return places.of[static_cast<std::size_t>(rendering)];
    };
    // Every bulletin is tried, whatever became of the one before.
    bool plain = writePlainBulletin(settings, layout, indexFiles, at(Rendering::Plain));
    bool ansi = writeAnsiBulletin(settings, layout, colours, indexFiles, at(Rendering::Ansi));
    bool avatar = writeAvatarBulletin(settings, layout, colours, indexFiles, at(Rendering::Avatar));
    return plain && ansi && avatar;
}

}  // namespace brennik
