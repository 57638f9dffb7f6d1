// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/file.hpp"
#include "ranking/records.hpp"

namespace brennik {

// Where a read-back of names stands: the records it wants, and the block
// that holds those to be given next.
struct NameReadBack {
    std::vector<std::uint16_t> marks;  // by record number from 0; not 0: wanted
    std::uint32_t wholeRecords = 0;    // in the file as the read-back began
    std::uint32_t next = 0;            // the record to look at next
    std::uint32_t blockFirst = 0;      // the record the block begins with
    std::uint32_t blockEnd = 0;        // one past the last record it may hold a name of
    std::size_t blockLength = 0;       // bytes the block's read gave
};

// USER.DAT, open read only for the ranking passes. Sequential reads and the
// names' read-back go through one block buffer.
struct UserFile {
    File file;
    std::uint32_t recordLimit = UINT32_MAX;  // the record count once it is taken
    std::uint32_t recordNumber = 0;          // of the record last delivered
    std::vector<std::uint8_t> block;
    std::size_t blockLength = 0;
    std::size_t blockPosition = 0;
    NameReadBack names;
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
// overwrite it. While a read-back of names is under way, each block read
// holds the names it wants too: nextNameInBlock gives them, until the next
// block.
std::optional<UserRecord> nextUserRecord(UserFile& users);

std::int32_t lastRecordPosition(const UserFile& users);

// A name read back: the record's number from 0, its mark, and as much of its
// user name as an index record keeps (its bytes before the NUL, 35 at most).
struct ReadBackName {
    std::uint32_t record;
    std::uint16_t mark;
    std::span<const std::uint8_t> name;
};

// Begins reading back the names of the records marked (not 0 at their record
// number), and takes the file's size now: a record that no longer lies whole
// within it (the BBS shortened the file meanwhile) is left out. Throws "Read
// Error on USER.DAT.".
void startNameReadBack(UserFile& users, std::vector<std::uint16_t> marks);

// The next marked name of the block the last sequential read took, or
// nothing once they are given: the names a pass's read takes along.
std::optional<ReadBackName> nextNameInBlock(UserFile& users);

// The next marked name in file order, or nothing after the last: first those
// of the block the last read took, then the rest read a block of records at
// a time, each read ending with the last marked name of its block. A name
// that the reads no longer give whole (the file was cut meanwhile) is left
// out. The name lies in the file's block buffer, valid until the next read of
// any kind. Throws "Read Error on USER.DAT.".
std::optional<ReadBackName> nextUserName(UserFile& users);

void closeUserFile(UserFile& users);

}  // namespace brennik
