// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "core/console.hpp"
#include "core/failure.hpp"
#include "run/command_line.hpp"

namespace brennik {

// The banner in yellow, leaving the console in light cyan for the rest of the run.
void showBanner(Console& console);

// The usage screen in light green, below the banner; gives the exit status, 0.
int showUsage(Console& console);

// --help (the usage screen's text with plain line ends, then the options of
// today and the manual page) or --version (the program and its version, and
// what confines it) on standard output; gives the exit status, 0.
int showInformation(InformationRequest request);

// A failure's message on standard output and, where its cause is known, one
// line on the console right after it: "brennik: NAME: CAUSE", on a line of
// its own. The run's report (writeRunReport) gets the two as one line,
// "MESSAGE (CAUSE)", for the program that started the run to pass on.
void reportFailure(Console& console, const Failure& failure);

void showReadingControlFile(Console& console, std::string_view controlFileName);

void showWaitingForAnotherRun(Console& console);

// A run with a period: the day its counts start from (and, for the standings
// of the period before this one, the day they end at: empty for none), or,
// on the first run of all, that the history starts now and no one is listed
// yet; and what it notes of the history on the way.
void showCountingFrom(Console& console, std::string_view fromDate, std::string_view toDate);
void showHistoryStarted(Console& console, std::string_view historyName);
void showHistoryNote(Console& console, std::string_view historyName, std::string_view note);

// "Building Bulletin Files..." and, when all is written, "Done." on the same line.
void showBuildingBulletins(Console& console);
void showDone(Console& console);

}  // namespace brennik
