// SPDX-License-Identifier: MIT
// The category table's lookup.

#include "ranking/records.hpp"

namespace brennik {

// The table is in the order of the categories.
static_assert(kCategoryFacts[0].category == Category::Callers && kCategoryFacts[1].category == Category::Downloaders &&
              kCategoryFacts[2].category == Category::Uploaders);

const CategoryFacts& factsOf(Category category) { return kCategoryFacts[static_cast<std::size_t>(category)]; }

}  // namespace brennik
