// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/file.hpp"
#include "ranking/records.hpp"

namespace brennik {

// USER.DAT, open read only for the ranking passes. Sequential reads go through
// a block buffer; a positioned read is one read of one record.
struct UserFile {
    File file;
    std::uint32_t recordLimit = UINT32_MAX;  // the record count once it is taken
    std::uint32_t recordNumber = 0;          // of the record last delivered
    std::vector<std::uint8_t> block;
    std::size_t blockLength = 0;
    std::size_t blockPosition = 0;
    std::array<std::uint8_t, UserRecordLayout::kSize> positioned{};
};

// Opens USER.DAT in the board directory, which must be a regular file reached
// through no link but the running user's or root's; throws "Open failure on
// USER.DAT." for anything else, without waiting on it.
void openUserFile(UserFile& users, const File& board);

// Whole records in the file now. Later passes read no more than this many,
// even when the BBS appends records meanwhile.
std::uint32_t userRecordCount(UserFile& users);

void rewindUserFile(UserFile& users);

// The next whole record, or nothing at the end of the file or the record count.
// The record lies in the file's block buffer: the next read of any kind may
// overwrite it.
std::optional<UserRecord> nextUserRecord(UserFile& users);

std::int32_t lastRecordPosition(const UserFile& users);

// The record at a position, or nothing when the file no longer holds it whole
// (the BBS shortened it meanwhile). The record lies in the file's own buffer:
// the next positioned read overwrites it.
std::optional<UserRecord> readUserRecordAt(UserFile& users, std::int32_t position);

void closeUserFile(UserFile& users);

}  // namespace brennik
