// SPDX-License-Identifier: MIT
// The check of a board's control file and user file, as the SysOp runs it
// before the first night: what a run would pass over without a word, told.
// It reads what the run reads, through the run's own stages, and writes
// nothing but its findings.

#include "run/board_check.hpp"

#include <cerrno>
#include <optional>
#include <string>

#include "bulletin/bulletin_file.hpp"
#include "config/colour_scheme.hpp"
#include "config/control_file.hpp"
#include "config/control_notes.hpp"
#include "core/calendar.hpp"
#include "core/control_bytes.hpp"
#include "platform/clock.hpp"
#include "platform/error_text.hpp"
#include "platform/standard_output.hpp"
#include "ranking/candidate_table.hpp"
#include "ranking/history.hpp"

namespace brennik {

namespace {

// What the run would make of the bulletins' places, told at the PATH line
// they come from: each way the run would refuse them, in the order it meets
// them.
std::optional<std::string> placeNote(const RunSettings& settings, const BulletinPlaces& places) {
    bool reached = true, refused = false;
    for (std::size_t at = 0; at < places.of.size(); ++at) {
        reached = reached && places.of[at].has_value();
        refused = refused || places.error[at] == kUntrustedControlFile;
    }
    if (refused) return "PATH: outside the board, and " + errorText(kUntrustedControlFile);
    if (!reached) {
        // Only a directory part can fail: the board directory, and the root,
        // are always at hand.
        std::string_view name = settings.baseName;
        return "PATH: directory " + quoted(name.substr(0, name.rfind('/'))) + " not found";
    }
    return std::nullopt;
}

// The same for the JSON file's place, at its JSON line: a directory part
// missing, or what else the run would say of the name (".", a loop of links).
std::optional<std::string> jsonPlaceNote(const JsonPlace& place) {
    if (!place.wanted || place.of) return std::nullopt;
    if (place.error == kUntrustedControlFile) return "JSON: outside the board, and " + errorText(kUntrustedControlFile);
    std::string_view name = place.name;
    std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos || (place.error != ENOENT && place.error != ENOTDIR))
        return "JSON: " + errorText(place.error);
    return "JSON: directory " + quoted(name.substr(0, slash)) + " not found";
}

// A user file the run could not size its candidate table by.
std::optional<std::string> userFileNote(std::uint32_t records) {
    if (records > 0 && records <= kMaxCandidates) return std::nullopt;
    return std::to_string(records) + " records, a run takes 1 to " + std::to_string(kMaxCandidates);
}

}  // namespace

int checkBoard(RunSettings& settings, UserFile& users, const File& board) {
    ColourScheme colours = defaultColourScheme();
    ControlCheck check = checkControlFile(settings, colours, board);
    BulletinPlaces places = findBulletinPlaces(settings.baseName, board, settings.trustedControlFile);
    // Without a PATH line the bulletins go into the board directory itself,
    // which is always found: a note on the places has its line.
    if (auto note = placeNote(settings, places)) tellAtLine(check, check.pathLine, *note);
    if (auto note = jsonPlaceNote(findJsonPlace(settings.jsonName, board, settings.trustedControlFile))) tellAtLine(check, check.jsonLine, *note);

    std::string told;
    std::string name = withoutControl(settings.controlFileName);
    for (const ControlNote& note : check.notes) told += name + ":" + std::to_string(note.line) + ": " + note.text + "\n";
    auto userNote = userFileNote(userRecordCount(users));
    if (userNote) told += "USER.DAT: " + *userNote + "\n";
    // Only a run with a period reads the history, and only of a user file it can take.
    if (!countsLifetime(settings.period) && !userNote)
        if (auto finding = historyFinding(board, users, settings.period, runClockOf(readClock()).today))
            told += std::string(kHistoryFileName) + ": " + *finding + "\n";
    writeStandardOutput(told);
    return told.empty() ? 0 : 1;
}

}  // namespace brennik
