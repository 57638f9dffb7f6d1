// Field access for USER.DAT records and the making of index records. Fields are
// decoded at their byte offsets, little-endian, whatever the host's order.

#include "ranking/records.hpp"

#include <algorithm>

namespace brennik {

std::string_view indexFileName(Category category) {
    switch (category) {
        case Category::Callers: return "CALLS.QDX";
        case Category::Downloaders: return "DNLDS.QDX";
        case Category::Uploaders: return "UPLDS.QDX";
    }
    return "";
}

std::string_view progressLabel(Category category) {
    switch (category) {
        case Category::Callers: return "Processing Callers      ";
        case Category::Downloaders: return "Processing Downloaders  ";
        case Category::Uploaders: return "Processing Uploaders    ";
    }
    return "";
}

IndexRecordBytes makeIndexRecord(std::uint16_t count, std::span<const std::uint8_t> userRecord) {
    IndexRecordBytes record;
    record.fill(' ');
    record[IndexRecord::kCount] = static_cast<std::uint8_t>(count & 0xFF);
    record[IndexRecord::kCount + 1] = static_cast<std::uint8_t>(count >> 8);
    record[IndexRecord::kSize - 1] = 0;
    std::size_t limit = std::min(userRecord.size(), UserRecord::kNameLimit);
    for (std::size_t i = 0; i < limit && userRecord[i] != 0; ++i) {
        std::uint8_t c = userRecord[i];
        // Callers pick their names; a terminal code in one would be obeyed by
        // every caller who reads the bulletin.
        bool control = c < 0x20 || c == 0x7F;
        record[IndexRecord::kName + i] = control ? '?' : c;
    }
    return record;
}

}  // namespace brennik
