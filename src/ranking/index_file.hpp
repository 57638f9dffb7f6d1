// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/path_resolver.hpp"
#include "ranking/records.hpp"

namespace brennik {

// A category's index file: its ranked users, best first, open for reading and
// writing from its pass until the clean-up.
struct IndexFile {
    Category category = Category::Callers;
    Place place;  // as found on disk
    File file;
    std::uint32_t entries = 0;
};

using IndexFiles = std::array<IndexFile, 3>;

// Creates the category's index file afresh in the board directory, private to
// the running user; whatever stood under its name is removed, never followed.
// Throws "Open failure on %s.".
IndexFile createIndexFile(Category category, const File& board);

// A pass's index records gathered by rank before they are written: the names
// come in file order, not in rank order. A rank never set (its user's record
// was gone by the time the names were read) is left out of the file.
struct IndexRecords {
    std::vector<std::uint8_t> bytes;  // 40 a rank; all zeros until set
};

IndexRecords startIndexRecords(std::uint32_t ranks);
// The name is a user name's bytes as USER.DAT holds them; the index keeps its
// first 35.
void setIndexRecord(IndexRecords& records, std::uint32_t rank, std::uint32_t count,
                    std::span<const std::uint8_t> name);
// Writes the records set, in rank order, from the file's current position,
// and gives how many; throws "Write Error on %s.".
std::uint32_t writeIndexRecords(IndexFile& index, IndexRecords& records);

// An index file read from its first record, in blocks.
struct IndexReader {
    const IndexFile* index = nullptr;
    std::uint64_t length = 0;
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> block;
    std::size_t blockStart = 0, blockEnd = 0;
};

// Throws "Read Error on %s." when the file's length cannot be determined.
IndexReader openIndexReader(const IndexFile& index);

// The next record, or nothing at the end of the file; a record cut short is
// the end. The name is valid until the next read, its control characters
// shown as "?". Throws "Read Error on %s.".
std::optional<IndexRecord> nextIndexRecord(IndexReader& reader);

// Closes the three index files, then deletes them; failures are not reported.
void removeIndexFiles(IndexFiles& indexFiles);

}  // namespace brennik
