// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/run_file.hpp"
#include "core/run_settings.hpp"
#include "platform/file.hpp"
#include "ranking/user_file.hpp"

namespace brennik {

// The list of a run's files, found once, before the run is confined: USER.DAT
// and the control file as they were read, the board's history and the index
// files where they lie, and every output where the control file puts it (the
// three renderings, then the JSON file, the page and the templates' bulletins
// where the control file names them).
//
// An output is not to be written (its row's error says why, and it is told
// at its turn) where its directory cannot be reached, where an untrusted
// control file puts it outside the board, and where it would land on another
// file of the run, as the file system stands: by the directory and the entry
// actually found ("./USER.DAT", "bullets/../user.dat" and a trusted link to
// it are all the user file), or, for a file still to be made, by its
// directory and its name without regard to case. A device or FIFO that two
// outputs share is written by both.
RunFiles findRunFiles(const RunSettings& settings, const File& board, const File& userFile);

// Reads the files the run takes whole before it is confined: its templates
// (what keeps one from being read is kept in its row, told at its turn).
void readRunFiles(RunFiles& files, const RunSettings& settings, const File& board);

// Opens what the run will read and write while it may still open files, its
// templates read first (readRunFiles): a run with a period opens the history
// for reading (throws "Open failure on BRENNIK.HST." where it cannot be
// opened, is not a regular file, or is not trusted: it must be the running
// user's, root's or the board directory's owner's, and writable by no one
// else); every output's new file is opened (what fails is told at its turn).
// A run with a period opens the history's new file too, in case it records a
// snapshot.
void openRunFiles(RunFiles& files, const RunSettings& settings, const File& board);

// The directories the outputs still to be written will be named in, each
// once (a device or FIFO needs none: it is written into where it stands).
std::vector<const RunFile*> outputDirectories(const RunFiles& files);

// What --check tells of an output's place, as the run would meet it: nothing
// where the run may write it. "KEY" is the control file's keyword.
std::optional<std::string> placeFinding(const RunFile& output, const char* keyword);

}  // namespace brennik
