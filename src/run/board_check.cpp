// SPDX-License-Identifier: MIT
// The check of a board's control file and user file, as the SysOp runs it
// before the first night: what a run would pass over without a word, told.
// It reads what the run reads, through the run's own stages, and writes
// nothing but its findings.

#include "run/board_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>
#include <string>

#include "config/colour_scheme.hpp"
#include "config/control_file.hpp"
#include "config/control_notes.hpp"
#include "core/control_bytes.hpp"
#include "core/calendar.hpp"
#include "platform/clock.hpp"
#include "platform/error_text.hpp"
#include "platform/standard_output.hpp"
#include "ranking/candidate_table.hpp"
#include "bulletin/template_art.hpp"
#include "bulletin/template_bulletin.hpp"
#include "ranking/history.hpp"
#include "run/run_files.hpp"

namespace brennik {

namespace {

// What the run would make of its outputs' places, each told at the line of
// the keyword it comes from, once however many files the line names.
void tellPlaces(ControlCheck& check, const RunFiles& files) {
    std::vector<std::string> told;
    struct Keyword {
        FileRole role;
        const char* keyword;
        std::uint32_t ControlCheck::*line;
    };
    constexpr Keyword kKeywords[] = {{FileRole::Bulletin, "PATH", &ControlCheck::pathLine},
                                     {FileRole::Json, "JSON", &ControlCheck::jsonLine},
                                     {FileRole::Page, "PAGE", &ControlCheck::pageLine}};
    for (const RunFile& file : files.rows) {
        for (const Keyword& k : kKeywords) {
            if (file.role != k.role) continue;
            auto finding = placeFinding(file, k.keyword);
            if (!finding || std::find(told.begin(), told.end(), *finding) != told.end()) continue;
            told.push_back(*finding);
            tellAtLine(check, check.*k.line, *finding);
        }
    }
}

// Each template as a run reads it: what keeps it from being read, or its
// bulletin from its place, told at its TEMPLATE line, and what the template
// itself holds that a run would pass over, "NAME:LINE: WHAT".
std::string templateFindings(const RunSettings& settings, ControlCheck& check, const RunFiles& files) {
    std::string told;
    for (std::size_t at = 0; at < settings.templates.size(); ++at) {
        const RunFile& art = *findRunFile(files, FileRole::Template, at);
        const RunFile& bulletin = *findRunFile(files, FileRole::TemplateBulletin, at);
        std::uint32_t line = check.templateLines[at];
        if (art.failure) {
            tellAtLine(check, line, "TEMPLATE " + quoted(art.name) + " cannot be read: " + art.failure->cause);
            continue;
        }
        if (auto finding = placeFinding(bulletin, "TEMPLATE")) tellAtLine(check, line, *finding);
        for (const ArtFinding& finding : checkArt(art.content, artKindOf(art.name), settings.listLength))
            told += withoutControl(art.name) + ":" + std::to_string(finding.line) + ": " + finding.text + "\n";
    }
    return told;
}

// A user file the run could not size its candidate table by.
std::optional<std::string> userFileNote(std::uint32_t records) {
    if (takesUserFile(records)) return std::nullopt;
    return std::to_string(records) + " records, a run takes 1 to " + std::to_string(kMaxCandidates);
}

}  // namespace

int checkBoard(RunSettings& settings, UserFile& users, const File& board) {
    ColourScheme colours = defaultColourScheme();
    ControlCheck check = checkControlFile(settings, colours, board);
    RunFiles files = findRunFiles(settings, board, users.file);
    readRunFiles(files, settings, board);
    // Without a PATH line the bulletins go into the board directory itself:
    // a note on their places is told at line 0 then.
    tellPlaces(check, files);
    std::string templates = templateFindings(settings, check, files);

    std::string told;
    std::string name = withoutControl(settings.controlFileName);
    for (const ControlNote& note : check.notes) told += name + ":" + std::to_string(note.line) + ": " + note.text + "\n";
    told += templates;
    if (auto note = userFileNote(userRecordCount(users))) told += "USER.DAT: " + *note + "\n";
    // Only a run with a period reads the history.
    if (!countsLifetime(settings.period))
        if (auto finding = historyFinding(*findRunFile(files, FileRole::History), board, users, settings.period,
                                          runClockOf(readClock()).today))
            told += std::string(kHistoryFileName) + ": " + *finding + "\n";
    writeStandardOutput(told);
    return told.empty() ? 0 : 1;
}

}  // namespace brennik
