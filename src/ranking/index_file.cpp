// The index files and their 38-byte records, written by the ranking passes
// and read back by the bulletin grid: the one place that knows the format.

#include "ranking/index_file.hpp"

#include <algorithm>

#include "platform/file_lookup.hpp"
#include "core/failure.hpp"

namespace brennik {

namespace {

constexpr std::size_t kCountAt = 0;  // u16
constexpr std::size_t kNameAt = 2;   // 36 bytes: 35 characters and a NUL
constexpr std::size_t kBlockRecords = 256;

using IndexRecordBytes = std::array<std::uint8_t, IndexRecord::kSize>;

IndexRecordBytes encode(std::uint16_t count, const UserRecord& user) {
    IndexRecordBytes record;
    record.fill(' ');
    record[kCountAt] = static_cast<std::uint8_t>(count & 0xFF);
    record[kCountAt + 1] = static_cast<std::uint8_t>(count >> 8);
    record[IndexRecord::kSize - 1] = 0;
    auto whole = user.name();
    auto name = whole.first(std::min(whole.size(), IndexRecord::kNameWidth));
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::uint8_t c = name[i];
        // Callers pick their names; a terminal code in one would be obeyed by
        // every caller who reads the bulletin.
        bool control = c < 0x20 || c == 0x7F;
        record[kNameAt + i] = control ? '?' : c;
    }
    return record;
}

IndexRecord decode(std::span<const std::uint8_t, IndexRecord::kSize> bytes) {
    IndexRecord record;
    record.count = static_cast<std::uint16_t>(bytes[kCountAt] | (bytes[kCountAt + 1] << 8));
    auto field = bytes.subspan(kNameAt, IndexRecord::kNameWidth);
    // A NUL before the 35th character (not one we write) ends the name early.
    auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    record.name = std::string_view(reinterpret_cast<const char*>(field.data()),
                                   static_cast<std::size_t>(end - field.begin()));
    return record;
}

std::string_view nameOf(const IndexFile& index) { return factsOf(index.category).indexFileName; }

}  // namespace

IndexFile createIndexFile(Category category) {
    IndexFile index;
    index.category = category;
    index.path = resolvePath(factsOf(category).indexFileName);
    auto file = createFresh(index.path);
    if (!file) throw Failure{fileMessage(FileLead::OpenFailure, nameOf(index))};
    index.file = std::move(*file);
    return index;
}

IndexWriter startIndex(IndexFile& index) {
    return IndexWriter{&index, makeBufferedWriter(index.file, IndexRecord::kSize * 1724)};
}

bool appendIndexRecord(IndexWriter& writer, std::uint16_t count, const UserRecord& user) {
    return append(writer.writer, encode(count, user));
}

void finishIndex(IndexWriter& writer) {
    if (!flush(writer.writer)) throw Failure{fileMessage(FileLead::WriteError, nameOf(*writer.index))};
}

IndexReader openIndexReader(const IndexFile& index) {
    IndexReader reader;
    reader.index = &index;
    reader.block.resize(kBlockRecords * IndexRecord::kSize);
    auto length = fileSize(index.file);
    reader.known = length.has_value();
    reader.length = length.value_or(0);
    return reader;
}

std::optional<IndexRecord> nextIndexRecord(IndexReader& reader) {
    if (!reader.known || reader.offset + IndexRecord::kSize > reader.length) return std::nullopt;
    if (reader.blockStart + IndexRecord::kSize > reader.blockEnd) {
        std::uint64_t wanted = std::min<std::uint64_t>(reader.length - reader.offset, reader.block.size());
        auto got = readAt(reader.index->file, reader.offset, std::span(reader.block).first(wanted));
        if (!got) throw Failure{fileMessage(FileLead::ReadError, nameOf(*reader.index))};
        reader.blockStart = 0;
        reader.blockEnd = *got;
        if (reader.blockEnd < IndexRecord::kSize) {
            reader.length = reader.offset;
            return std::nullopt;
        }
    }
    auto bytes = std::span<const std::uint8_t>(reader.block).subspan(reader.blockStart).first<IndexRecord::kSize>();
    reader.blockStart += IndexRecord::kSize;
    reader.offset += IndexRecord::kSize;
    return decode(bytes);
}

void removeIndexFiles(IndexFiles& indexFiles) {
    for (IndexFile& index : indexFiles) closeFile(index.file);
    for (IndexFile& index : indexFiles)
        if (!index.path.empty()) removeFile(index.path);
}

}  // namespace brennik
