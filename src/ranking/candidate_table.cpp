// SPDX-License-Identifier: MIT
// The candidate table: a count and a record position per user, 8 bytes a slot
// in one block, so the rankings never hold names or records in memory.

#include "ranking/candidate_table.hpp"

#include "platform/memory_figure.hpp"
#include "core/failure.hpp"

namespace brennik {

std::uint32_t memoryReportFigure(std::uint32_t freeMemoryDrop) { return freeMemoryDrop / 1000 + 1; }

CandidateTable prepareCandidateTable(UserFile& users, const RunSettings& settings, Console& console) {
    std::uint32_t records = userRecordCount(users);
    writeFormatted(console,
                   settings.includeSysop ? "Allocating Space for %u users with SysOp.\n\r"
                                         : "Allocating Space for %u users without SysOp.\n\r",
                   records);

    auto before = heapBytesInUse();
    CandidateTable table;
    if (takesUserFile(records))
        table.slots.reset(static_cast<RankEntry*>(std::calloc(records, sizeof(RankEntry))));
    if (!table.slots) throw Failure{"Can't allocate enough memory.\n"};
    table.size = records;
    auto after = heapBytesInUse();

    // Where the C library keeps no account, the table's own size stands in.
    std::uint32_t drop = (before && after)
                             ? static_cast<std::uint32_t>(*after - *before)
                             : records * static_cast<std::uint32_t>(sizeof(RankEntry));
    writeFormatted(console, "Allocated %luK bytes for buffers and sort.\n\r\n\r",
                   static_cast<unsigned long>(memoryReportFigure(drop)));
    return table;
}

}  // namespace brennik
