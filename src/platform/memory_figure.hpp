// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

namespace brennik {

// Bytes of heap in use as the C library reports them, where it reports them.
std::optional<std::uint64_t> heapBytesInUse();

}  // namespace brennik
