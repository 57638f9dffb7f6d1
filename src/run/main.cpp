// SPDX-License-Identifier: MIT
// Brennik: ranks the users of an Opus CBCS board by calls, downloads and
// uploads and publishes the rankings as one top-users bulletin in plain text,
// ANSI and AVATAR. The run is one fixed sequence of stages; a fault in any of
// them ends it with a message on standard output and exit status 1, and so
// does a bulletin that could not be made, once the others are written. With
// "--check" the run goes as far as its control file, its places and its
// user file and history, says on standard output what it would pass over or
// refuse, and writes nothing.

#include <new>
#include <string_view>
#include <vector>

#include "config/control_file.hpp"
#include "platform/confinement.hpp"
#include "platform/path_resolver.hpp"
#include "platform/process_guard.hpp"
#include "platform/standard_output.hpp"
#include "ranking/index_file.hpp"
#include "ranking/user_file.hpp"
#include "run/board_check.hpp"
#include "run/command_line.hpp"
#include "core/console.hpp"
#include "core/failure.hpp"
#include "core/run_settings.hpp"
#include "run/run_stages.hpp"
#include "run/run_texts.hpp"

using namespace brennik;

int main(int argc, char* argv[]) {
    openMissingStandardStreams();
    installSignalHandling();
    installSystemCallFilter();
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (auto request = informationRequest(arguments)) return showInformation(*request);
    RunMode mode = takeRunMode(arguments);
    // A check tells only what it finds: its console is never opened.
    Console console;
    if (mode == RunMode::Run) openConsole(console);
    try {
        RunSettings settings;
        clearScreen(console);
        File board = openStartDirectory();
        UserFile users;
        openUserFile(users, board);
        showBanner(console);
        if (readCommandLine(arguments, settings, console) == RunRequest::ShowUsage)
            return mode == RunMode::Check ? showInformation(InformationRequest::Help) : showUsage(console);
        if (mode == RunMode::Check) return checkBoard(settings, users, board);
        ColourScheme colours = defaultColourScheme();
        showReadingControlFile(console, settings.controlFileName);
        readControlFile(settings, colours, board);

        // Other nodes of the board wait here until this run has ended.
        DirectoryLock boardLock = lockBoard(console, board);
        RunClock clock = dateTheRun(settings);
        RunFiles files = prepareRunFiles(settings, board, users);
        IndexFiles indexFiles = prepareIndexFiles(board);
        confineRun(board, files);
        DayStep period = startPeriod(files, users, settings, clock, console);
        rankBoard(users, settings, console, indexFiles, period);
        closeUserFile(users);
        confineToPublishing(files, indexFiles, period);

        showBuildingBulletins(console);
        bool published = publishRun(settings, colours, indexFiles, files, console, clock, period);
        removeIndexFiles(indexFiles);
        showDone(console);
        return published ? 0 : 1;
    } catch (const Failure& failure) {
        reportFailure(console, failure);
        return 1;
    } catch (const std::bad_alloc&) {
        writeStandardOutput("Not enough memory for buffers available.\n");
        return 1;
    } catch (...) {
        // Nothing else is thrown on purpose; whatever it was, it is one
        // message and status 1, never an abort.
        writeStandardOutput("Error:  Unexpected failure.\n");
        return 1;
    }
}
