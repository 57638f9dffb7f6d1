// SPDX-License-Identifier: MIT
// Who is ranked: the SysOp only on request, no one of the highest privileges
// or below the minimum, no one whose flags bar listing, and in each category
// only users with something to show. A K total counts with its whole value.

#include "ranking/eligibility.hpp"

namespace brennik {

bool isListable(const UserRecord& record, std::uint32_t recordNumber, const RunSettings& settings) {
    if (recordNumber == 1 && !settings.includeSysop) return false;
    std::uint8_t privilege = record.privilege();
    if ((privilege & 0xE0) == 0xE0) return false;
    if (privilege < settings.minimumPrivilege) return false;
    if (record.flagWord1() & 0x1000) return false;
    std::uint16_t flags2 = record.flagWord2();
    if (flags2 & 0x0001) return false;
    if (flags2 & 0x0002) return false;
    return true;
}

std::optional<std::uint32_t> checkEligibility(const UserRecord& record,
                                              std::uint32_t recordNumber, Category category,
                                              const RunSettings& settings) {
    if (!isListable(record, recordNumber, settings)) return std::nullopt;
    if (category == Category::Callers) {
        std::uint16_t calls = record.timesCalled();
        if (calls == 0) return std::nullopt;
        return calls;
    }
    std::int32_t kilobytes = category == Category::Downloaders ? record.kDownloaded() : record.kUploaded();
    if (kilobytes <= 0) return std::nullopt;
    return static_cast<std::uint32_t>(kilobytes);
}

}  // namespace brennik
