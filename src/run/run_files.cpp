// SPDX-License-Identifier: MIT
// The run's files found, trusted and opened by one set of rules, row by row:
// every output is checked against every file before it, so a new kind of
// output is a row of the list and meets every rule at once.

#include "run/run_files.hpp"

#include <cerrno>
#include <sys/stat.h>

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
    return a.place && b.place && identityOf(a.place->directory) == identityOf(b.place->directory) &&
           equalIgnoringCase(a.place->name, b.place->name);
}

bool isSpecialEntry(const RunFile& file) {
    struct stat info {};
    return file.place && file.place->found &&
           ::fstatat(file.place->directory.fd, file.place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           isSpecialFile(info.st_mode);
}

// The earlier file an output would land on, if any.
const RunFile* landsOn(const RunFiles& files, const RunFile& output) {
    bool special = isSpecialEntry(output);
    for (const RunFile& other : files.rows) {
        if (&other == &output) break;
        // A device or FIFO takes what every output puts into it.
        if (special && factsOf(other.role).published) continue;
        if (output.entry.exists() && output.entry == other.entry) return &other;
        if (sameName(output, other)) return &other;
    }
    return nullptr;
}

void findEntry(RunFile& file) {
    if (file.place && file.place->found) file.entry = entryIdentity(file.place->directory, file.place->name);
}

// A file the run reads or makes under a name of its own: where it lies,
// followed through trusted links for a file the run reads.
RunFile& addFoundFile(RunFiles& files, FileRole role, std::string name, const File& board, LastPart last) {
    RunFile& file = addRunFile(files, role, std::move(name));
    file.place = resolvePlace(board, file.name, last);
    if (!file.place) file.error = errno;
    findEntry(file);
    return file;
}

void addOutput(RunFiles& files, FileRole role, std::string name, const File& board, bool trustedControlFile) {
    RunFile& output = addRunFile(files, role, std::move(name));
    output.place = resolvePlace(board, output.name, LastPart::Replace);
    if (!output.place) {
        output.error = errno;
        return;
    }
    findEntry(output);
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
        addRunFile(files, FileRole::History, std::string(kHistoryFileName)).place =
            Place{duplicate(board), std::string(kHistoryFileName), false};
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
            known = known || identityOf(seen->file.directory) == identityOf(file.file.directory);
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
