// The category table's lookup and the user name of a record.

#include "ranking/records.hpp"

#include <algorithm>

namespace brennik {

const CategoryFacts& factsOf(Category category) {
    for (const CategoryFacts& facts : kCategoryFacts)
        if (facts.category == category) return facts;
    return kCategoryFacts[0];
}

std::span<const std::uint8_t> UserRecord::name() const {
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(end - bytes.begin()));
}

}  // namespace brennik
