// SPDX-License-Identifier: MIT
// The one type of a file the run touches and the one table of what each kind
// of file is to the run: how an output's new file is opened, started and put
// in place, and the messages each is told with.

#include "core/run_file.hpp"

#include "platform/error_text.hpp"

namespace brennik {

namespace {

// By FileRole.
constexpr std::array<RoleFacts, 9> kRoles = {{
    {false, false, FileLead::OpenFailure, FileLead::ReadError, kIsTheUserFile},
    {false, false, FileLead::ControlFile, FileLead::ReadError, kIsTheControlFile},
    {true, false, FileLead::OpenFailure, FileLead::WriteError, kIsTheHistory},
    {true, false, FileLead::OpenFailure, FileLead::WriteError, kIsAnIndexFile},
    {false, false, FileLead::OpenFailure, FileLead::ReadError, kIsATemplate},
    {true, true, FileLead::OpenError, FileLead::WriteError, kIsAnotherOutput},
    {true, true, FileLead::OpenError, FileLead::WriteError, kIsAnotherOutput},
    {true, true, FileLead::OpenError, FileLead::WriteError, kIsAnotherOutput},
    {true, true, FileLead::OpenError, FileLead::WriteError, kIsAnotherOutput},
}};

}  // namespace

const RoleFacts& factsOf(FileRole role) { return kRoles[static_cast<std::size_t>(role)]; }

RunFile& addRunFile(RunFiles& files, FileRole role, std::string name) {
    RunFile& file = files.rows.emplace_back();
    file.role = role;
    file.name = std::move(name);
    return file;
}

RunFile* findRunFile(RunFiles& files, FileRole role, std::size_t nth) {
    for (RunFile& file : files.rows)
        if (file.role == role && nth-- == 0) return &file;
    return nullptr;
}

const RunFile* findRunFile(const RunFiles& files, FileRole role, std::size_t nth) {
    return findRunFile(const_cast<RunFiles&>(files), role, nth);
}

void openOutput(RunFile& output) {
    output.file.ownerOnly = output.role == FileRole::History;
    output.opened = output.place && output.error == 0 && openReplacement(output.file, *output.place);
    if (!output.opened && output.error == 0) output.error = output.file.error;
}

bool startOutput(RunFile& output) {
    if (output.opened) return true;
    output.failure = fileFailure(factsOf(output.role).openLead, output.name, errorText(output.error));
    return false;
}

bool finishOutput(RunFile& output) {
    if (commitReplacement(output.file)) return true;
    output.failure = fileFailure(factsOf(output.role).writeLead, output.name, errorText(output.file.error));
    return false;
}

}  // namespace brennik
