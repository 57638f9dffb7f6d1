// Who is ranked: the SysOp only on request, no one of the highest privileges
// or below the minimum, no one whose flags bar listing, and in each category
// only users with something to show. Counts are 16 bits wide; a K total
// beyond them counts as 65,535.

#include "ranking/eligibility.hpp"

#include <algorithm>

namespace brennik {

std::optional<std::uint16_t> checkEligibility(std::span<const std::uint8_t> record,
                                              std::uint32_t recordNumber, Category category,
                                              const RunSettings& settings) {
    if (recordNumber == 1 && !settings.includeSysop) return std::nullopt;
    std::uint8_t privilege = record[UserRecord::kPrivilege];
    if ((privilege & 0xE0) == 0xE0) return std::nullopt;
    if (privilege < settings.minimumPrivilege) return std::nullopt;
    if (readU16(record, UserRecord::kFlagWord1) & 0x1000) return std::nullopt;
    std::uint16_t flags2 = readU16(record, UserRecord::kFlagWord2);
    if (flags2 & 0x0001) return std::nullopt;
    if (flags2 & 0x0002) return std::nullopt;

    switch (category) {
        case Category::Callers: {
            std::uint16_t calls = readU16(record, UserRecord::kTimesCalled);
            if (calls == 0) return std::nullopt;
            return calls;
        }
        case Category::Downloaders:
        case Category::Uploaders: {
            std::size_t field = category == Category::Downloaders ? UserRecord::kKDownloaded
                                                                  : UserRecord::kKUploaded;
            std::int32_t kilobytes = readS32(record, field);
            if (kilobytes <= 0) return std::nullopt;
            // Counts are 16 bits wide everywhere: a larger total is held at
            // the top rather than wrapped to a small one.
            return static_cast<std::uint16_t>(std::min<std::int32_t>(kilobytes, 0xFFFF));
        }
    }
    return std::nullopt;
}

}  // namespace brennik
