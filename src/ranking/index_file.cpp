// SPDX-License-Identifier: MIT
// The index files and their 40-byte records, written by the ranking passes
// and read back by the bulletin grid: the one place that knows the format.
// Others may write the board directory, so a name read back is filtered as
// one read from USER.DAT is.

#include "ranking/index_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/control_bytes.hpp"
#include "core/failure.hpp"
#include "platform/error_text.hpp"
#include "platform/path_resolver.hpp"

namespace brennik {

namespace {

constexpr std::size_t kCountAt = 0;  // u32
constexpr std::size_t kNameAt = 4;   // 36 bytes: 35 characters and a NUL
constexpr std::size_t kBlockRecords = 256;

void encodeCount(std::span<std::uint8_t, IndexRecord::kSize> record, std::uint32_t count) {
    putU32(record, kCountAt, count);
}

// Every record named has a blank or a character at the name's start, so a
// rank whose name is still all zeros was never named. The name field is
// filtered whole, blanks included, in one pass of fixed length: it is done
// for every ranked user.
void encodeName(std::span<std::uint8_t, IndexRecord::kSize> record, std::span<const std::uint8_t> userName) {
    std::array<std::uint8_t, IndexRecord::kNameWidth> field;
    field.fill(' ');
    std::copy_n(userName.begin(), std::min(userName.size(), IndexRecord::kNameWidth), field.begin());
    for (std::size_t i = 0; i < field.size(); ++i) record[kNameAt + i] = withoutControl(field[i]);
    record[IndexRecord::kSize - 1] = 0;
}

// Decodes a record in the reader's block, filtering its name there.
IndexRecord decode(std::span<std::uint8_t, IndexRecord::kSize> bytes) {
    IndexRecord record;
    record.count = u32At(bytes, kCountAt);
    auto field = bytes.subspan(kNameAt, IndexRecord::kNameWidth);
    // A NUL before the 35th character (not one we write) ends the name early.
    auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    // Others may write the index files too.
    std::transform(field.begin(), end, field.begin(), [](std::uint8_t c) { return withoutControl(c); });
    record.name = std::string_view(reinterpret_cast<const char*>(field.data()),
                                   static_cast<std::size_t>(end - field.begin()));
    return record;
}

std::string_view nameOf(const IndexFile& index) { return indexFileName(index.category); }

IndexFile prepareIndexFile(Category category, const File& board) {
    IndexFile index;
    index.category = category;
    index.place = resolvePlace(board, nameOf(index), LastPart::CreateFresh);
    std::optional<File> file = index.place ? createUnnamedAt(index.place->directory) : std::nullopt;
    if (!file && index.place) {
        file = createFreshAt(index.place->directory, index.place->name);
        index.named = file.has_value();
    }
    if (file) index.file = std::move(*file);
    if (!file) index.error = errno != 0 ? errno : EIO;
    return index;
}

}  // namespace

std::string_view indexFileName(Category category) { return factsOf(category).indexFileName; }

IndexFiles prepareIndexFiles(const File& board) {
    return {prepareIndexFile(Category::Callers, board), prepareIndexFile(Category::Downloaders, board),
            prepareIndexFile(Category::Uploaders, board)};
}

void nameIndexFile(IndexFile& index) {
    if (index.named) return;
    if (index.error == 0 && !nameUnnamedAt(index.file, index.place->directory, index.place->name)) index.error = errno;
    if (index.error != 0) throw fileFailure(FileLead::OpenFailure, nameOf(index), errorText(index.error));
    index.named = true;
}

IndexFile createIndexFile(Category category, const File& board) {
    IndexFile index = prepareIndexFile(category, board);
    nameIndexFile(index);
    return index;
}

void removeIndexNames(IndexFiles& indexFiles) {
    for (IndexFile& index : indexFiles) {
        if (!index.named) continue;
        removeAt(index.place->directory, index.place->name);
        index.named = false;
    }
}

namespace {

std::span<std::uint8_t, IndexRecord::kSize> recordOf(IndexRecords& records, std::uint32_t rank) {
    return std::span(records.bytes).subspan(std::size_t{rank} * IndexRecord::kSize).first<IndexRecord::kSize>();
}

}  // namespace

IndexRecords startIndexRecords(std::span<const RankEntry> ranked) {
    IndexRecords records{std::vector<std::uint8_t>(ranked.size() * IndexRecord::kSize)};
    for (std::uint32_t rank = 0; rank < ranked.size(); ++rank) encodeCount(recordOf(records, rank), ranked[rank].key);
    return records;
}

void setIndexName(IndexRecords& records, std::uint32_t rank, std::span<const std::uint8_t> name) {
    encodeName(recordOf(records, rank), name);
}

std::uint32_t writeIndexRecords(IndexFile& index, IndexRecords& records) {
    // The ranks left unnamed are closed up in place, the others keeping their order.
    std::span<std::uint8_t> bytes(records.bytes);
    std::size_t kept = 0;
    for (std::size_t at = 0; at < bytes.size(); at += IndexRecord::kSize) {
        if (bytes[at + kNameAt] == 0) continue;
        if (kept != at) std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), IndexRecord::kSize,
                                    bytes.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += IndexRecord::kSize;
    }
    if (!writeAll(index.file, bytes.first(kept)))
        throw fileFailure(FileLead::WriteError, nameOf(index), lastErrorText());
    return static_cast<std::uint32_t>(kept / IndexRecord::kSize);
}

IndexReader openIndexReader(const IndexFile& index) {
    IndexReader reader;
    reader.index = &index;
    reader.block.resize(kBlockRecords * IndexRecord::kSize);
    // A length that cannot be told would show the column empty in a bulletin
    // published as if all were well: it is a read error like any other.
    auto length = fileSize(index.file);
    if (!length) throw fileFailure(FileLead::ReadError, nameOf(index), lastErrorText());
    reader.length = *length;
    return reader;
}

std::optional<IndexRecord> nextIndexRecord(IndexReader& reader) {
    if (reader.offset + IndexRecord::kSize > reader.length) return std::nullopt;
    if (reader.blockStart + IndexRecord::kSize > reader.blockEnd) {
        std::uint64_t wanted = std::min<std::uint64_t>(reader.length - reader.offset, reader.block.size());
        auto got = readAt(reader.index->file, reader.offset, std::span(reader.block).first(wanted));
        if (!got) throw fileFailure(FileLead::ReadError, nameOf(*reader.index), lastErrorText());
        reader.blockStart = 0;
        reader.blockEnd = *got;
        if (reader.blockEnd < IndexRecord::kSize) {
            reader.length = reader.offset;
            return std::nullopt;
        }
    }
    auto bytes = std::span(reader.block).subspan(reader.blockStart).first<IndexRecord::kSize>();
    reader.blockStart += IndexRecord::kSize;
    reader.offset += IndexRecord::kSize;
    return decode(bytes);
}

void removeIndexFiles(IndexFiles& indexFiles) {
    for (IndexFile& index : indexFiles) closeFile(index.file);
    removeIndexNames(indexFiles);
}

}  // namespace brennik
