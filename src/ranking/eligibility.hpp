// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "ranking/records.hpp"
#include "ranking/snapshot.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// Whether the user of a record takes part in a ranking, and with which count.
// recordNumber counts from 1, the SysOp's record.
std::optional<std::uint32_t> checkEligibility(const UserRecord& record,
                                              std::uint32_t recordNumber, Category category,
                                              const RunSettings& settings);

// The same over a period: the count is what the user's total grew by since
// the snapshot (the whole total for a user the snapshot does not have, one
// who joined since; the whole total too where it fell below the snapshot's,
// reset by the SysOp, so that it counts from zero).
std::optional<std::uint32_t> checkEligibilitySince(const UserRecord& record, std::uint32_t recordNumber,
                                                   Category category, const RunSettings& settings,
                                                   const Snapshot& since);

}  // namespace brennik
