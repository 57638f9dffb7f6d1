// SPDX-License-Identifier: MIT
// The console texts of the run as a whole. Their line ends, "\r\n" and "\n\r"
// alike, are part of the texts and stay as they are.

#include "run/run_texts.hpp"

#include <string>

#include "core/control_bytes.hpp"
#include "core/version.hpp"
#include "platform/confinement.hpp"
#include "platform/standard_output.hpp"

namespace brennik {

void showBanner(Console& console) {
    setTextColour(console, 14);
    writeText(console, "\r\n           Brennik 3.0 - Opus CBCS Top Users Bulletin Generator\n\r\n\r");
    writeText(console, "           Top callers, downloaders and uploaders of your board\n\r\n\r");
    setTextColour(console, 11);
}

namespace {

// Serves two readers: showUsage writes it as it stands, and showInformation drops its first two
// characters and every '\r'. So it has to begin with "\r\n", and each line end in it, whichever
// way round, has to hold exactly one '\n'.
constexpr std::string_view kUsage =
    "\r\nUsage:  Brennik [-?] [-S] [{-U n}] [{-F CtlFile}]\n\r\n\r"
    "        Where:\n\r\n\r"
    "        -S         - Include the SysOp in the list.\r\n"
    "                     Default is no SysOp.\n\r\n\r"
    "        -U n       - Include n users in the list.  A\r\n"
    "                     value from 10 - 64000 may be used.\r\n"
    "                     Default is 20 users.\r\n\r\n"
    "        -F CtlFile - Use an alternate control file.\r\n"
    "                     Default file is BRENNIK.CTL.\n\r";

// What --help says behind the usage screen's text, in its layout.
constexpr std::string_view kMoreHelp =
    "\n"
    "        --check    - With the options above: check the\n"
    "                     control file and USER.DAT and write\n"
    "                     nothing. A line for each line a run\n"
    "                     would pass over or cut; status 1 then.\n"
    "\n"
    "        --help     - Show this text.\n"
    "\n"
    "        --version  - Show the version and what confines\n"
    "                     a run on this host.\n"
    "\n"
    "See brennik(1) and brennik.ctl(5).\n";

}  // namespace

// Sets the colour for itself and leaves it set. The 0 it gives is meant as the program's exit
// status, as for showInformation.
int showUsage(Console& console) {
    setTextColour(console, 10);
    writeText(console, kUsage);
    return 0;
}

// Takes no console and sets no colour, so its text can go through a pipe. Any request other than
// Version gets the help text.
int showInformation(InformationRequest request) {
    if (request == InformationRequest::Version) {
        std::string version = "brennik " + std::string(kVersion);
        // Settled when the program is built: the package's version is added only where there is
        // one and it differs from kVersion, so that the line never gives the same version twice.
        if constexpr (!kPackageVersion.empty() && kPackageVersion != kVersion)
            version += " (package " + std::string(kPackageVersion) + ")";
        writeStandardOutput(version + "\n" + confinementReport() + "\n");
        return 0;
    }
    // The console's moves spelled out become plain line ends.
    std::string usage;
    // Without its first two characters the text begins at "Usage:". Dropping each '\r' turns
    // "\n\r\n\r" and "\r\n\r\n" alike into "\n\n", which is one blank line.
    for (char c : kUsage.substr(2))
        if (c != '\r') usage += c;
    writeStandardOutput(usage + std::string(kMoreHelp));
    return 0;
}

// The order matters: the message and the report go out for every failure, and only one with a
// cause goes on to the console line.
void reportFailure(Console& console, const Failure& failure) {
    writeStandardOutput(failure.message);
    // The message's own line ends and bell are its layout on a screen, not words.
    std::string reported;
    // The cast keeps bytes from 0x80 up, which are negative where char is signed and would be
    // dropped with the control bytes. "Error: Cannot confine this run.\n" with the cause X is
    // reported as "Error: Cannot confine this run. (X)".
    for (char c : failure.message)
        if (static_cast<unsigned char>(c) >= 0x20) reported += c;
    if (!failure.cause.empty()) reported += " (" + failure.cause + ")";
    writeRunReport(reported);
    if (failure.cause.empty()) return;
    // A failure can come while a line is still unfinished, as after "Building Bulletin Files...",
    // so that line is ended first.
    if (!console.atLineStart) writeText(console, "\r\n");
    writeText(console, "brennik: " + withoutControl(failure.name) + ": " + failure.cause + "\r\n");
}

void showReadingControlFile(Console& console, std::string_view controlFileName) {
    writeText(console, "\r\nReading Control File ");
    writeText(console, controlFileName);
    writeText(console, ".\r\n\r\n");
}

void showWaitingForAnotherRun(Console& console) {
    writeText(console, "Waiting for another run in this directory...\r\n");
}

void showCountingFrom(Console& console, std::string_view fromDate, std::string_view toDate) {
    writeText(console, "Counting from ");
    writeText(console, fromDate);
    // startPeriod passes an empty string where the step has no last day; the sentence then ends
    // after the first date.
    if (!toDate.empty()) {
        writeText(console, " to ");
        writeText(console, toDate);
    }
    writeText(console, ".\r\n\r\n");
}

// Adds the full stop itself, so the note comes without one. It ends with a single line end,
// because startPeriod follows it at once with showHistoryStarted or showCountingFrom, which close
// with a blank line.
void showHistoryNote(Console& console, std::string_view historyName, std::string_view note) {
    writeText(console, historyName);
    writeText(console, ": ");
    writeText(console, note);
    writeText(console, ".\r\n");
}

void showHistoryStarted(Console& console, std::string_view historyName) {
    writeText(console, "Starting the history ");
    writeText(console, historyName);
    writeText(console, ": nothing to count yet, no one is listed.\r\n\r\n");
}

// Left without a line end on purpose: showDone completes the line.
void showBuildingBulletins(Console& console) { writeText(console, "Building Bulletin Files..."); }

void showDone(Console& console) { writeText(console, "Done.\r\n"); }

}  // namespace brennik
