// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/records.hpp"

namespace brennik::tools {

// The most users a user file holds: its record count is 16 bits wide.
inline constexpr std::size_t kMostUsers = 65535;

// The longest name a description may give: the name and its NUL fill at
// most the bytes before times called. The program shows 35 characters of it.
inline constexpr std::size_t kLongestName = UserRecordLayout::kTimesCalled - 1;

// One user of a USER.DAT to be made. The name is raw bytes; encoded as it
// is, so the tests may make records no description gives (a name of 1,024
// bytes or more leaves the record without a NUL).
struct UserSpec {
    std::string name;
    std::uint16_t timesCalled = 0;
    std::uint8_t privilege = 0x50;
    std::uint16_t flagWord1 = 0;
    std::uint16_t flagWord2 = 0;
    std::int32_t kUploaded = 0;
    std::int32_t kDownloaded = 0;
};

using UserRecordBytes = std::array<std::uint8_t, UserRecordLayout::kSize>;

UserRecordBytes encodeUserRecord(const UserSpec& user);
std::vector<std::uint8_t> buildUserFile(const std::vector<UserSpec>& users);

struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a board description, one user a line:
//   name | times called | privilege | flag words | K uploaded | K downloaded
// The description is UTF-8 and its names are stored in code page 437, as the
// BBS stores them ("Jürgen" as J, 0x81, rgen); a name may also hold \xNN for
// a raw byte and \\ for a backslash. The privilege is a number (80, 0x50) or
// a name (TWIT ... SYSOP); the flag words are "-" or tokens F1=n and F2=n; "#"
// starts a comment line. Every number must fit its field (times called and
// flag words 0-65535, privilege 0-255, K totals a signed 32-bit number), a
// name at most kLongestName characters, the users 1 to kMostUsers.
// Throws DescriptionError naming the line (but for a description of no
// user): also for a character that code page 437 does not have. Text quoted from the line shows its control bytes
// as \xNN.
std::vector<UserSpec> parseUserDescription(std::string_view text);

}  // namespace brennik::tools
