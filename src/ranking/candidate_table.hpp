// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ranking/records.hpp"
#include "ranking/user_file.hpp"
#include "core/console.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// One slot per record of USER.DAT, allocated once, shared by the three passes.
struct CandidateTable {
    struct Release {
        void operator()(RankEntry* block) const { std::free(block); }
    };
    std::unique_ptr<RankEntry[], Release> slots;
    std::uint32_t size = 0;
    // The category whose candidates the slots hold already, read with the
    // names of the pass before it, and how many they are.
    std::optional<Category> collected;
    std::uint32_t collectedEntries = 0;
};

// The table's limit: a board holds at most 65,535 users, as many as the
// BBS's own 16-bit record count can number.
inline constexpr std::uint32_t kMaxCandidates = 65535;

// Whether a run can take a user file of so many records: 1 to 65,535. The
// one test of it, for the table, the day's snapshot and the check.
inline bool takesUserFile(std::uint32_t records) { return records > 0 && records <= kMaxCandidates; }

// Sizes the table by the record count, allocates it and reports both on the
// console; throws "Can't allocate enough memory." for 0 records, more than
// 65,535, or no memory.
CandidateTable prepareCandidateTable(UserFile& users, const RunSettings& settings, Console& console);

// The figure of the memory report for a drop in free memory of so many bytes.
std::uint32_t memoryReportFigure(std::uint32_t freeMemoryDrop);

}  // namespace brennik
