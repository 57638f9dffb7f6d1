// SPDX-License-Identifier: MIT
// The run's files found, trusted and opened by one set of rules, row by row:
// every output is checked against every file before it, so a new kind of
// output is a row of the list and meets every rule at once.

#include "run/run_files.hpp"

#include <cerrno>
#include <utility>

#include "bulletin/bulletin_file.hpp"
#include "bulletin/template_bulletin.hpp"
#include "config/control_notes.hpp"
#include "core/control_bytes.hpp"
#include "platform/ascii_case.hpp"
#include "platform/error_text.hpp"
#include "ranking/history.hpp"
#include "ranking/index_file.hpp"

namespace brennik {

namespace {

// The directory a row's place lies in and the entry's name there.
bool sameName(const RunFile& a, const RunFile& b) {
    return a.place && b.place && a.placeDirectory == b.placeDirectory && equalIgnoringCase(a.place->name, b.place->name);
}

// The earlier file an output would land on, if any.
const RunFile* landsOn(const RunFiles& files, const RunFile& output) {
    for (const RunFile& other : files.rows) {
        if (&other == &output) break;
        // A device or FIFO takes what every output puts into it.
        if (output.entry.special && factsOf(other.role).published) continue;
        if (output.entry.exists() && output.entry == other.entry) return &other;
        if (sameName(output, other)) return &other;
    }
    return nullptr;
}

// Where a row lies, and what stands there: its directory and the entry
// looked at once, for every rule that compares them.
void placeRow(RunFile& file, std::optional<Place> place) {
    file.place = std::move(place);
    if (!file.place) return;
    file.placeDirectory = identityOf(file.place->directory);
    if (file.place->found) file.entry = entryIdentity(file.place->directory, file.place->name);
}

// A file the run reads or makes under a name of its own: where it lies,
// followed through trusted links for a file the run reads.
RunFile& addFoundFile(RunFiles& files, FileRole role, std::string name, const File& board, LastPart last) {
    RunFile& file = addRunFile(files, role, std::move(name));
    std::optional<Place> place = resolvePlace(board, file.name, last);
    if (!place) file.error = errno;
    placeRow(file, std::move(place));
    return file;
}

void addOutput(RunFiles& files, FileRole role, std::string name, const File& board, bool trustedControlFile) {
    RunFile& output = addRunFile(files, role, std::move(name));
    std::optional<Place> place = resolvePlace(board, output.name, LastPart::Replace);
    if (!place) {
        output.error = errno;
        return;
    }
    placeRow(output, std::move(place));
    if (!trustedControlFile && !liesWithin(*output.place, board)) {
        output.error = kUntrustedControlFile;
    } else if (const RunFile* other = landsOn(files, output)) {
        output.error = factsOf(other->role).landedOn;
    }
}

}  // namespace

RunFiles findRunFiles(const RunSettings& settings, const File& board, const File& userFile) {
    RunFiles files;
    addRunFile(files, FileRole::UserFile, "USER.DAT").entry = identityOf(userFile);
    addRunFile(files, FileRole::ControlFile, settings.controlFileName).entry = settings.controlFile;
    if (countsLifetime(settings.period)) {
        // A run of lifetime totals never looks at the history: it keeps the
        // name alone, for no output to take.
        placeRow(addRunFile(files, FileRole::History, std::string(kHistoryFileName)),
                 Place{duplicate(board), std::string(kHistoryFileName), false});
    } else {
        addFoundFile(files, FileRole::History, std::string(kHistoryFileName), board, LastPart::Read);
    }
    for (Category category : {Category::Callers, Category::Downloaders, Category::Uploaders})
        addFoundFile(files, FileRole::IndexFile, std::string(indexFileName(category)), board, LastPart::CreateFresh);
    for (const TemplateSetting& setting : settings.templates)
        addFoundFile(files, FileRole::Template, setting.art, board, LastPart::Read);
    for (Rendering rendering : {Rendering::Plain, Rendering::Ansi, Rendering::Avatar})
        addOutput(files, FileRole::Bulletin, bulletinName(settings.baseName, rendering), board,
                  settings.trustedControlFile);
    if (!settings.jsonName.empty())
        addOutput(files, FileRole::Json, settings.jsonName, board, settings.trustedControlFile);
    if (!settings.pageName.empty())
        addOutput(files, FileRole::Page, settings.pageName, board, settings.trustedControlFile);
    for (const TemplateSetting& setting : settings.templates)
        addOutput(files, FileRole::TemplateBulletin, setting.output, board, settings.trustedControlFile);
    return files;
}

void readRunFiles(RunFiles& files, const RunSettings& settings, const File& board) {
    for (RunFile& file : files.rows)
        if (file.role == FileRole::Template) readTemplate(file, board, settings.trustedControlFile);
}

void openRunFiles(RunFiles& files, const RunSettings& settings, const File& board) {
    readRunFiles(files, settings, board);
    for (RunFile& file : files.rows) {
        if (file.role == FileRole::History) {
            if (countsLifetime(settings.period)) continue;
            file.input = openHistoryInput(file, board);
            openOutput(file);
        } else if (factsOf(file.role).published) {
            openOutput(file);
        }
    }
}

std::vector<const RunFile*> outputDirectories(const RunFiles& files) {
    std::vector<const RunFile*> directories;
    for (const RunFile& file : files.rows) {
        if (!file.opened || file.file.inPlace) continue;
        bool known = false;
        for (const RunFile* seen : directories)
            known = known || seen->placeDirectory == file.placeDirectory;
        if (!known) directories.push_back(&file);
    }
    return directories;
}

std::optional<std::string> placeFinding(const RunFile& output, const char* keyword) {
    std::string lead = std::string(keyword) + ": ";
    switch (output.error) {
        case 0: return std::nullopt;
        case kUntrustedControlFile: return lead + "outside the board, and " + errorText(output.error);
        case kIsTheUserFile:
        case kIsTheControlFile:
        case kIsTheHistory:
        case kIsAnIndexFile:
        case kIsAnotherOutput:
        case kIsATemplate: return lead + withoutControl(output.name) + ": " + errorText(output.error);
        default: break;
    }
    std::string_view name = output.name;
    std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos || (output.error != ENOENT && output.error != ENOTDIR))
        return lead + errorText(output.error);
    return lead + "directory " + quoted(name.substr(0, slash)) + " not found";
}

}  // namespace brennik
