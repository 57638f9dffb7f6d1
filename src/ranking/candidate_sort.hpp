// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "ranking/records.hpp"

namespace brennik {

// Orders candidates by count, the largest first; equal counts keep the order
// of their record positions, so a rerun gives the same bulletin. Works in
// place: the candidate table is the only memory the ranking takes.
void sortCandidates(std::span<RankEntry> candidates);

}  // namespace brennik
