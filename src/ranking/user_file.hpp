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
// a block buffer; a name is read back in one read of its bytes.
struct UserFile {
    File file;
    std::uint32_t recordLimit = UINT32_MAX;  // the record count once it is taken
    std::uint32_t recordNumber = 0;          // of the record last delivered
    std::vector<std::uint8_t> block;
    std::size_t blockLength = 0;
    std::size_t blockPosition = 0;
    std::uint64_t sizeForNames = 0;  // the file's size as the names' read-back began
    std::array<std::uint8_t, IndexRecord::kNameWidth> name{};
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

// Takes the file's size now, before a pass reads its candidates' names back:
// a record that no longer lies whole within it (the BBS shortened the file
// meanwhile) is left out. Throws "Read Error on USER.DAT.".
void startNameReadBack(UserFile& users);

// The user name of the record at a position, as much of it as an index record
// keeps (its bytes before the NUL, 35 at most), read in one read of just those
// bytes; nothing when the record is no longer whole. Valid until the next name
// is read.
std::optional<std::span<const std::uint8_t>> readUserNameAt(UserFile& users, std::int32_t position);

void closeUserFile(UserFile& users);

}  // namespace brennik
