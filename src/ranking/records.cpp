// SPDX-License-Identifier: MIT
// The category table's lookup and the user name of a record.

#include "ranking/records.hpp"

#include <algorithm>

namespace brennik {

// The table is in the order of the categories.
static_assert(kCategoryFacts[0].category == Category::Callers && kCategoryFacts[1].category == Category::Downloaders &&
              kCategoryFacts[2].category == Category::Uploaders);

const CategoryFacts& factsOf(Category category) { return kCategoryFacts[static_cast<std::size_t>(category)]; }

std::span<const std::uint8_t> UserRecord::name() const {
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(end - bytes.begin()));
}

}  // namespace brennik
