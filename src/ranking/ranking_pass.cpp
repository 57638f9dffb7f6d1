// SPDX-License-Identifier: MIT
// One ranking pass per category, shown on one console line that each phase
// overwrites from column 25: reading, sorting, writing the index, and the count.

#include "ranking/ranking_pass.hpp"

#include <array>
#include <vector>

#include "ranking/candidate_sort.hpp"
#include "ranking/eligibility.hpp"

namespace brennik {

namespace {

// The label of each pass's progress line, by category, 24 characters, so
// that every phase text starts in column 25.
constexpr std::array<const char*, 3> kProgressLabels = {"Processing Callers      ", "Processing Downloaders  ",
                                                        "Processing Uploaders    "};

const char* progressLabel(Category category) { return kProgressLabels[static_cast<std::size_t>(category)]; }

void showPhase(Console& console, const char* label, const char* phase) {
    writeFormatted(console, "\r%s%s", label, phase);
}

// USER.DAT delivers no more records than it counted, and the table has a
// slot for each of those: every candidate has its slot.
std::uint32_t collectCandidates(Category category, CandidateTable& table, UserFile& users,
                                const RunSettings& settings, const PeriodBase* since) {
    std::uint32_t count = 0;
    rewindUserFile(users);
    while (auto record = nextUserRecord(users)) {
        auto key = since ? checkEligibilitySince(*record, users.recordNumber, category, settings, *since)
                         : checkEligibility(*record, users.recordNumber, category, settings);
        if (key) table.slots[count++] = RankEntry{*key, lastRecordPosition(users)};
    }
    return count;
}

// Writes the candidates' records with their names read again, in file order
// and each placed at its rank; a user whose record is gone by now is left
// out. Gives the number written.
std::uint32_t writeIndex(IndexFile& index, const CandidateTable& table, std::uint32_t candidates, UserFile& users) {
    static_assert(kMaxCandidates <= UINT16_MAX, "a rank and 1 fit in 16 bits");
    // Each candidate's rank and 1, by record number: 0 for the others.
    std::vector<std::uint16_t> rankOf(table.size);
    for (std::uint32_t rank = 0; rank < candidates; ++rank)
        rankOf[static_cast<std::uint32_t>(table.slots[rank].position) / UserRecordLayout::kSize] =
            static_cast<std::uint16_t>(rank + 1);
    IndexRecords records = startIndexRecords(candidates);
    startNameReadBack(users, rankOf);
    while (auto read = nextUserName(users)) {
        std::uint32_t rank = rankOf[read->record] - 1u;
        setIndexRecord(records, rank, table.slots[rank].key, read->name);
    }
    return writeIndexRecords(index, records);
}

}  // namespace

void runRankingPass(IndexFile& index, CandidateTable& table, UserFile& users, const RunSettings& settings,
                    Console& console, const PeriodBase* since) {
    const Category category = index.category;
    const char* label = progressLabel(category);
    writeFormatted(console, "%s%s", label, "(Reading)");
    std::uint32_t entries = collectCandidates(category, table, users, settings, since);

    showPhase(console, label, "(Sorting)");
    sortCandidates(std::span(table.slots.get(), entries));

    nameIndexFile(index);
    showPhase(console, label, "(Writing Index)");
    index.entries = writeIndex(index, table, entries, users);

    writeFormatted(console, category == Category::Uploaders ? "\r%s%5u Users Processed.\r\n\r\n"
                                                            : "\r%s%5u Users Processed.\r\n",
                   label, index.entries);
}

}  // namespace brennik
