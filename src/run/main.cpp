// Brennik: ranks the users of an Opus CBCS board by calls, downloads and
// uploads and publishes the rankings as one top-users bulletin in plain text,
// ANSI and AVATAR. The run is one fixed sequence of stages; a fault in any of
// them ends it with a message on standard output and exit status 1.

#include <new>
#include <string_view>
#include <vector>

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/avatar_bulletin.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "config/control_file.hpp"
#include "platform/standard_output.hpp"
#include "ranking/candidate_table.hpp"
#include "ranking/ranking_pass.hpp"
#include "ranking/user_file.hpp"
#include "run/command_line.hpp"
#include "run/console.hpp"
#include "run/failure.hpp"
#include "run/run_settings.hpp"
#include "run/run_texts.hpp"

using namespace brennik;

int main(int argc, char* argv[]) {
    Console console;
    openConsole(console);
    try {
        std::vector<std::string_view> arguments(argv + 1, argv + argc);
        RunSettings settings;
        clearScreen(console);
        UserFile users;
        openUserFile(users);
        showBanner(console);
        if (readCommandLine(arguments, settings, console) == CommandLine::ShowUsage) {
            showUsage(console);
            return 0;
        }
        ColourScheme colours = defaultColourScheme();
        showReadingControlFile(console, settings.controlFileName);
        readControlFile(settings, colours);

        CandidateTable table = prepareCandidateTable(users, settings, console);
        IndexFiles indexFiles = {runRankingPass(Category::Callers, table, users, settings, console),
                                 runRankingPass(Category::Downloaders, table, users, settings, console),
                                 runRankingPass(Category::Uploaders, table, users, settings, console)};
        closeUserFile(users);

        showBuildingBulletins(console);
        BulletinLayout layout = computeBulletinLayout(settings.title);
        writePlainBulletin(settings, layout, indexFiles);
        writeAnsiBulletin(settings, layout, colours, indexFiles);
        writeAvatarBulletin(settings, layout, colours, indexFiles);
        removeIndexFiles(indexFiles);
        showDone(console);
        return 0;
    } catch (const Failure& failure) {
        writeStandardOutput(failure.message);
        return failure.status;
    } catch (const std::bad_alloc&) {
        writeStandardOutput("Not enough memory for buffers available.\n");
        return 1;
    }
}
