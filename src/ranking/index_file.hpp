// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.hpp"
#include "platform/path_resolver.hpp"
#include "ranking/records.hpp"

namespace brennik {

// A category's index file: its ranked users, best first, open for reading and
// writing from its pass until the clean-up. It is made before the run is
// confined, without a name, and gets its name when its pass writes it, so
// that the passes need no right to open files in the board directory.
struct IndexFile {
    Category category = Category::Callers;
    std::optional<Place> place;  // where its name goes, as found on disk
    File file;
    bool named = false;  // its name stands in the board directory
    int error = 0;       // why it could not be made (errno), told at its pass
    std::uint32_t entries = 0;
};

using IndexFiles = std::array<IndexFile, 3>;

// The category's index file name ("CALLS.QDX").
std::string_view indexFileName(Category category);

// Makes the three index files in the board directory, private to the running
// user and as yet unnamed (named at once where the file system has no unnamed
// files). What fails is told at its pass.
IndexFiles prepareIndexFiles(const File& board);

// The pass's index file gets its name; whatever stood under it is removed,
// never followed. Throws "Open failure on %s." for a file that could not be
// made or named.
void nameIndexFile(IndexFile& index);

// Both at once, for a single index file.
IndexFile createIndexFile(Category category, const File& board);

// The passes are done: the names go, the files stay open for the bulletins.
// Failures are not reported.
void removeIndexNames(IndexFiles& indexFiles);

// A pass's index records gathered by rank before they are written: each
// rank's count as the pass ranked it, then the names in file order, not in
// rank order. A rank never named (its user's record was gone by the time the
// names were read) is left out of the file.
struct IndexRecords {
    std::vector<std::uint8_t> bytes;  // 40 a rank; the name all zeros until set
};

// The ranked candidates' counts, best first.
IndexRecords startIndexRecords(std::span<const RankEntry> ranked);
// The name is a user name's bytes as USER.DAT holds them; the index keeps its
// first 35.
void setIndexName(IndexRecords& records, std::uint32_t rank, std::span<const std::uint8_t> name);
// Writes the records named, in rank order, from the file's current position,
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

// Closes the three index files, then deletes those still named; failures are
// not reported.
void removeIndexFiles(IndexFiles& indexFiles);

}  // namespace brennik
