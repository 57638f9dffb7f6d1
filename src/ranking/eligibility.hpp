// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "ranking/records.hpp"
#include "core/run_settings.hpp"

namespace brennik {

// Whether the user of a record takes part in a ranking, and with which count.
// recordNumber counts from 1, the SysOp's record.
std::optional<std::uint32_t> checkEligibility(const UserRecord& record,
                                              std::uint32_t recordNumber, Category category,
                                              const RunSettings& settings);

// Whether the record's user may be listed at all, in any category: every
// test but the category's own.
bool isListable(const UserRecord& record, std::uint32_t recordNumber, const RunSettings& settings);

}  // namespace brennik
