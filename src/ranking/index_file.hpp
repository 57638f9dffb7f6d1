// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/buffered_writer.hpp"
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

// Index records written through a buffer.
struct IndexWriter {
    IndexFile* index = nullptr;
    BufferedWriter writer;
};

IndexWriter startIndex(IndexFile& index);
// False once a write has failed, so the caller may stop early.
// The name is a user name's bytes as USER.DAT holds them; the index keeps its
// first 35.
bool appendIndexRecord(IndexWriter& writer, std::uint32_t count, std::span<const std::uint8_t> name);
// Writes out the buffer; throws "Write Error on %s." when any write failed.
void finishIndex(IndexWriter& writer);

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
