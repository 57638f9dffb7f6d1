#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace brennik {

enum class Category { Callers, Downloaders, Uploaders };

inline constexpr std::array<Category, 3> kCategories = {Category::Callers, Category::Downloaders,
                                                        Category::Uploaders};

std::string_view indexFileName(Category category);  // "CALLS.QDX", "DNLDS.QDX", "UPLDS.QDX"
std::string_view progressLabel(Category category);   // 24 characters

// One record of USER.DAT: 1,024 bytes, little-endian; only these fields are read.
struct UserRecord {
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kNameLimit = 35;
    static constexpr std::size_t kTimesCalled = 136;   // u16
    static constexpr std::size_t kPrivilege = 138;     // u8
    static constexpr std::size_t kFlagWord1 = 146;     // u16
    static constexpr std::size_t kFlagWord2 = 158;     // u16
    static constexpr std::size_t kKUploaded = 160;     // s32
    static constexpr std::size_t kKDownloaded = 164;   // s32
};

// Little-endian fields, whatever the host's order. Inline: the passes decode
// three fields of every record three times over.
inline std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline std::int32_t readS32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = static_cast<std::uint32_t>(bytes[offset]) |
                          (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
                          (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
                          (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
    return static_cast<std::int32_t>(value);
}

// A candidate of one ranking: its count and where its record lies in USER.DAT.
#pragma pack(push, 1)
struct RankEntry {
    std::uint16_t key;
    std::int32_t position;
};
#pragma pack(pop)
static_assert(sizeof(RankEntry) == 6, "a candidate takes 6 bytes");

// One ranked user in an index file: count, then the name padded with blanks to
// 35 characters and a NUL.
struct IndexRecord {
    static constexpr std::size_t kSize = 38;
    static constexpr std::size_t kCount = 0;  // u16
    static constexpr std::size_t kName = 2;   // 36 bytes
    static constexpr std::size_t kNameWidth = 35;
};

using IndexRecordBytes = std::array<std::uint8_t, IndexRecord::kSize>;
static_assert(sizeof(IndexRecordBytes) == IndexRecord::kSize);

// The user name of a record as it goes into an index record: the bytes before
// the first NUL, at most 35, with control characters shown as "?".
IndexRecordBytes makeIndexRecord(std::uint16_t count, std::span<const std::uint8_t> userRecord);

}  // namespace brennik
