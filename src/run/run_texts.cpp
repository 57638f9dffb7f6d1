// The console texts of the run as a whole. Their line ends, "\r\n" and "\n\r"
// alike, are part of the texts and stay as they are.

#include "run/run_texts.hpp"

namespace brennik {

void showBanner(Console& console) {
    setTextColour(console, 14);
    writeText(console, "\r\n           Brennik 3.0 - Opus CBCS Top Users Bulletin Generator\n\r\n\r");
    writeText(console, "           Top callers, downloaders and uploaders of your board\n\r\n\r");
    setTextColour(console, 11);
}

void showUsage(Console& console) {
    setTextColour(console, 10);
    writeText(console, "\r\nUsage:  Brennik [-?] [-S] [{-U n}] [{-F CtlFile}]\n\r\n\r");
    writeText(console, "        Where:\n\r\n\r");
    writeText(console, "        -S         - Include the SysOp in the list.\r\n");
    writeText(console, "                     Default is no SysOp.\n\r\n\r");
    writeText(console, "        -U n       - Include n users in the list.  A\r\n");
    writeText(console, "                     value from 10 - 64000 may be used.\r\n");
    writeText(console, "                     Default is 20 users.\r\n\r\n");
    writeText(console, "        -F CtlFile - Use an alternate control file.\r\n");
    writeText(console, "                     Default file is BRENNIK.CTL.\n\r");
}

void showReadingControlFile(Console& console, std::string_view controlFileName) {
    writeText(console, "\r\nReading Control File ");
    writeText(console, controlFileName);
    writeText(console, ".\r\n\r\n");
}

void showWaitingForAnotherRun(Console& console) {
    writeText(console, "Waiting for another run in this directory...\r\n");
}

void showBuildingBulletins(Console& console) { writeText(console, "Building Bulletin Files..."); }

void showDone(Console& console) { writeText(console, "Done.\r\n"); }

}  // namespace brennik
