// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brennik::tools {

// One user of a USER.DAT to be made. The name is raw bytes; a name of 1,024
// bytes or more leaves the record without a NUL.
struct UserSpec {
    std::string name;
    std::uint16_t timesCalled = 0;
    std::uint8_t privilege = 0x50;
    std::uint16_t flagWord1 = 0;
    std::uint16_t flagWord2 = 0;
    std::int32_t kUploaded = 0;
    std::int32_t kDownloaded = 0;
};

using UserRecordBytes = std::array<std::uint8_t, 1024>;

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
// flag words 0-65535, privilege 0-255, K totals a signed 32-bit number).
// Throws DescriptionError naming the line: also for a character that code
// page 437 does not have.
std::vector<UserSpec> parseUserDescription(std::string_view text);

}  // namespace brennik::tools
