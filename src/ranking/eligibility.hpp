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

// The same over a period: the count is what the period counts of the
// record's user (periodCount).
std::optional<std::uint32_t> checkEligibilitySince(const UserRecord& record, std::uint32_t recordNumber,
                                                   Category category, const RunSettings& settings,
                                                   const PeriodBase& since);

}  // namespace brennik
