// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/little_endian.hpp"

namespace brennik {

enum class Category { Callers, Downloaders, Uploaders };

// What ranking knows of each category: its index file. The table's order is
// the order of the passes.
struct CategoryFacts {
    Category category;
    std::string_view indexFileName;
};

inline constexpr std::array<CategoryFacts, 3> kCategoryFacts = {{
    {Category::Callers, "CALLS.QDX"},
    {Category::Downloaders, "DNLDS.QDX"},
    {Category::Uploaders, "UPLDS.QDX"},
}};

const CategoryFacts& factsOf(Category category);

// Where the fields of a USER.DAT record lie: 1,024 bytes, little-endian. The
// record builder of the tests writes records by this layout, the program
// reads them by it.
struct UserRecordLayout {
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kName = 0;            // NUL-terminated
    static constexpr std::size_t kTimesCalled = 136;   // u16
    static constexpr std::size_t kPrivilege = 138;     // u8
    static constexpr std::size_t kFlagWord1 = 146;     // u16
    static constexpr std::size_t kFlagWord2 = 158;     // u16
    static constexpr std::size_t kKUploaded = 160;     // s32
    static constexpr std::size_t kKDownloaded = 164;   // s32
};

using UserRecordSpan = std::span<const std::uint8_t, UserRecordLayout::kSize>;

// One record of USER.DAT, read in place: a view of exactly 1,024 bytes, so a
// buffer of another length cannot be taken for one. Inline: the passes decode
// three fields of every record three times over.
struct UserRecord {
    UserRecordSpan bytes;

    std::uint16_t timesCalled() const { return u16(UserRecordLayout::kTimesCalled); }
    std::uint8_t privilege() const { return bytes[UserRecordLayout::kPrivilege]; }
    std::uint16_t flagWord1() const { return u16(UserRecordLayout::kFlagWord1); }
    std::uint16_t flagWord2() const { return u16(UserRecordLayout::kFlagWord2); }
    std::int32_t kUploaded() const { return s32(UserRecordLayout::kKUploaded); }
    std::int32_t kDownloaded() const { return s32(UserRecordLayout::kKDownloaded); }

private:
    std::uint16_t u16(std::size_t at) const { return u16At(bytes, at); }
    std::int32_t s32(std::size_t at) const { return static_cast<std::int32_t>(u32At(bytes, at)); }
};

// A candidate of one ranking: its count and where its record lies in USER.DAT.
// Counts are 32 bits wide: callers' counts are 16-bit as USER.DAT holds them,
// K totals keep their whole value.
struct RankEntry {
    std::uint32_t key;
    std::int32_t position;
};
static_assert(sizeof(RankEntry) == 8, "a candidate takes 8 bytes");

// One ranked user of an index file: the count and the name as the file holds
// them. On disk (index_file.cpp writes and reads it): 40 bytes, the count as
// u32, then the name padded with blanks to 35 characters and a NUL.
struct IndexRecord {
    static constexpr std::size_t kSize = 40;
    static constexpr std::size_t kNameWidth = 35;
    std::uint32_t count = 0;
    std::string_view name;  // up to 35 characters, blanks included
};

}  // namespace brennik
