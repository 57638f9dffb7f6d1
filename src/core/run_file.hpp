// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "platform/file.hpp"
#include "platform/path_resolver.hpp"
#include "platform/replacement_file.hpp"

namespace brennik {

// What a file is to the run. Each says how the file is met: whether the run
// writes it, the leads of the messages it is told with, and what an output
// that would land on it is told.
enum class FileRole { UserFile, ControlFile, History, IndexFile, Template, Bulletin, Json, Page, TemplateBulletin };

struct RoleFacts {
    bool written;         // the run makes it (an index file: as a scratch file)
    bool published;       // an output the control file names, trusted and told at its turn
    FileLead openLead;    // "Open error on %s." and the like
    FileLead writeLead;   // "Write Error on %s."
    int landedOn;         // the reason given to an output that would replace it
};
const RoleFacts& factsOf(FileRole role);

// One file of the run, input or output: its name as the run's messages give
// it, where it was found, why it is not to be used where it is not, and, for
// a file the run writes, its new content until it is put in place.
struct RunFile {
    FileRole role = FileRole::Bulletin;
    std::string name;
    std::optional<Place> place;  // where it lies or is to be made; none: error says why
    FileIdentity placeDirectory; // the place's directory, as it was when the place was found
    int error = 0;               // errno, or one of the run's own reasons
    FileIdentity entry;          // what stood at the place when it was found
    File input;                  // a file the run reads, while it holds it open
    std::vector<std::uint8_t> content;  // a file read whole before the run is confined (a template)
    // A file the run writes.
    ReplacementFile file;
    bool opened = false;
    std::optional<Failure> failure;  // what is to be told of it at its turn

    RunFile() = default;
    RunFile(RunFile&&) = delete;
};

// Every file of a run, in the order the rules meet them: the inputs, then the
// outputs, each output after those it could be confused with. Rows never
// move, so a row may be held by reference for the whole run.
struct RunFiles {
    std::deque<RunFile> rows;
};

RunFile& addRunFile(RunFiles& files, FileRole role, std::string name);

// The nth row of a role (the renderings are rows 0, 1 and 2 of Bulletin);
// nullptr where there is none.
RunFile* findRunFile(RunFiles& files, FileRole role, std::size_t nth = 0);
const RunFile* findRunFile(const RunFiles& files, FileRole role, std::size_t nth = 0);

// Opens an output's new file at its place (nothing: the place could not be
// found or may not be written, for that reason); what fails is told at its
// turn. A history's new file is private to its owner.
void openOutput(RunFile& output);

// An output's turn: false, with its open lead ("Open error on %s.") as its
// failure, when it could not be opened; that output is skipped and the run
// goes on.
bool startOutput(RunFile& output);

// Puts the finished output in place of the old file, or leaves the old one as
// it was, gives false and has its write lead ("Write Error on %s.") as its
// failure.
bool finishOutput(RunFile& output);

}  // namespace brennik
