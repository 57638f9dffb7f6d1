// The ranking and publishing stages of a run, each one call from main.

#include "run/run_stages.hpp"

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/avatar_bulletin.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "ranking/candidate_table.hpp"
#include "core/failure.hpp"
#include "run/run_texts.hpp"

namespace brennik {

DirectoryLock lockBoard(Console& console, unsigned waitSeconds) {
    DirectoryLock lock;
    if (tryLockCurrentDirectory(lock) != LockState::Busy) return lock;
    showWaitingForAnotherRun(console);
    if (waitForLock(lock, waitSeconds) == LockState::Busy) throw Failure{"Error: Another run holds this directory.\n"};
    return lock;
}

IndexFiles rankBoard(UserFile& users, const RunSettings& settings, Console& console) {
    CandidateTable table = prepareCandidateTable(users, settings, console);
    return {runRankingPass(Category::Callers, table, users, settings, console),
            runRankingPass(Category::Downloaders, table, users, settings, console),
            runRankingPass(Category::Uploaders, table, users, settings, console)};
}

bool publishBulletins(const RunSettings& settings, const ColourScheme& colours, const IndexFiles& indexFiles) {
    BulletinLayout layout = computeBulletinLayout(settings.title);
    // Every bulletin is tried, whatever became of the one before.
    bool plain = writePlainBulletin(settings, layout, indexFiles);
    bool ansi = writeAnsiBulletin(settings, layout, colours, indexFiles);
    bool avatar = writeAvatarBulletin(settings, layout, colours, indexFiles);
    return plain && ansi && avatar;
}

}  // namespace brennik
