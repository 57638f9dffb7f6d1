// One ranking pass per category, shown on one console line that each phase
// overwrites from column 25: reading, sorting, writing the index, and the count.

#include "ranking/ranking_pass.hpp"

#include <cstdio>

#include "platform/buffered_writer.hpp"
#include "platform/file_lookup.hpp"
#include "ranking/candidate_sort.hpp"
#include "ranking/eligibility.hpp"
#include "run/failure.hpp"

namespace brennik {

namespace {

std::string categoryMessage(const char* format, Category category) {
    char text[64];
    std::snprintf(text, sizeof text, format, std::string(indexFileName(category)).c_str());
    return text;
}

void showPhase(Console& console, Category category, const char* phase) {
    writeFormatted(console, "\r%s%s", progressLabel(category).data(), phase);
}

std::uint32_t collectCandidates(Category category, CandidateTable& table, UserFile& users,
                                const RunSettings& settings) {
    std::uint32_t count = 0;
    rewindUserFile(users);
    while (count < table.size) {
        auto record = nextUserRecord(users);
        if (!record) break;
        if (auto key = checkEligibility(*record, users.recordNumber, category, settings))
            table.slots[count++] = RankEntry{*key, lastRecordPosition(users)};
    }
    return count;
}

void writeIndex(IndexFile& index, const CandidateTable& table, UserFile& users) {
    BufferedWriter writer = makeBufferedWriter(index.file, IndexRecord::kSize * 1724);
    for (std::uint32_t slot = 0; slot < index.entries; ++slot) {
        RankEntry entry = table.slots[slot];
        IndexRecordBytes record = makeIndexRecord(entry.key, readUserRecordAt(users, entry.position));
        if (!append(writer, record)) break;
    }
    if (!flush(writer)) throw Failure{1, categoryMessage("Write Error on %s.\n", index.category)};
}

}  // namespace

IndexFile runRankingPass(Category category, CandidateTable& table, UserFile& users,
                         const RunSettings& settings, Console& console) {
    IndexFile index;
    index.category = category;
    writeFormatted(console, "%s%s", progressLabel(category).data(), "(Reading)");
    index.entries = collectCandidates(category, table, users, settings);

    showPhase(console, category, "(Sorting)");
    sortCandidates(std::span(table.slots.get(), index.entries));

    index.path = resolvePath(indexFileName(category));
    auto file = createFresh(index.path);
    if (!file) throw Failure{1, categoryMessage("Open failure on %s.\n", category)};
    index.file = std::move(*file);

    showPhase(console, category, "(Writing Index)");
    writeIndex(index, table, users);

    char summary[32];
    std::snprintf(summary, sizeof summary, "%5u Users Processed.", index.entries);
    writeFormatted(console, category == Category::Uploaders ? "\r%s%s\r\n\r\n" : "\r%s%s\r\n",
                   progressLabel(category).data(), summary);
    return index;
}

void removeIndexFiles(IndexFiles& indexFiles) {
    for (IndexFile& index : indexFiles) closeFile(index.file);
    for (IndexFile& index : indexFiles)
        if (!index.path.empty()) removeFile(index.path);
}

}  // namespace brennik
