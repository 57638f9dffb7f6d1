// SPDX-License-Identifier: MIT
#pragma once

#include "ranking/candidate_table.hpp"
#include "ranking/index_file.hpp"
#include "ranking/records.hpp"
#include "ranking/snapshot.hpp"
#include "ranking/user_file.hpp"
#include "core/console.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// Ranks one category: reads USER.DAT, sorts the candidates by count, best first
// (equal counts keep their file order), and writes the index file with each
// candidate's name read again from USER.DAT, into the category's index file
// made for it, which gets its name then and stays open. The names are read
// with the next category's candidates, where a category follows, which the
// table then holds for its pass. With a period's base, users are ranked by
// what the period counts of them, from the base's snapshot of today as it
// found the user file, names and all: USER.DAT is not read.
void runRankingPass(IndexFile& index, CandidateTable& table, UserFile& users, const RunSettings& settings,
                    Console& console, const PeriodBase* since = nullptr);

}  // namespace brennik
