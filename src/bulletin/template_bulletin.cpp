// SPDX-License-Identifier: MIT
// Bulletins of the SysOp's own art: a template read whole before the run is
// confined, its fields filled from the index files, and the result published
// as a bulletin is, durably and in place of the old one. Filling is a pure
// function of the template and the run's values, so that the tests and the
// fuzzer can hold it to its columns.

#include "bulletin/template_bulletin.hpp"

#include <algorithm>
#include <cerrno>

#include "bulletin/grid_geometry.hpp"
#include "core/control_bytes.hpp"
#include "platform/error_text.hpp"

namespace brennik {

namespace {

std::string leftAligned(std::string_view text, unsigned width) {
    std::string shown = withoutControl(text.substr(0, width));
    shown.resize(width, ' ');
    return shown;
}

// A number is never cut: one wider than its field would show another number.
std::string rightAligned(std::string_view text, unsigned width) {
    if (text.size() > width) return std::string(width, '*');
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string fieldText(const TemplateField& field, const TemplateValues& values) {
    const std::vector<TemplateEntry>& ranked = values.ranked[static_cast<std::size_t>(field.category)];
    const TemplateEntry* entry = field.rank >= 1 && field.rank <= ranked.size() ? &ranked[field.rank - 1] : nullptr;
    switch (field.kind) {
        case FieldKind::Name: return leftAligned(entry ? std::string_view(entry->name) : std::string_view(), field.width);
        case FieldKind::Count: {
            if (!entry) return std::string(field.width, ' ');
            // Kilobytes with their K, as the bulletins' cells show them.
            std::string count = std::to_string(entry->count) + (grid::columnOf(field.category).kilobytes ? "K" : "");
            return rightAligned(count, field.width);
        }
        case FieldKind::Title: return leftAligned(values.title, field.width);
        case FieldKind::Date: return leftAligned(isoDate(values.today), field.width);
        case FieldKind::Period: return leftAligned(periodText(values.period), field.width);
        case FieldKind::From:
        default: return leftAligned(values.from ? isoDate(*values.from) : std::string(), field.width);
    }
}

}  // namespace

std::string renderTemplate(std::span<const std::uint8_t> art, ArtKind kind, const TemplateValues& values) {
    std::string out;
    out.reserve(art.size());
    ArtReader reader = readArt(art, kind);
    while (auto piece = nextArtPiece(reader)) {
        switch (piece->kind) {
            case PieceKind::Field: out += fieldText(piece->field, values); break;
            case PieceKind::At: out += '@'; break;
            case PieceKind::Text:
            case PieceKind::Code:
            case PieceKind::Unread:
            default: out += piece->bytes; break;
        }
    }
    return out;
}

std::array<std::vector<TemplateEntry>, 3> templateRankings(const IndexFiles& indexFiles, unsigned listLength) {
    std::array<std::vector<TemplateEntry>, 3> ranked;
    const std::size_t most = std::min(listLength, kHighestFieldRank);
    for (const IndexFile& index : indexFiles) {
        std::vector<TemplateEntry>& entries = ranked[static_cast<std::size_t>(index.category)];
        IndexReader reader = openIndexReader(index);
        while (entries.size() < most) {
            auto record = nextIndexRecord(reader);
            if (!record) break;
            entries.push_back({record->count, std::string(record->name)});
        }
    }
    return ranked;
}

void readTemplate(RunFile& art, const File& board, bool trustedControlFile) {
    auto fail = [&](FileLead lead, std::string cause) { art.failure = fileFailure(lead, art.name, std::move(cause)); };
    if (!art.place) return fail(FileLead::OpenFailure, errorText(art.error));
    // Else a control file that another account may change could have a run
    // of root copy a file that account may not read into a bulletin it may.
    if (!trustedControlFile && !liesWithin(*art.place, board))
        return fail(FileLead::OpenFailure, errorText(kUntrustedControlFile));
    if (!art.place->found) return fail(FileLead::OpenFailure, errorText(ENOENT));
    auto file = openRegularAt(art.place->directory, art.place->name);
    if (!file) return fail(FileLead::OpenFailure, lastErrorText());
    // One byte more than a template may hold tells a file too large, even one
    // that grows while it is read.
    art.content.resize(kLargestTemplate + 1);
    auto got = readAt(*file, 0, art.content);
    if (!got) {
        art.content.clear();
        return fail(FileLead::ReadError, lastErrorText());
    }
    if (*got > kLargestTemplate) {
        art.content.clear();
        return fail(FileLead::ReadError, "larger than 64 KiB, the most a template holds");
    }
    art.content.resize(*got);
}

bool writeTemplateBulletin(const RunFile& art, const TemplateValues& values, RunFile& out) {
    if (art.failure) {
        out.failure = art.failure;
        return false;
    }
    if (!startOutput(out)) return false;
    putBytes(out, renderTemplate(art.content, artKindOf(art.name), values));
    return finishOutput(out);
}

}  // namespace brennik
