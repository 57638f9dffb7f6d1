// SPDX-License-Identifier: MIT
// One ranking pass per category, shown on one console line that each phase
// overwrites from column 25: reading, sorting, writing the index, and the count.
// A pass's names are read back with the next pass's read of the whole file,
// which the next pass then need not make: the file is read four times, not
// six, and the console's texts are the same, the next pass's "(Reading)" only
// coming once its reading is done. A run with a period has read the file once
// already, for today's snapshot, which holds all that its passes take (the
// totals, the names, who may be listed): its passes read nothing more.

#include "ranking/ranking_pass.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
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

// The category whose pass follows, in the order of the passes.
std::optional<Category> categoryAfter(Category category) {
    for (std::size_t i = 0; i + 1 < kCategoryFacts.size(); ++i)
        if (kCategoryFacts[i].category == category) return kCategoryFacts[i + 1].category;
    return std::nullopt;
}

// Reads USER.DAT for a category's candidates, into the table from its first
// slot; the names a read-back under way wants go to their ranks as each
// block comes. USER.DAT delivers no more records than it counted, and the
// table has a slot for each of those: every candidate has its slot.
std::uint32_t collectCandidates(Category category, CandidateTable& table, UserFile& users,
                                const RunSettings& settings, IndexRecords* names) {
    std::uint32_t count = 0;
    rewindUserFile(users);
    while (auto record = nextUserRecord(users)) {
        if (names != nullptr)
            while (auto read = nextNameInBlock(users)) setIndexName(*names, read->mark - 1u, read->name);
        if (auto key = checkEligibility(*record, users.recordNumber, category, settings))
            table.slots[count++] = RankEntry{*key, lastRecordPosition(users)};
    }
    return count;
}

// Writes the candidates' records with their names read again, in file order
// and each placed at its rank; a user whose record is gone by now is left
// out. The next category's candidates are read into the table meanwhile.
// Gives the number written.
std::uint32_t writeIndex(IndexFile& index, CandidateTable& table, std::uint32_t candidates, UserFile& users,
                         const RunSettings& settings) {
    static_assert(kMaxCandidates <= UINT16_MAX, "a rank and 1 fit in 16 bits");
    // Each candidate's rank and 1, by record number: 0 for the others.
    std::vector<std::uint16_t> rankOf(table.size);
    for (std::uint32_t rank = 0; rank < candidates; ++rank)
        rankOf[static_cast<std::uint32_t>(table.slots[rank].position) / UserRecordLayout::kSize] =
            static_cast<std::uint16_t>(rank + 1);
    // The counts are taken before the table is filled again.
    IndexRecords records = startIndexRecords(std::span(table.slots.get(), candidates));
    startNameReadBack(users, std::move(rankOf));
    if (auto next = categoryAfter(index.category)) {
        table.collectedEntries = collectCandidates(*next, table, users, settings, &records);
        table.collected = next;
    }
    // Those the read did not give: all of them after the last pass.
    while (auto read = nextUserName(users)) setIndexName(records, read->mark - 1u, read->name);
    return writeIndexRecords(index, records);
}

// A category's candidates over a period, from today's snapshot as its read
// found each record. No more than the table's slots are taken, where the
// file was cut between the snapshot and the table's count.
std::uint32_t collectFromSnapshot(Category category, CandidateTable& table, const PeriodBase& since) {
    std::uint32_t count = 0;
    const std::size_t records = std::min<std::size_t>({since.facts.size(), since.today.users.size(), table.size});
    for (std::size_t at = 0; at < records; ++at) {
        if (!since.facts[at].listable) continue;
        if (auto key = periodCount(since, at, category))
            table.slots[count++] = RankEntry{*key, static_cast<std::int32_t>(at * UserRecordLayout::kSize)};
    }
    return count;
}

// Writes the candidates' records with their names as the snapshot holds them.
std::uint32_t writeIndexFromSnapshot(IndexFile& index, const CandidateTable& table, std::uint32_t candidates,
                                     const PeriodBase& since) {
    std::span<const RankEntry> ranked(table.slots.get(), candidates);
    IndexRecords records = startIndexRecords(ranked);
    std::array<std::uint8_t, IndexRecord::kNameWidth> name{};
    for (std::uint32_t rank = 0; rank < candidates; ++rank) {
        std::size_t at = static_cast<std::uint32_t>(ranked[rank].position) / UserRecordLayout::kSize;
        setIndexName(records, rank, std::span(name).first(snapshotName(since, at, name)));
    }
    return writeIndexRecords(index, records);
}

}  // namespace

void runRankingPass(IndexFile& index, CandidateTable& table, UserFile& users, const RunSettings& settings,
                    Console& console, const PeriodBase* since) {
    const Category category = index.category;
    const char* label = progressLabel(category);
    writeFormatted(console, "%s%s", label, "(Reading)");
    std::uint32_t entries = 0;
    if (since) {
        entries = collectFromSnapshot(category, table, *since);
    } else if (table.collected == category) {
        entries = table.collectedEntries;
    } else {
        entries = collectCandidates(category, table, users, settings, nullptr);
    }
    table.collected.reset();

    showPhase(console, label, "(Sorting)");
    sortCandidates(std::span(table.slots.get(), entries));

    nameIndexFile(index);
    showPhase(console, label, "(Writing Index)");
    index.entries = since ? writeIndexFromSnapshot(index, table, entries, *since)
                          : writeIndex(index, table, entries, users, settings);

    writeFormatted(console, category == Category::Uploaders ? "\r%s%5u Users Processed.\r\n\r\n"
                                                            : "\r%s%5u Users Processed.\r\n",
                   label, index.entries);
}

}  // namespace brennik
